/*
 * Owns the HTTP server's life cycle and turns each request into one logged answer. The constructor
 * fills a route table and a parallel handler list; Servidor then binds the port and passes
 * requests to despachar, which finds the route and calls the handler at the same index. Handlers
 * answer through a shared context, at once or later, and that context logs, feeds the terminal
 * register and sends the response. Starting, stopping and dispatching are checked to be on the
 * main thread, so the state has no locks.
 */
#include "servidor/ServidorKVNRetaguarda.h"

#include "base/Excecao.h"
#include "base/dataHora.h"
#include "base/fioPrincipal.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "servidor/acompanharTerminais.h"
#include "servidor/dto/StatusMultimidia.h"
#include "servidor/endpointsDados.h"
#include "servidor/endpointsVotoFirmware.h"
#include "servidor/http/ServidorHttp.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

ServidorKVNRetaguarda &ServidorKVNRetaguarda::getInstancia()
{
    // The comma expression runs the thread check only on the first call, when the instance is
    // created. The object is never deleted here, so it is not torn down with the other statics at
    // exit.
    static ServidorKVNRetaguarda *instancia = (AFIRMAR_FIO_PRINCIPAL(), new ServidorKVNRetaguarda);
    return *instancia;
}

ServidorKVNRetaguarda::ServidorKVNRetaguarda()
{
    montarRotas();
}

// Follows the same order as Servidor when stopped, but swallows the error of a bad variable. After
// setPorta(0) it gives 0 while stopped and the real port once running.
quint16 ServidorKVNRetaguarda::portaDosTerminais() const
{
    if (m_emExecucao)
        return portaEmUso();
    if (m_porta)
        return *m_porta;
    try {
        return portaDoAmbiente().value_or(kPortaPadrao);
    } catch (const std::exception &) {
        return kPortaPadrao;
    }
}

std::optional<quint16> ServidorKVNRetaguarda::portaDoAmbiente()
{
    // Tests that run several real processes at once give each its own port (0: any free one,
    // printed by the "servidor" command); the terminals always use the default.
    const char *nome = "LUMIVOX_PORTA_SERVIDOR";
    if (!qEnvironmentVariableIsSet(nome))
        return std::nullopt;
    const QString valor = qEnvironmentVariable(nome);
    // Checking the digits first rejects forms that toUInt accepts, such as "+80" or surrounding
    // spaces. Five digits cannot overflow, so 70000 gets through here and fails the range test
    // below. A variable that is set but empty is an error, not the default.
    bool ok = !valor.isEmpty() && valor.size() <= 5 &&
              std::all_of(valor.cbegin(), valor.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const uint porta = ok ? valor.toUInt(&ok) : 0;
    if (!ok || porta > 65535)
        throw Excecao(QStringLiteral("LUMIVOX_PORTA_SERVIDOR inválida: \"%1\". Use um número de 0 a 65535 "
                                     "(0: qualquer porta livre) ou remova a variável para usar a porta %2.")
                          .arg(valor)
                          .arg(kPortaPadrao));
    return quint16(porta);
}

void ServidorKVNRetaguarda::validarEInicializar()
{
    AFIRMAR_FIO_PRINCIPAL();
    // A parameter without a value counts as "do not start".
    const bool ligar = getServidorLigarInicializacao().getParametro().value_or(false);
    if (ligar && hasDadosToIniciarServidor()) {
        try {
            startServer();
        } catch (const std::exception &) {
            // The start is not awaited at launch: a bind failure leaves the server stopped.
        }
    }
}

bool ServidorKVNRetaguarda::hasDadosToIniciarServidor() const
{
    return getDataArquivo() != QLatin1String("Sem Dados");
}

// The "Sem Dados" text doubles as the marker that hasDadosToIniciarServidor compares with, so both
// must change together. A path that is not a regular file, or whose time cannot be read as
// non-negative, gives it.
QString ServidorKVNRetaguarda::getDataArquivo() const
{
    const qint64 micros = modificacaoMicros(ConfiguracaoRetaguarda::getZipEnvioName());
    if (!QFileInfo(ConfiguracaoRetaguarda::getZipEnvioName()).isFile() || micros < 0)
        return QStringLiteral("Sem Dados");
    return isoLocal(micros);
}

void ServidorKVNRetaguarda::startServer()
{
    AFIRMAR_FIO_PRINCIPAL();
    logger().i(QStringLiteral("Iniciando Servidor."));
    Servidor();
}

void ServidorKVNRetaguarda::Servidor()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (m_emExecucao)
        return;
    // A port given through setPorta, even 0, wins without reading the variable, so a bad value
    // there cannot stop this start.
    const quint16 porta = m_porta ? *m_porta : portaDoAmbiente().value_or(kPortaPadrao);
    auto *servidor = new ServidorHttp(
        [this](const RequisicaoHttp &req, std::function<void(RespostaHttp)> responder) {
            despachar(req, std::move(responder));
        },
        LimitesHttp{}, this);
    // True only for a method and path that match a real route. The catch-all also matches, so its
    // index has to be excluded.
    servidor->setAceitaCorpo([this](const RequisicaoHttp &req) {
        const auto rota = m_roteador.encontrar(req.metodo, req.path);
        return rota && rota->indice != m_indiceNaoEncontrado;
    });
    servidor->setAoRecusar([](int status, const QString &motivo, const QString &origem) {
        logger().w(QStringLiteral("Requisição de ") + origem + QStringLiteral(" recusada com status ") +
                   QString::number(status) + QStringLiteral(": ") + motivo + QLatin1Char('.'));
    });
    // Binds before touching any member: if the port is taken, the new object is deleted, the
    // exception goes on to the caller, and the previous server pointer and running flag stay as
    // they were.
    try {
        servidor->escutar(QHostAddress::AnyIPv4, porta);
    } catch (...) {
        delete servidor;
        throw;
    }
    // A server stopped earlier is still held here. Deferred deletion lets any of its calls still
    // on the stack finish first.
    if (m_servidorHttp)
        m_servidorHttp->deleteLater();
    m_servidorHttp = servidor;
    // Comes after the pointer is replaced, because listeners of the signal may ask for portaEmUso,
    // which reads the new server.
    setEmExecucao(true);
}

