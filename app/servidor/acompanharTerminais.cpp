#include "servidor/acompanharTerminais.h"

#include "pacote/download/PacoteDownload.h"
#include "terminais/RegistroTerminais.h"

#include <QDateTime>

namespace {
std::optional<PacoteTerminal> pacoteDaRota(const QString &path)
{
    if (path == QLatin1String("/test/"))
        return PacoteTerminal::Geral;
    if (path == QLatin1String("/update/propagandas"))
        return PacoteTerminal::Propaganda;
    if (path == QLatin1String("/update/todasImagens"))
        return PacoteTerminal::Imagem;
    if (path == QLatin1String("/update/dadosProdutos"))
        return PacoteTerminal::Produto;
    return std::nullopt;
}

QString versaoAtual(PacoteTerminal pacote)
{
    switch (pacote) {
    case PacoteTerminal::Geral:
        return PacoteGeral().getControleVersao();
    case PacoteTerminal::Propaganda:
        return PacotePropaganda().getControleVersao();
    case PacoteTerminal::Imagem:
        return PacoteImagem().getControleVersao();
    case PacoteTerminal::Produto:
        break;
    }
    return PacoteProdutos().getControleVersao();
}

// The whole file went out: a plain 200, or a range that ends at the file's last byte.
bool arquivoAteOFim(const RespostaHttp &r)
{
    if (r.status == 200)
        return !r.faixa;
    return r.status == 206 && r.faixa && r.faixa->fim == r.faixa->total - 1;
}

// Records the occurrence once the answer is delivered whole.
void aoEntregar(RespostaHttp &resposta, IdentificacaoTerminal id, OcorrenciaTerminal ocorrencia)
{
    auto anterior = std::move(resposta.aoConcluir);
    resposta.aoConcluir = [anterior = std::move(anterior), id = std::move(id),
                           ocorrencia = std::move(ocorrencia)](bool entregue) {
        if (anterior)
            anterior(entregue);
        if (entregue)
            RegistroTerminais::instancia().registrar(id, ocorrencia, QDateTime::currentMSecsSinceEpoch());
    };
}
} // namespace

void acompanharTerminal(const RequisicaoHttp &requisicao, RespostaHttp &resposta)
{
    const auto nome = requisicao.cabecalho("nome");
    const auto loja = requisicao.cabecalho("nomeloja");
    const auto mac = requisicao.cabecalho("mac");
    const auto versao = requisicao.cabecalho("versaofirmware");
    if (!nome && !loja && !mac && !versao)
        return;
    const IdentificacaoTerminal id = IdentificacaoTerminal::de(nome, loja, mac, versao, requisicao.origem);
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    RegistroTerminais &registro = RegistroTerminais::instancia();
    OcorrenciaTerminal ocorrencia;
    const bool get = requisicao.metodo == "GET";
    const QString &path = requisicao.path;
    if (path == QLatin1String("/update/status")) {
        ocorrencia.tipo = OcorrenciaTerminal::Tipo::Status;
    } else if (path.startsWith(QLatin1String("/satisfacao/")) && resposta.status == 200) {
        ocorrencia.tipo = OcorrenciaTerminal::Tipo::Voto;
        ocorrencia.nota = path.section(QLatin1Char('/'), -1).toInt();
    } else if (const auto pacote = pacoteDaRota(path)) {
        // A 304 tells that the terminal holds the file served now.
        if (resposta.status == 304 || (get && arquivoAteOFim(resposta))) {
            OcorrenciaTerminal download;
            download.tipo = OcorrenciaTerminal::Tipo::Download;
            download.pacote = *pacote;
            // Read in the same turn as the handler read it, before any later rebuild.
            download.versao = versaoAtual(*pacote);
            if (!download.versao.isEmpty())
                aoEntregar(resposta, id, std::move(download));
        }
    } else if (path == QLatin1String("/atualizacaoKVN42") && get && arquivoAteOFim(resposta)) {
        for (const auto &par : std::as_const(resposta.cabecalhos)) {
            if (par.first.compare("versaoupdate", Qt::CaseInsensitive) == 0) {
                OcorrenciaTerminal firmware;
                firmware.tipo = OcorrenciaTerminal::Tipo::Firmware;
                firmware.versao = QString::fromUtf8(par.second);
                aoEntregar(resposta, id, std::move(firmware));
                break;
            }
        }
    }
    registro.registrar(id, ocorrencia, agora);
}
