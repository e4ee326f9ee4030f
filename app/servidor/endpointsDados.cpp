/*
 * Answers download requests for the data packages and the query for the general package's version.
 * The four package handlers differ only in the source and the log label they hand to one shared
 * function, which logs the request, opens the source and builds a streamed answer or a 500.
 * Selected images take a longer path: the requested names are parsed, a coroutine prepares a
 * bundle from them, and the same shared function then builds the answer, which goes out through
 * the response context instead of a return value.
 */
#include "servidor/endpointsDados.h"

#include "base/Excecao.h"
#include "logs/loggers.h"
#include "pacote/download/PacoteDownload.h"
#include "pacote/download/StreamImagensDownload.h"
#include "servidor/dto/RequestBodyImagens.h"
#include "servidor/http/RespostaArquivo.h"
#include "servidor/identificacaoTerminal.h"

RespostaHttp disponibilizarArquivo(const RequisicaoHttp &requisicao, const QString &label,
                                   const StreamDadosDownload &fonte)
{
    logger().i(QStringLiteral("Solicitado endpoint ") + label);
    const QString equipamento = header2LogIndentificador(requisicao);
    if (fonte.exists()) {
        // The stamp is read before the file is opened and goes only into the log lines. If the
        // package is rewritten between the two steps, the log names the older stamp although the
        // new bytes are sent.
        const QString versao = fonte.getControleVersao();
        // Opened now, so a package rewritten meanwhile is sent whole in its new form; the
        // validators come from this open file, so they always match the bytes sent.
        std::shared_ptr<QIODevice> fluxo(fonte.getStream().release());
        // exists() was true, but the open can still fail, for example if the file is removed in
        // between. That case leaves by exception, while a source that was absent from the start
        // gets the 500 at the end.
        if (!fluxo)
            throw Excecao(QStringLiteral("Não foi possível abrir ") + fonte.getIdentificador());
        const CabecalhosHttp cabecalhos{{"Content-Type", "application/zip"}, {"Cache-Control", "no-store"}};
        RespostaHttp r;
        // Only respostaArquivo can change this value. A stream sent without it keeps Inteiro and
        // is logged as a download.
        auto tipo = DecisaoArquivo::Tipo::Inteiro;
        auto arquivo = std::dynamic_pointer_cast<QFileDevice>(fluxo);
        // The cast gives null for a stream that is not a file device. It shares ownership and
        // leaves fluxo set, so the other branch can still send the stream, whole and without
        // looking at the request's headers.
        if (fonte.temValidadores() && arquivo) {
            r = respostaArquivo(requisicao, std::move(arquivo), cabecalhos, &tipo);
        } else {
            r.cabecalhos = cabecalhos;
            r.fluxo = std::move(fluxo);
        }
        const QString inicio =
            QStringLiteral("Solicitação de ") + label + QStringLiteral(" do equipamento ") + equipamento;
        // Only picks the log text, as the answer is already complete. A Tipo value not listed here
        // would still be answered, but without an entry in the server log.
        switch (tipo) {
        case DecisaoArquivo::Tipo::NaoModificado:
            loggerServidor().i(inicio + QStringLiteral(", arquivo de [") + versao +
                               QStringLiteral("] não modificado."));
            break;
        case DecisaoArquivo::Tipo::ForaDoArquivo:
            loggerServidor().i(inicio + QStringLiteral(", intervalo pedido fora do arquivo de [") + versao +
                               QStringLiteral("]."));
            break;
        case DecisaoArquivo::Tipo::PrecondicaoFalhou:
            loggerServidor().i(inicio + QStringLiteral(", pré-condição não atendida pelo arquivo de [") +
                               versao + QStringLiteral("]."));
            break;
        case DecisaoArquivo::Tipo::Inteiro:
        case DecisaoArquivo::Tipo::Parcial:
            // Written when the answer is built, before its bytes are sent, so the entry does not
            // prove delivery. A file fetched in three partial requests gives three entries.
            loggerServidor().i(inicio + QStringLiteral(", baixado arquivo de [") + versao +
                               QStringLiteral("]."));
            logger().e(QStringLiteral("Retornando arquivo [") + fonte.getIdentificador() +
                       QStringLiteral(" , ") + versao + QStringLiteral("]"));
            break;
        }
        return r;
    }
    logger().e(QStringLiteral("Arquivo para download não existe, retornando falha para função ") + label +
               QStringLiteral("."));
    loggerServidor().e(QStringLiteral("Solicitação de ") + label + QStringLiteral(" do equipamento ") +
                       equipamento + QStringLiteral(" não pode ser respondida."));
    return RespostaHttp::texto(500, QStringLiteral("Internal Server Error"))
        .com("content-type", "text/plain");
}