// The stopped server object is kept until the next successful start replaces it; portaEmUso gives
// 0 meanwhile because the flag is off.
void ServidorKVNRetaguarda::stopServer()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (m_servidorHttp) {
        m_servidorHttp->parar();
        logger().i(QStringLiteral("Parando servidor."));
    }
    setEmExecucao(false);
}

quint16 ServidorKVNRetaguarda::portaEmUso() const
{
    return m_emExecucao && m_servidorHttp ? m_servidorHttp->porta() : 0;
}

// Emits only on a real change and after storing the value, so listeners already see the new state.
void ServidorKVNRetaguarda::setEmExecucao(bool valor)
{
    if (m_emExecucao == valor)
        return;
    m_emExecucao = valor;
    emit emExecucaoAlterado(valor);
}

// The router's index for a route is used as the position in m_handlers, so both lists must grow
// together and in the same order.
void ServidorKVNRetaguarda::adicionarRota(const QByteArray &metodo, const QString &padrao,
                                          HandlerRota handler)
{
    m_roteador.adicionar(metodo, padrao);
    m_handlers.append(std::move(handler));
}

namespace {
// Adapts a handler that answers at once.
template <typename F> auto simples(F f)
{
    return [f](const RequisicaoHttp &req, const QStringList &, const ContextoRespostaPtr &ctx) {
        ctx->enviar(f(req));
    };
}
} // namespace

// The catch-all must be added last, and its index is taken from the handler count just before
// that: ten routes precede it, so it is 10.
void ServidorKVNRetaguarda::montarRotas()
{
    const QByteArray get = "GET";
    adicionarRota(get, QStringLiteral("/test/"), simples(envioPacoteDados));
    adicionarRota(get, QStringLiteral("/ping/"), simples(ultimaAlteracao));
    adicionarRota(get, QStringLiteral("/date/"), simples(ultimaAlteracao));
    adicionarRota(get, QStringLiteral("/update/dadosProdutos"), simples(envioPacoteProdutos));
    // Receives the context itself instead of going through simples, so the handler decides when to
    // answer.
    adicionarRota("POST", QStringLiteral("/update/imagensLista"),
                  [](const RequisicaoHttp &req, const QStringList &, const ContextoRespostaPtr &ctx) {
                      envioBaixarImagensSobDemanda(req, ctx);
                  });
    adicionarRota(get, QStringLiteral("/update/todasImagens"), simples(envioPacoteImagens));
    adicionarRota(get, QStringLiteral("/update/propagandas"), simples(envioPacotePropaganda));
    adicionarRota(get, QStringLiteral("/update/status"),
                  simples([this](const RequisicaoHttp &req) { return getStatusServidor(req); }));
    // "/satisfacao/789/5" hands over "789" and "5"; a score of 6 does not fit the pattern and ends
    // in the 404.
    adicionarRota(get, QStringLiteral("/satisfacao/<codigoBarra|[0-9]+>/<nota|[1-5]{1}>"),
                  [](const RequisicaoHttp &req, const QStringList &p, const ContextoRespostaPtr &ctx) {
                      ctx->enviar(processar_voto_satisfacao(req, p.value(0), p.value(1)));
                  });
    adicionarRota(get, QStringLiteral("/atualizacaoKVN42"), simples(processar_atualizacao_equipamento_kvn42));
    // "<.*>" is a parameter named ".*" (one path segment); deeper paths fall through to the
    // same 404 "Falha" in despachar.
    m_indiceNaoEncontrado = int(m_handlers.size());
    adicionarRota(QByteArray(), QStringLiteral("/<.*>"), simples([](const RequisicaoHttp &) {
                      return RespostaHttp::texto(404, QStringLiteral("Falha"));
                  }));
}

