#pragma once

#include "pacote/csv/CadastroImagemModel.h"
#include "pacote/midias/redimensionarImagem.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class PercentBarController;

// Pictures that are hashed, listed and compared: every one a run prepares (formatoDaCopia), so
// an added or replaced picture of any of those formats is prepared again like the first time.
bool extensaoImagemTratada(const QString &caminho);

// Hashes every picture of the images folder (and its resized copy) on workers, through the
// identity record (only files whose identity changed are read); rows in the folder's listing
// order (one of the orders the workers may report them in, and the same at every run).
QCoro::Task<QList<CadastroImagemModel>> gerarMD5DasImagens(QString pastaImagens, QString pastaAjustadas);

// Lists the pictures to resize and sets the controller's file total. Also removes resized
// copies whose source is gone, so packages stop shipping removed products.
QCoro::Task<QStringList> prepareAdjust(QString pastaImagens, QString pastaAjustadas,
                                       PercentBarController *controlador);
QCoro::Task<QStringList> _compareAndAddFilesDiff(QString pastaImagens, QString pastaAjustadas);

// Resizes the pictures on workers; one progress step per file on the event loop. Answers the
// pictures that could not be prepared (already logged, their older copies removed), by name.
// Throws when a worker fails (an older copy that cannot be removed).
QCoro::Task<QList<ImagemIgnorada>> adjustImagesInBatches(QString pastaAjustadas, QStringList arquivos,
                                                         PercentBarController *controlador);

// Rewrites "listaImagens.csv" from the current pictures, leaving out the named ones (pictures
// the run could not prepare); false (nothing written) when the csv or images folder is not set
// or missing.
QCoro::Task<bool> atualizarListaImagens(QStringList foraDaLista = {});
QCoro::Task<bool> criarCsvCadastroImagem(QString pastaImagens, QString pastaAjustadas,
                                         QStringList foraDaLista = {});
