// Download of an update file from the vendor's server (part of ControleAtualizacaoKVN42).
#include "atualizacao/ControleAtualizacaoKVN42.h"

#include "atualizacao/ControleAtualizacaoException.h"
#include "atualizacao/falhaDownload.h"
#include "base/fioPrincipal.h"
#include "logs/loggers.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {
QString semHost()
{
    return QStringLiteral("Servidor de atualização não configurado.");
}
} // namespace

ParametroControle<QString> &ControleAtualizacaoKVN42::parametroHost()
{
    return ParametroControle<QString>::obter(QStringLiteral("ServidorAtualizacaoHost"));
}

// Hands the reason back instead of throwing, so definirHost() and urlServidorAtualizacao() can
// each throw it as their own exception.
std::optional<QString> ControleAtualizacaoKVN42::validarHost(const QString &host)
{
    if (host.isEmpty())
        return semHost();
    // A bare host name or IPv4 address: nothing that could change the scheme, port or path.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$"));
    // The pattern alone accepts dots side by side inside the name, so "a..b" is caught by the
    // second test. A single character passes because the middle group is optional; the longest
    // match is 1 + 251 + 1 = 253 characters.
    if (!re.match(host).hasMatch() || host.contains(QStringLiteral("..")))
        return QStringLiteral("Endereço do servidor de atualização inválido.");
    return std::nullopt;
}

void ControleAtualizacaoKVN42::definirHost(const QString &host)
{
    // Spaces around the text are dropped before the check. Empty text skips validarHost(), which
    // would refuse it as not configured, and is stored to clear the setting.
    const QString limpo = host.trimmed();
    if (!limpo.isEmpty()) {
        if (const auto falha = validarHost(limpo))
            throw ControleAtualizacaoException(*falha);
    }
    parametroHost().setParametro(limpo);
}

QUrl ControleAtualizacaoKVN42::urlServidorAtualizacao() const
{
    // The stored value is checked again on each use. An unset parameter becomes an empty text here
    // and so ends in the "not configured" exception.
    const QString host = parametroHost().getParametro().value_or(QString()).trimmed();
    if (const auto falha = validarHost(host))
        throw ControleAtualizacaoException(*falha);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(m_portaServidor);
    url.setPath(QStringLiteral("/update/KVN42/update.sig"));
    return url;
}

// Only starts the transfer: the rest happens in receberBloco() and concluirDownload() as the
// reply's signals arrive. Once m_baixando is set, the early returns here and in concluirDownload()
// go through terminarDownload(), which clears it; a new exit that skipped it would block later
// downloads.
void ControleAtualizacaoKVN42::BaixarAtualizacaoServidor()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (m_baixando)
        return;
    logger().i(QStringLiteral("Iniciando BaixarAtualizacaoServidor."));
    m_baixando = true;
    m_ultimoStatus.reset();
    emit alterado();

    // The name is relative, so the file lands in the process's current directory. A leftover of an
    // earlier attempt is removed first.
    const QString temporario = nomeArquivoTemporario();
    if (QFile::exists(temporario))
        QFile::remove(temporario);
    QUrl url;
    try {
        url = urlServidorAtualizacao();
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha no download da atualização."), textoDaFalha(falha));
        // This path emits downloadTerminado before the method returns, so a listener must be
        // connected before calling it.
        terminarDownload(textoDaFalha(falha));
        return;
    }
    m_temporario = new QFile(temporario, this);
    if (!m_temporario->open(QIODevice::WriteOnly)) {
        logger().e(QStringLiteral("Falha ao criar ") + temporario);
        terminarDownload(QStringLiteral("Não foi possível gravar o arquivo de atualização baixado."));
        return;
    }
    // receberBloco() adds to these two, so they start afresh before the request is sent.
    m_recebidos = 0;
    m_falhaEscrita = false;
    if (!m_rede)
        m_rede = new QNetworkAccessManager(this);
    QNetworkRequest pedido(url);
    // The body must arrive as sent so its size can be checked against Content-Length.
    pedido.setRawHeader("Accept-Encoding", "identity");
    // A redirect is not followed: its 3xx status reaches motivoFalhaDownload(), which refuses
    // anything but 200.
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Aborts after 60 seconds without any bytes moving, not after 60 seconds in total.
    pedido.setTransferTimeout(60'000);
    m_resposta = m_rede->get(pedido);
    connect(m_resposta, &QNetworkReply::readyRead, this, &ControleAtualizacaoKVN42::receberBloco);
    connect(m_resposta, &QNetworkReply::finished, this, &ControleAtualizacaoKVN42::concluirDownload);
}

