/*
 * Records customers' votes and serves the selected firmware update to terminals. A vote goes first
 * to the database and then to the alert's counters, and a failed write is logged without stopping
 * the counting. An update request first refreshes the shared catalogue if another connection
 * changed the database, then asks it whether this terminal qualifies. A refusal is a 412, a usable
 * file is handed over for streaming, and anything else ends in a 500.
 */
#include "servidor/endpointsVotoFirmware.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "base/Excecao.h"
#include "db/DbCore.h"
#include "logs/loggers.h"
#include "satisfacao/AlertaSatisfacao.h"
#include "satisfacao/atualizarSatisfacaoEvento.h"
#include "servidor/http/RespostaArquivo.h"
#include "servidor/identificacaoTerminal.h"
#include "terminais/RegistroTerminais.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QFile>
#include <QFileInfo>

namespace {
// The one place where a terminal's vote is stored: the vote row with its origin (one
// transaction), and the alert's counters.
void gravarVotoDoTerminal(const RequisicaoHttp &requisicao, const std::optional<QString> &codigoBarra,
                          int nota, const QDateTime &agora)
{
    // Date text, hour and the alert's time all come from the same instant, so they agree even if
    // the write is slow. A vote at 23:59:59.800 is stored with 23:59:59 and hour 23, even when
    // midnight passes meanwhile.
    const QString dataEmitida = agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const int hora = agora.time().hour();
    // A missing header becomes an empty string, so the vote is still recorded.
    const QString terminal = requisicao.cabecalho("terminal").value_or(QString());
    // The identification headers, cleaned as the register cleans them, go beside the vote.
    const IdentificacaoTerminal id = IdentificacaoTerminal::de(
        requisicao.cabecalho("nome"), requisicao.cabecalho("nomeloja"), requisicao.cabecalho("mac"), {}, {});
    // The cleaned mac goes both into this origin and to the alert below, so the two identify the
    // device alike. The terminal header travels separately, as received.
    OrigemVoto origem;
    origem.loja = id.loja;
    origem.mac = id.mac;
    origem.nome = id.nome;
    try {
        atualizarSatisfacaoEvento(codigoBarra, nota, dataEmitida, hora, terminal, origem);
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao salvar voto"), textoDaFalha(falha));
    }
    // A vote the database could not keep still tells the alert what the customer said.
    AlertaSatisfacao::instancia().registrarVoto(terminal, id.mac, nota, agora.toMSecsSinceEpoch());
}
} // namespace

RespostaHttp processar_voto_satisfacao(const RequisicaoHttp &requisicao, const QString &codigoBarra,
                                       const QString &nota, const QDateTime &agora)
{
    const RespostaHttp resposta = RespostaHttp::texto(200, QStringLiteral("Voto Processado."));
    // HEAD (a link checker, a monitor) gets the status line and headers of the GET and must not
    // count as a customer's vote.
    if (requisicao.metodo.compare("HEAD", Qt::CaseInsensitive) == 0)
        return resposta;
    logger().i(QStringLiteral("Registro de voto vindo do KVN42."));
    // Exactly "0" in the path means a vote without a barcode. The comparison is on text, so "00"
    // would be kept as a code.
    const std::optional<QString> codigo =
        codigoBarra == QLatin1String("0") ? std::nullopt : std::optional<QString>(codigoBarra);
    gravarVotoDoTerminal(requisicao, codigo, nota.toInt(), agora);
    return resposta;
}

RespostaHttp processar_atualizacao_equipamento_kvn42(const RequisicaoHttp &requisicao)
{
    const QString equipamento = header2LogIndentificador(requisicao);
    logger().i(QStringLiteral("Chamada no endpoint Atualizacao Equipamento para o ") + equipamento);
    ControleAtualizacaoKVN42 &catalogo = ControleAtualizacaoKVN42::instancia();
    // A firmware selected by another process (a command line beside the window) is served at once.
    if (DbCore::instance().alteradoPorOutraConexao()) {
        recarregarParametros();
        try {
            catalogo.atualizar();
        } catch (const std::exception &falha) {
            // A failed refresh does not end the request: it goes on with whatever selection the
            // catalogue holds.
            logger().e(QStringLiteral("Falha ao carregar o catálogo de atualizações."), textoDaFalha(falha));
        }
    }
    // Taken after the refresh and before the decision, because both the 412 and the file answer
    // carry it. It is empty when no update is selected.
    const QByteArray versao =
        catalogo.atualizacaoSelecionada() ? catalogo.atualizacaoSelecionada()->versao.toUtf8() : QByteArray();
    // Both headers are optional and are passed on as received; the catalogue alone decides what a
    // missing one means.
    if (!catalogo.podeAtualizarKVNSelecionado(requisicao.cabecalho("versaofirmware"),
                                              requisicao.cabecalho("forcarUpdate"))) {
        RespostaHttp r;
        r.status = 412;
        r.com("Cache-Control", "no-store").com("versaoupdate", versao);
        return r;
    }
    const auto arquivo = catalogo.getUpdateKVNFileSelecionado();
    // isFile() also rejects a folder. No path, no regular file and a failed open all fall through
    // to the same 500 below.
    if (arquivo && QFileInfo(*arquivo).isFile()) {
        auto fluxo = std::make_shared<QFile>(*arquivo);
        if (fluxo->open(QIODevice::ReadOnly)) {
            auto tipo = DecisaoArquivo::Tipo::Inteiro;
            // The open file is moved into the call, so fluxo must not be used afterwards. The
            // function reports through tipo what it decided, which here only selects the log text.
            RespostaHttp r = respostaArquivo(requisicao, std::move(fluxo),
                                             {{"Content-Type", "application/zip"},
                                              {"Cache-Control", "no-store"},
                                              {"versaoupdate", versao}},
                                             &tipo);
            const QString inicio = QStringLiteral("Solicitação de atualização do equipamento ") + equipamento;
            switch (tipo) {
            case DecisaoArquivo::Tipo::NaoModificado:
                loggerServidor().i(inicio + QStringLiteral(", atualização não modificada."));
                break;
            case DecisaoArquivo::Tipo::ForaDoArquivo:
                loggerServidor().i(inicio + QStringLiteral(", intervalo pedido fora da atualização."));
                break;
            case DecisaoArquivo::Tipo::PrecondicaoFalhou:
                loggerServidor().i(inicio + QStringLiteral(", pré-condição não atendida pela atualização."));
                break;
            case DecisaoArquivo::Tipo::Inteiro:
            case DecisaoArquivo::Tipo::Parcial:
                loggerServidor().i(inicio + QStringLiteral(", baixado atualização."));
                logger().i(QStringLiteral("Retornando arquivo [") + *arquivo + QStringLiteral("]"));
                break;
            }
            return r;
        }
    }
    // Reached for each of the failures above, so this text alone does not tell whether the
    // selection, the file or the open was the cause.
    logger().e(QStringLiteral("Atualização não cadastrada."));
    loggerServidor().e(QStringLiteral("Solicitação de atualização do equipamento ") + equipamento +
                       QStringLiteral(" não pode ser respondida."));
    return RespostaHttp::texto(500, QStringLiteral("Internal Server Error"))
        .com("content-type", "text/plain");
}
