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

// The version stamp (modification time in ms, as the status route reports it) of the file the
// answer is about, when the client holds that whole file once it is delivered.
std::optional<QString> versaoCompleta(const RespostaHttp &r)
{
    if (!r.arquivo || !r.arquivo->completo)
        return std::nullopt;
    return QString::number(r.arquivo->modificacaoNs / 1000 / 1000);
}

std::optional<QString> texto(const QByteArray *valor)
{
    if (valor)
        return textoCabecalho(*valor);
    return std::nullopt;
}

// Records the occurrence once the client has the whole answer.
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
    const bool get = requisicao.metodo.compare("GET", Qt::CaseInsensitive) == 0;
    const QString &path = requisicao.path;
    if (path == QLatin1String("/update/status")) {
        ocorrencia.tipo = OcorrenciaTerminal::Tipo::Status;
    } else if (path.startsWith(QLatin1String("/satisfacao/")) && get && resposta.status == 200) {
        ocorrencia.tipo = OcorrenciaTerminal::Tipo::Voto;
        ocorrencia.nota = path.section(QLatin1Char('/'), -1).toInt();
    } else if (const auto pacote = pacoteDaRota(path)) {
        // A 304 on the file's ETag tells that the terminal holds it (HEAD included); the file
        // itself counts only from a GET. The stamp is that of the file sent, which a rebuild
        // during the download does not change.
        const auto versao = versaoCompleta(resposta);
        if (versao && (get || resposta.status == 304)) {
            OcorrenciaTerminal download;
            download.tipo = OcorrenciaTerminal::Tipo::Download;
            download.pacote = *pacote;
            download.versao = *versao;
            aoEntregar(resposta, identificacao(), bruta, std::move(download));
        }
    } else if (path == QLatin1String("/atualizacaoKVN42") && get && resposta.status != 304 &&
               versaoCompleta(resposta)) {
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
