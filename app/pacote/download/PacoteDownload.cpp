#include "pacote/download/PacoteDownload.h"

#include "pacote/ConfiguracaoRetaguarda.h"
#include "utils/dataHora.h"

#include <QFile>
#include <QFileInfo>

bool PacoteDownload::exists() const
{
    return QFileInfo(getFileDownload()).isFile();
}

std::unique_ptr<QIODevice> PacoteDownload::getStream() const
{
    auto arquivo = std::make_unique<QFile>(getFileDownload());
    if (!arquivo->open(QIODevice::ReadOnly))
        return nullptr;
    return arquivo;
}

QString PacoteDownload::getControleVersao() const
{
    const qint64 micros = modificacaoMicros(getFileDownload());
    if (micros < 0)
        return {};
    return QString::number(micros / 1000);
}

QString PacoteGeral::getFileDownload() const { return ConfiguracaoRetaguarda::getZipEnvioName(); }
QString PacoteImagem::getFileDownload() const { return ConfiguracaoRetaguarda::getUpdateImagens(); }
QString PacotePropaganda::getFileDownload() const { return ConfiguracaoRetaguarda::getUpdatePropaganda(); }
QString PacoteProdutos::getFileDownload() const { return ConfiguracaoRetaguarda::getUpdateProduto(); }