RespostaHttp envioPacoteDados(const RequisicaoHttp &requisicao)
{
    // The temporary source is destroyed when this statement ends, while the answer still owns the
    // opened stream. A source's stream must therefore not depend on the source object.
    return disponibilizarArquivo(requisicao, QStringLiteral("carga multimídia"), PacoteGeral());
}

RespostaHttp envioPacoteProdutos(const RequisicaoHttp &requisicao)
{
    return disponibilizarArquivo(requisicao, QStringLiteral("Carga Produtos"), PacoteProdutos());
}

RespostaHttp envioPacoteImagens(const RequisicaoHttp &requisicao)
{
    return disponibilizarArquivo(requisicao, QStringLiteral("Carga Imagens Completo"), PacoteImagem());
}

RespostaHttp envioPacotePropaganda(const RequisicaoHttp &requisicao)
{
    return disponibilizarArquivo(requisicao, QStringLiteral("Carga Propaganda"), PacotePropaganda());
}

RespostaHttp ultimaAlteracao(const RequisicaoHttp &requisicao)
{
    logger().i(QStringLiteral("Chamada no endpoint UltimaAlteracao"));
    const QString versao = PacoteGeral().getControleVersao();
    logger().i(QStringLiteral("Respondendo para o equipamento ") + header2LogIndentificador(requisicao) +
               QStringLiteral(" o valor [") + versao + QStringLiteral("]"));
    return RespostaHttp::texto(200, versao).com("Cache-Control", "no-store");
}

namespace {
// Prepares the bundle off the request's call stack and answers when it is ready. Parameters by
// value: the coroutine outlives the caller.
QCoro::Task<void> enviarImagensSelecionadas(RequisicaoHttp requisicao, QStringList nomes,
                                            ContextoRespostaPtr contexto)
{
    try {
        auto pacote = std::make_shared<StreamImagensDownload>(std::move(nomes));
        const bool encontrou = co_await pacote->prepararDados();
        if (!encontrou) {
            contexto->enviar(
                RespostaHttp::texto(404, QStringLiteral("Imagens Solicitadas não encontradas.")));
            co_return;
        }
        contexto->enviar(
            disponibilizarArquivo(requisicao, QStringLiteral("Carga Imagem Selecionadas"), *pacote));
    } catch (const std::exception &falha) {
        // Nobody awaits this task, so a failure reaches the client only by being handed to the
        // context here.
        contexto->falhar(falha);
    }
}
} // namespace

void envioBaixarImagensSobDemanda(const RequisicaoHttp &requisicao, const ContextoRespostaPtr &contexto)
{
    const RequestBodyImagens corpo = RequestBodyImagens::fromJson(requisicao.corpo);
    if (corpo.listaImagens.isEmpty()) {
        logger().e(QStringLiteral("Request de imagem com parametro errado [") +
                   QString::fromUtf8(requisicao.corpo) + QStringLiteral("]"));
        contexto->enviar(RespostaHttp::texto(400, QStringLiteral("Necessario passar lista de imagens.")));
        return;
    }
    // Names go on in the order received, and repeated ones are kept.
    QStringList nomes;
    for (const RequestImage &imagem : corpo.listaImagens)
        nomes << imagem.nomeImage;
    // Fire and forget: the task finishes on its own and answers through the context.
    enviarImagensSelecionadas(requisicao, std::move(nomes), contexto);
}