// A short write only raises the flag; the transfer runs on and concluirDownload() gives the
// verdict.
void ControleAtualizacaoKVN42::receberBloco()
{
    const QByteArray bloco = m_resposta->readAll();
    m_recebidos += bloco.size();
    if (m_temporario->write(bloco) != bloco.size())
        m_falhaEscrita = true;
}

void ControleAtualizacaoKVN42::concluirDownload()
{
    // deleteLater() waits for the event loop, so the reply can still be read through the rest of
    // this method.
    QNetworkReply *resposta = m_resposta;
    resposta->deleteLater();
    // Takes whatever is still buffered in the reply; it must come before the flush and before
    // m_recebidos is judged.
    receberBloco();
    // QFile buffers its writes, so a full disk may show up only at this flush.
    if (!m_temporario->flush())
        m_falhaEscrita = true;
    m_temporario->close();

    RespostaDownload recebida;
    // Without an HTTP answer the attribute is invalid and converts to 0, the value
    // motivoFalhaDownload() reads as no answer.
    recebida.status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    recebida.erro = resposta->error();
    const QVariant tamanho = resposta->header(QNetworkRequest::ContentLengthHeader);
    // Without the header the size stays unset and the length comparison is skipped.
    if (tamanho.isValid())
        recebida.tamanhoAnunciado = tamanho.toLongLong();
    recebida.recebidos = m_recebidos;
    recebida.falhaEscrita = m_falhaEscrita;
    if (const auto motivo = motivoFalhaDownload(recebida, resposta->request().url().host())) {
        logger().e(QStringLiteral("Falha no download da atualização [status ") +
                   QString::number(recebida.status) + QStringLiteral(", recebidos ") +
                   QString::number(m_recebidos) + QStringLiteral(" bytes] ") + resposta->errorString());
        terminarDownload(motivo);
        return;
    }
    const QByteArray nome = resposta->rawHeader("nome-pacote");
    if (nome.isEmpty()) {
        logger().e(QStringLiteral("Servidor não mandou o nome do arquivo."));
        const ControleAtualizacaoException falha(QStringLiteral("Download não contem os dados necessarios."));
        terminarDownload(falha.texto());
        return;
    }
    const QString nomeArquivo = QString::fromUtf8(nome);
    try {
        _adicionarAtualizacao(nomeArquivo, nomeArquivoTemporario());
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao registrar a atualização baixada."), textoDaFalha(falha));
        // The name is tested again only to choose the text: a refused name is shown to the
        // operator, other failures keep their own words.
        terminarDownload(validarNomeVersao(nomeArquivo)
                             ? textoDaFalha(falha)
                             : QStringLiteral("O servidor enviou um arquivo com nome fora do padrão: '%1'.")
                                   .arg(nomeArquivo));
        return;
    }
    terminarDownload(std::nullopt);
}

// Common end of success and failure. The temporary file is dropped, then the status is set and
// m_baixando cleared before any signal, so listeners already see the finished state.
void ControleAtualizacaoKVN42::terminarDownload(const std::optional<QString> &motivoFalha)
{
    if (m_temporario) {
        m_temporario->close();
        m_temporario->deleteLater();
        m_temporario = nullptr;
    }
    // After a success _adicionarAtualizacao() has already copied the content into the update
    // folder, so this copy is no longer needed.
    if (QFile::exists(nomeArquivoTemporario()))
        QFile::remove(nomeArquivoTemporario());
    const bool sucesso = !motivoFalha;
    m_ultimoStatus = StatusDownload{
        sucesso ? QStringLiteral("Sucesso no download") : QStringLiteral("Falha no Download"), motivoFalha};
    m_baixando = false;
    if (sucesso) {
        try {
            // atualizar() emits alterado itself; the catch emits it instead when the reload fails,
            // and the download still counts as a success.
            atualizar();
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Falha ao recarregar as atualizações."), textoDaFalha(falha));
            emit alterado();
        }
    } else {
        emit alterado();
    }
    emit downloadTerminado();
}
