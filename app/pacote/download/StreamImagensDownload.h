#pragma once

#include "pacote/download/StreamDadosDownload.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>

// A bundle of requested product images, built as a temporary ZIP, held in memory and sent
// like a package. One object per request.
class StreamImagensDownload : public StreamDadosDownload
{
public:
    // The requested file names (nomeImage of each requested image), in request order.
    explicit StreamImagensDownload(QStringList nomesImagens);

    // Builds the bundle; false when none of the names was found (nothing is created).
    QCoro::Task<bool> prepararDados();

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
    QByteArray m_bytes;
    bool m_preparado = false;
};
