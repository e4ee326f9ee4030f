#pragma once

#include "pacote/download/PacoteDownload.h"

#include <QCoro/QCoroTask>

#include <optional>

// Export of the whole data folder into "export.lvz" and import of such a file back. Never
// sent by an endpoint: it has no package file of its own.
class PacoteExportacao : public PacoteDownload
{
public:
    QString getFileDownload() const override { return {}; }

    // Writes pasta/"export.lvz" through "export.lvz.part"; throws when no file was produced.
    static QCoro::Task<> exportarArquivoDados(QString pasta);
    // Brings the resized images up to date, then writes the general package with the
    // information entry into the target. True when written.
    static QCoro::Task<bool> prepararPacote(QString destino);

    // Replaces the data folder by the content of the file. The old content stays until the
    // new is in place. The chosen file itself is never renamed or changed. The caller reloads
    // the campaign list afterwards (this layer knows no campaigns).
    static QCoro::Task<> importarArquivoDados(QString arquivo);
    // Extracts into the folder (emptied first) after checking every entry: absolute names,
    // names that would leave the folder or hold a NUL, symbolic links and an archive larger
    // than the free space there fail the import before anything is written.
    static void extractToTempDir(const QString &arquivo, const QString &pasta);
    static void cleanCurrentData(const std::optional<QString> &pasta);
    // Renames, retrying every espera until the deadline; across file systems it copies.
    static void tryToRename(const QString &origem, const QString &destino, int prazoMs = 60000,
                            int esperaMs = 3000);
    // The worker part of the import: extract beside the data folder, swap the folders by
    // renames, drop the old copy; a failure removes what was extracted. Stage texts go to aviso.
    static void substituirDados(const QString &arquivo, const std::optional<QString> &pastaDados,
                                const std::function<void(QString)> &aviso);
};

// The runs the configuration screen and the command line start once a folder/file is chosen:
// progress on progressImportOrExportController, failures logged. True on success.
QCoro::Task<bool> executarExportacao(QString pasta);
QCoro::Task<bool> executarImportacao(QString arquivo);
