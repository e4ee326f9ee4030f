#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

class TileCampanha;

// What follows the picker of "Selecionar arquivos para campanha": under the wait indicator,
// find the files that need copying (MD5) and whether any is out of proportion; ask to
// copy/overwrite them into the "propaganda" folder; add them to the card's campaign; warn about
// the proportion. Meant to be started and left running.
QCoro::Task<> processarSelecaoArquivos(QPointer<TileCampanha> tile, QStringList escolhidos, QString pasta);
