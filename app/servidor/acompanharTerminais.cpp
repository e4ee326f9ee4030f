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

std::optional<QString> texto(const QByteArray *valor)
{
    if (valor)
        return textoCabecalho(*valor);
    return std::nullopt;
}

// Records the occurrence once the answer is delivered whole.
void aoEntregar(RespostaHttp &resposta, IdentificacaoTerminal id, IdentificacaoBruta bruta,
                OcorrenciaTerminal ocorrencia)
{
    auto anterior = std::move(resposta.aoConcluir);
    resposta.aoConcluir = [anterior = std::move(anterior), id = std::move(id), bruta = std::move(bruta),
                           ocorrencia = std::move(ocorrencia)](bool entregue) {
        if (anterior)
            anterior(entregue);
        if (entregue)
            RegistroTerminais::instancia().registrar(id, ocorrencia, QDateTime::currentMSecsSinceEpoch(),
                                                     &bruta);
    };
}
} // namespace

void acompanharTerminal(const RequisicaoHttp &requisicao, RespostaHttp &resposta)
{
    // Every request passes here: one pass over the headers, names told apart by length first.
    const QByteArray *nome = nullptr;
    const QByteArray *loja = nullptr;
    const QByteArray *mac = nullptr;
    const QByteArray *versao = nullptr;
    for (const auto &par : requisicao.cabecalhos) {
        const QByteArray **alvo = nullptr;
        const char *esperado = nullptr;
        switch (par.first.size()) {
        case 3:
            alvo = &mac, esperado = "mac";
            break;
        case 4:
            alvo = &nome, esperado = "nome";
            break;
        case 8:
            alvo = &loja, esperado = "nomeloja";
            break;
        case 14:
            alvo = &versao, esperado = "versaofirmware";
            break;
        default:
            continue;
        }
        // The first value of a name counts, as for any header read. The first letter rules out
        // most others ("Host") before the full comparison without regard to case.
        if (!*alvo && (par.first.front() | 0x20) == esperado[0] &&
            (par.first == esperado || par.first.compare(esperado, Qt::CaseInsensitive) == 0))
            *alvo = &par.second;
    }
    if (!nome && !loja && !mac && !versao)
        return;
    const auto valor = [](const QByteArray *v) { return v ? *v : QByteArray(); };
    const IdentificacaoBruta bruta{valor(nome), valor(loja), valor(mac), valor(versao), requisicao.origem};
    // Decoded and cleaned only when the register has not seen these exact bytes from it.
    const auto identificacao = [&] {
        return IdentificacaoTerminal::de(texto(nome), texto(loja), texto(mac), texto(versao),
                                         requisicao.origem);
    };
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
                aoEntregar(resposta, identificacao(), bruta, std::move(download));
        }
    } else if (path == QLatin1String("/atualizacaoKVN42") && get && arquivoAteOFim(resposta)) {
        for (const auto &par : std::as_const(resposta.cabecalhos)) {
            if (par.first.compare("versaoupdate", Qt::CaseInsensitive) == 0) {
                OcorrenciaTerminal firmware;
                firmware.tipo = OcorrenciaTerminal::Tipo::Firmware;
                firmware.versao = QString::fromUtf8(par.second);
                aoEntregar(resposta, identificacao(), bruta, std::move(firmware));
                break;
            }
        }
    }
    if (!registro.registrarSeIgual(bruta, ocorrencia, agora))
        registro.registrar(identificacao(), ocorrencia, agora, &bruta);
}
