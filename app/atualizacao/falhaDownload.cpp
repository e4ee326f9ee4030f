#include "atualizacao/falhaDownload.h"

namespace {

// The operator's words for a request that got no HTTP answer at all.
QString motivoSemResposta(QNetworkReply::NetworkError erro, const QString &host)
{
    switch (erro) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Servidor de atualização '%1' não encontrado.").arg(host);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout
        return QStringLiteral("O servidor de atualização '%1' não respondeu a tempo.").arg(host);
    default:
        return QStringLiteral("Não foi possível conectar ao servidor de atualização '%1'.").arg(host);
    }
}

} // namespace

std::optional<QString> motivoFalhaDownload(const RespostaDownload &resposta, const QString &host)
{
    if (resposta.status == 0)
        return motivoSemResposta(resposta.erro, host);
    if (resposta.status != 200)
        return QStringLiteral("O servidor de atualização respondeu com o código %1 em vez de 200.")
            .arg(resposta.status);
    if (resposta.tamanhoAnunciado && *resposta.tamanhoAnunciado != resposta.recebidos)
        return QStringLiteral("Arquivo de atualização incompleto: recebidos %1 de %2 bytes.")
            .arg(resposta.recebidos)
            .arg(*resposta.tamanhoAnunciado);
    if (resposta.falhaEscrita)
        return QStringLiteral("Não foi possível gravar o arquivo de atualização baixado.");
    // A 200 whose transfer still failed (cut or timed out with no size announced, for one).
    if (resposta.erro != QNetworkReply::NoError)
        return motivoSemResposta(resposta.erro, host);
    return std::nullopt;
}
