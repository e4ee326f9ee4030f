#pragma once

#include "pacote/download/StreamDadosDownload.h"

#include <QCoro/QCoroTask>
#include <QStringList>

// A bundle of requested product images, built into a temporary file that has no name (or
// loses it at once) and sent from that open file like a package: memory stays flat whatever
// its size, and the disk it takes is freed when the answer is done. One object per request.
class StreamImagensDownload : public StreamDadosDownload
{
public:
    // The requested file names (nomeImage of each requested image), in request order.
    explicit StreamImagensDownload(QStringList nomesImagens);
    ~StreamImagensDownload() override;
    StreamImagensDownload(const StreamImagensDownload &) = delete;
    StreamImagensDownload &operator=(const StreamImagensDownload &) = delete;

    // Builds the bundle on a worker; false when none of the names was found (nothing is
    // created). A bundle that would take more than limiteDisco() bytes is refused (Excecao,
    // logged) before anything is written.
    QCoro::Task<bool> prepararDados();

    static constexpr qint64 kLimiteDisco = 2LL * 1024 * 1024 * 1024;
    static qint64 limiteDisco();
    // Tests: a smaller cap; 0 restores kLimiteDisco.
    static void definirLimiteDisco(qint64 bytes);

    bool exists() const override { return m_preparado; }
    std::unique_ptr<QIODevice> getStream() const override;
    QString getIdentificador() const override { return QStringLiteral("ArquivoTemporario"); }
    QString getControleVersao() const override { return QStringLiteral("0"); }

    // Raises the process-wide bundle counter and answers the next temporary file (not created):
    // selecionados/tmp/temp<yMMdd_hhmmss of the first call>_<counter>.images.lvx.
    static QString nextTmpFile();
    // A name that would reach outside the image folders (separator, "..", absolute) is never
    // looked up.
    static bool nomeImagemSeguro(const QString &nome);

private:
    QStringList m_nomes;
    int m_fd = -1;
    bool m_preparado = false;
};
