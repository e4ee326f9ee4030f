#include "servidor/endpointsDados.h"

#include "logs/loggers.h"
#include "pacote/download/PacoteDownload.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "servidor/dto/RequestBodyImagens.h"
#include "utils/Excecao.h"

RespostaHttp disponibilizarArquivo(const RequisicaoHttp &requisicao, const QString &label,
                                   const StreamDadosDownload &fonte)
{
    logger().i(QStringLiteral("Solicitado endpoint ") + label);
    const QString equipamento = ServidorKVNRetaguarda::header2LogIndentificador(requisicao);
    if (fonte.exists()) {
        const QString versao = fonte.getControleVersao();
        loggerServidor().i(QStringLiteral("Solicitação de ") + label + QStringLiteral(" do equipamento ") + equipamento
                           + QStringLiteral(", baixado arquivo de [") + versao + QStringLiteral("]."));
        logger().e(QStringLiteral("Retornando arquivo [") + fonte.getIdentificador() + QStringLiteral(" , ") + versao
                   + QStringLiteral("]"));
        // Opened only now, so a package rewritten meanwhile is sent whole in its new form.
        std::shared_ptr<QIODevice> fluxo(fonte.getStream().release());
        if (!fluxo)
            throw Excecao(QStringLiteral("Não foi possível abrir ") + fonte.getIdentificador());
        RespostaHttp r;
        r.status = 200;
        r.fluxo = std::move(fluxo);
        r.com("Content-Type", "application/zip").com("Cache-Control", "no-store");
        return r;
    }
    logger().e(QStringLiteral("Arquivo para download não existe, retornando falha para função ") + label
               + QStringLiteral("."));
    loggerServidor().e(QStringLiteral("Solicitação de ") + label + QStringLiteral(" do equipamento ") + equipamento
                       + QStringLiteral(" não pode ser respondida."));
    return RespostaHttp::texto(500, QStringLiteral("Internal Server Error")).com("content-type", "text/plain");
}

RespostaHttp envioPacoteDados(const RequisicaoHttp &requisicao)
{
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
    logger().i(QStringLiteral("Respondendo para o equipamento ") + ServidorKVNRetaguarda::header2LogIndentificador(requisicao)
               + QStringLiteral(" o valor [") + versao + QStringLiteral("]"));
    return RespostaHttp::texto(200, versao).com("Cache-Control", "no-store");
}

bool nomeImagemSeguro(const QString &nome)
{
    return !nome.isEmpty() && !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\'))
        && nome != QLatin1String(".") && nome != QLatin1String("..") && !nome.contains(QChar(0))
        && !(nome.size() >= 2 && nome.at(1) == QLatin1Char(':'));
}

void envioBaixarImagensSobDemanda(const RequisicaoHttp &requisicao, const ContextoRespostaPtr &contexto)
{
    const RequestBodyImagens corpo = RequestBodyImagens::fromJson(requisicao.corpo);
    if (corpo.listaImagens.isEmpty()) {
        logger().e(QStringLiteral("Request de imagem com parametro errado [") + QString::fromUtf8(requisicao.corpo)
                   + QStringLiteral("]"));
        contexto->enviar(RespostaHttp::texto(400, QStringLiteral("Necessario passar lista de imagens.")));
        return;
    }
    QList<RequestImage> seguras;
    for (const RequestImage &imagem : corpo.listaImagens) {
        if (nomeImagemSeguro(imagem.nomeImage))
            seguras << imagem;
        else
            logger().w(QStringLiteral("Nome de imagem recusado [") + imagem.nomeImage + QStringLiteral("]"));
    }
    Q_UNUSED(seguras);
    // The on-demand bundle is not available in this build yet.
    throw Excecao(QStringLiteral("Pacote de imagens sob demanda não disponível."));
}
