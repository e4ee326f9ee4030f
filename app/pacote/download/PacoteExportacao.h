#pragma once

#include "pacote/download/PacoteDownload.h"
#include "pacote/midias/redimensionarImagem.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Export of the whole data folder into "export.lvz" and import of such a file back. Never
// sent by an endpoint: it has no package file of its own.
class PacoteExportacao : public PacoteDownload
{
public:
    QString getFileDownload() const override { return {}; }

    // Writes pasta/"export.lvz" through "export.lvz.part"; throws, with the reason, when no
    // file was produced. Answers the pictures that could not be prepared and so are not in it.
    static QCoro::Task<QList<ImagemIgnorada>> exportarArquivoDados(QString pasta);
    // Brings the resized images up to date, then writes the general package with the
    // information entry into the target. Throws, with the reason, when it was not written;
    // answers the pictures left without a resized copy.
    static QCoro::Task<QList<ImagemIgnorada>> prepararPacote(QString destino);

    // Replaces the data folder by the content of the file. The old content stays until the
    // new is complete and in place; a failure at any step leaves the data folder as it was.
    // The chosen file itself is never renamed or changed. The caller reloads the campaign list
    // afterwards (this layer knows no campaigns).
    static QCoro::Task<> importarArquivoDados(QString arquivo);
    // Extracts into the folder (emptied first) after checking every entry: absolute names,
    // names that would leave the folder or hold a NUL, symbolic links and an archive larger
    // than the free space there fail the import before anything is written. What is extracted
    // is on the disk when it returns.
    static void extractToTempDir(const QString &arquivo, const QString &pasta);
    static void cleanCurrentData(const std::optional<QString> &pasta);
    // Renames as renomearComEspera (trocaDados.h): retried until the deadline only while the
    // error may pass (a folder in use); read-only, no permission, no such folder, a mount point
    // fail at once with their reason. Across file systems it copies.
    static void tryToRename(const QString &origem, const QString &destino, int prazoMs = 60000,
                            int esperaMs = 3000);
    // The worker part of the import: extract beside the data folder, complete the copy there
    // (sub-folders and markers), swap the folders by renames (trocaDados), drop the old copy;
    // a failure removes what was extracted. Stage texts go to aviso.
    static void substituirDados(const QString &arquivo, const std::optional<QString> &pastaDados,
                                const std::function<void(QString)> &aviso);
};

// How an export or an import started from the screen or the command line ended.
struct DesfechoOperacao
{
    std::optional<QString> falha;           // the reason, when it failed (also logged)
    QList<ImagemIgnorada> imagensIgnoradas; // export: pictures without a resized copy, not in the file
    explicit operator bool() const { return !falha; }
};

// The runs the configuration screen and the command line start once a folder/file is chosen:
// progress on progressImportOrExportController, failures logged and answered with their reason.
QCoro::Task<DesfechoOperacao> executarExportacao(QString pasta);
QCoro::Task<DesfechoOperacao> executarImportacao(QString arquivo);
