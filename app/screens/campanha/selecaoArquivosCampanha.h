#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// What the flow asks of the card that started it. The callbacks run only while `dono` lives.
struct DestinoSelecaoArquivos
{
    QPointer<QObject> dono;
    // Asks whether to copy/overwrite the files into the folder.
    std::function<bool(const QStringList &copiar, const QString &pasta)> confirmarCopia;
    // Adds the chosen files to the campaign.
    std::function<void(const QStringList &escolhidos)> adicionar;
};

// What follows the picker of "Selecionar arquivos para campanha": under the wait indicator,
// find the files that need copying (MD5) and whether any is out of proportion; ask to
// copy/overwrite them into the "propaganda" folder; add them to the card's campaign; warn about
// the proportion. Meant to be started and left running.
QCoro::Task<> processarSelecaoArquivos(DestinoSelecaoArquivos destino, QStringList escolhidos, QString pasta);