// Hours are neither padded nor capped. For 3,661,000,005 microseconds the result is
// "1:01:01.000005".
QString ServidorKVNRetaguarda::formatarDuracao(qint64 micros)
{
    const qint64 horas = micros / 3'600'000'000LL;
    const qint64 minutos = (micros / 60'000'000LL) % 60;
    const qint64 segundos = (micros / 1'000'000LL) % 60;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(horas)
        .arg(minutos, 2, 10, QLatin1Char('0'))
        .arg(segundos, 2, 10, QLatin1Char('0'))
        .arg(micros % 1'000'000LL, 6, 10, QLatin1Char('0'));
}

void ServidorKVNRetaguarda::despachar(const RequisicaoHttp &requisicao,
                                      std::function<void(RespostaHttp)> responder)
{
    AFIRMAR_FIO_PRINCIPAL();
    // Request-logging stage: one line per answer, another form when the handler fails.
    const QString inicio = isoLocal(agoraMicros());
    auto cronometro = std::make_shared<QElapsedTimer>();
    cronometro->start();
    const QString metodo = QString::fromLatin1(requisicao.metodo);
    const QString caminho =
        requisicao.query.isEmpty() ? requisicao.path : requisicao.path + QLatin1Char('?') + requisicao.query;
    // Shared by both closures below, so the first call to enviar or falhar wins and later ones do
    // nothing. A handler that answers and then throws therefore sends no second response.
    auto respondido = std::make_shared<bool>(false);

    auto contexto = std::make_shared<ContextoResposta>();
    // Captures by copy, since a handler may keep the context and answer after despachar has
    // returned. The logged time ends when the answer is handed over, not when it is delivered.
    contexto->enviar = [=](RespostaHttp resposta) {
        if (*respondido)
            return;
        *respondido = true;
        const QString duracao = formatarDuracao(cronometro->nsecsElapsed() / 1000);
        loggerMidWare(inicio + QLatin1Char(' ') + duracao.rightJustified(15, QLatin1Char(' ')) +
                          QLatin1Char(' ') + metodo.leftJustified(7, QLatin1Char(' ')) +
                          QStringLiteral(" [") + QString::number(resposta.status) + QStringLiteral("] ") +
                          caminho,
                      false);
        // The answer's part of the file (`faixa`) and its delivery (`aoConcluir`) are known here.
        acompanharTerminal(requisicao, resposta);
        responder(std::move(resposta));
    };
    // The failure's text and type go to the log on lines of their own; the client gets just a
    // generic 500.
    contexto->falhar = [=](const std::exception &falha) {
        if (*respondido)
            return;
        *respondido = true;
        const QString duracao = formatarDuracao(cronometro->nsecsElapsed() / 1000);
        loggerMidWare(inicio + QLatin1Char('\t') + duracao + QLatin1Char('\t') + metodo + QLatin1Char('\t') +
                          caminho + QLatin1Char('\n') + textoDaFalha(falha) + QLatin1Char('\n') +
                          tipoDaFalha(falha),
                      true);
        RespostaHttp resposta = RespostaHttp::texto(500, QStringLiteral("Internal Server Error"))
                                    .com("content-type", "text/plain");
        // Must precede responder, which takes the response by move; the tracking may still attach
        // a delivery callback to it.
        acompanharTerminal(requisicao, resposta);
        responder(std::move(resposta));
    };

    // Catches only what is thrown before the handler returns. A handler that answers later has to
    // report its own failures through falhar.
    try {
        const auto rota = m_roteador.encontrar(requisicao.metodo, requisicao.path);
        if (!rota) // only when the path is not "/"-rooted; the last route takes the rest
            contexto->enviar(RespostaHttp::texto(404, QStringLiteral("Falha")));
        else
            m_handlers.at(rota->indice)(requisicao, rota->parametros, contexto);
    } catch (const std::exception &falha) {
        contexto->falhar(falha);
    } catch (...) {
        contexto->falhar(Excecao(QStringLiteral("Falha desconhecida")));
    }
}

RespostaHttp ServidorKVNRetaguarda::getStatusServidor(const RequisicaoHttp &)
{
    logger().i(QStringLiteral("Recebido solicitação de status"));
    RespostaHttp r;
    r.corpo = getStatusMultimidia().toJson();
    // Keeps caches from answering a later poll with an old status.
    r.com("Cache-Control", "no-store");
    return r;
}

void ServidorKVNRetaguarda::loggerMidWare(const QString &mensagem, bool isError)
{
    Q_UNUSED(isError);
    logger().i(mensagem);
}
