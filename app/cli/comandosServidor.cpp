/*
 * Runs the terminal server from the command line until a signal stops it, stores whether it starts
 * with the program, and manages the firmware catalogue. registrarComandosServidor adds these
 * commands to the program's list. Arguments are checked before prepararComando, so a usage error
 * costs no setup, and a failure ends with text on erro() and exit code 1. The firmware
 * sub-commands share one table that drives matching, usage text and dispatch; they rely on
 * firmware() to load the catalogue first and to catch what they throw.
 */
#include "cli/Comandos.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "base/Excecao.h"
#include "base/pastaPrograma.h"
#include "central/AlimentadorCentral.h"
#include "db/FilaEscrita.h"
#include "inicio/inicializacao.h"
#include "logs/LogOutputs.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <csignal>

namespace {

// Written by the signal handler and read by the timer in servidor(). volatile sig_atomic_t is the
// type the language lets a handler write without tearing.
volatile std::sig_atomic_t g_sinalParada = 0;

// The signal number is ignored: SIGINT and SIGTERM both lead to the same orderly stop.
void aoReceberSinal(int)
{
    g_sinalParada = 1;
}

// Blocks until a stop signal arrives. A failure before the loop returns 1; once the loop has run,
// the shutdown steps follow in a fixed order and the result is 0.
int servidor(const QStringList &argumentos)
{
    if (!argumentos.isEmpty()) {
        erro() << QStringLiteral("Uso: Lumivox servidor") << Qt::endl;
        return 1;
    }
    try {
        // The returned port is not used here. The call is made for its exception, so that a port
        // it rejects ends the command before any setup.
        ServidorKVNRetaguarda::portaDoAmbiente();
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    // Its warnings and errors on standard output; every line of the run is in app.log (and the
    // journal under the service), so a redirect of this output stays small.
    ConsoleOutputS::setNivelMinimo(LogNivel::warning);
    ConsoleOutputS::setHabilitado(true);
    // The loop serves the terminals: it never waits on another process's database lock.
    FilaEscrita::instancia().setSemEspera(true);
    Inicializacao::passoCatalogoAtualizacao();
    Inicializacao::passoCentral();
    Inicializacao::passoAtualizacaoAutomatica();
    ServidorKVNRetaguarda &srv = ServidorKVNRetaguarda::getInstancia();
    if (!srv.hasDadosToIniciarServidor()) {
        erro() << QStringLiteral("Atualize os dados no servidor antes de iniciá-lo.") << Qt::endl;
        return 1;
    }
    try {
        srv.startServer();
    } catch (const std::exception &falha) {
        erro() << QStringLiteral("Não foi possível iniciar o servidor: ") << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    saida() << QStringLiteral("Servidor em execução na porta ") << srv.portaEmUso()
            << QStringLiteral(" (Ctrl+C para parar).") << Qt::endl;
    // The flag is process-wide, so it is cleared before the handlers go in; a value left at 1
    // would end the loop on its first tick.
    g_sinalParada = 0;
    // Installed only once the server is up, so Ctrl+C during the setup keeps the action it had
    // before.
    std::signal(SIGINT, aoReceberSinal);
    std::signal(SIGTERM, aoReceberSinal);
    QEventLoop laco;
    QTimer verificador;
    // Qt's default coarse timer may drift by about 5%, some 5 ms on a 100 ms tick, which would
    // show up as loop delay in the measurement.
    verificador.setTimerType(Qt::PreciseTimer);
    // The same tick measures how late the loop runs (LUMIVOX_SONDA_LACO=1 prints the worst
    // case at the end; the benchmarks read it).
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimoTique = 0;
    qint64 maiorAtraso = 0;
    // A signal handler may only set a flag; the loop polls it.
    const bool sonda = qEnvironmentVariableIntValue("LUMIVOX_SONDA_LACO") == 1;
    // The lambda holds these locals by reference. That works because the timer and the loop live
    // in the same scope, and the connection ends with laco, its context object.
    QObject::connect(&verificador, &QTimer::timeout, &laco, [&] {
        const qint64 agora = relogio.elapsed();
        // Ticks are due 100 ms apart. With the last one at 1000 ms and this one at 1180 ms, the
        // delay is 80 ms: it may become the new maximum, and the probe prints it because it is
        // over 50. An early tick gives a negative number, which never replaces a maximum that
        // starts at 0.
        const qint64 atraso = agora - ultimoTique - 100;
        maiorAtraso = qMax(maiorAtraso, atraso);
        // Each late tick with its time, so a benchmark can tell which phase caused it.
        if (sonda && atraso > 50)
            erro() << QStringLiteral("Atraso do laço de eventos: %1 ms em %2")
                          .arg(atraso)
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")))
                   << Qt::endl;
        // Measuring from the actual tick makes one long stall count once, not again in the ticks
        // after it.
        ultimoTique = agora;
        if (g_sinalParada)
            laco.quit();
    });
    verificador.start(100);
    laco.exec();
    // The server stops before the queue is emptied and the feeder is closed, so both of them work
    // on votes that have already arrived.
    srv.stopServer();
    // Votes kept while another process held the database are stored before the exit.
    FilaEscrita::instancia().setSemEspera(false);
    FilaEscrita::instancia().descarregar();
    // The last votes go to the chain's central database before the exit.
    AlimentadorCentral::instancia().encerrar();
    if (sonda)
        erro() << QStringLiteral("Atraso máximo do laço de eventos: %1 ms").arg(maiorAtraso) << Qt::endl;
    // From here a further Ctrl+C ends the process at once by the default action.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    saida() << QStringLiteral("Servidor parado.") << Qt::endl;
    return 0;
}

// Takes exactly one argument, and the comparison is case-sensitive: "Sim" gets the usage text.
int ligarAoIniciar(const QStringList &argumentos)
{
    if (argumentos.size() != 1 ||
        (argumentos.first() != QLatin1String("sim") && argumentos.first() != QLatin1String("nao"))) {
        erro() << QStringLiteral("Uso: Lumivox ligar-servidor-ao-iniciar sim|nao") << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    try {
        // The check above leaves only "sim" and "nao", so this one comparison yields the boolean
        // for both.
        getServidorLigarInicializacao().setParametro(argumentos.first() == QLatin1String("sim"));
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    saida() << QStringLiteral("Ligar servidor ao iniciar: ") << argumentos.first() << Qt::endl;
    return 0;
}

int listarFirmware(const QStringList &)
{
    const ControleAtualizacaoKVN42 &cat = ControleAtualizacaoKVN42::instancia();
    const auto &ativa = cat.atualizacaoSelecionada();
    if (cat.listaAtualizacoes().isEmpty())
        saida() << QStringLiteral("Nenhuma atualização cadastrada.") << Qt::endl;
    for (const AtualizacaoDisponivel &a : cat.listaAtualizacoes()) {
        // Testing ativa first means that, with no active update, nothing is dereferenced and no
        // line gets the star.
        const bool eAtiva = ativa && ativa->id == a.id;
        // An absent id, path or hash prints as empty text between its tabs, so the columns keep
        // their positions.
        saida() << (eAtiva ? QStringLiteral("* ") : QStringLiteral("  ")) << a.versao
                << QStringLiteral("\tid ") << (a.id ? QString::number(*a.id) : QString()) << QLatin1Char('\t')
                << a.path.value_or(QString()) << QLatin1Char('\t') << a.hash.value_or(QString())
                << (eAtiva ? QStringLiteral("\t(ativa)") : QString()) << Qt::endl;
    }
    return 0;
}

// The table asks for exactly one word, which is why palavras[0] is read without a size check here
// and in the sub-commands that take a version.
int adicionarFirmware(const QStringList &palavras)
{
    const QString arquivo = PastaPrograma::caminhoDoUsuario(palavras[0]);
    if (!QFileInfo::exists(arquivo)) {
        erro() << QStringLiteral("Arquivo não encontrado: ") << palavras[0] << Qt::endl;
        return 1;
    }
    ControleAtualizacaoKVN42::instancia().AtualizarArquivoUpdate(arquivo);
    // The version shown is derived from the file name alone; the catalogue is not searched for the
    // new entry.
    saida() << QStringLiteral("Atualização cadastrada: ")
            << ControleAtualizacaoKVN42::getVersaoViaNomeArquivo(QFileInfo(palavras[0]).fileName())
            << Qt::endl;
    return 0;
}

// The catalogue entry of that version, or none with the error printed.
std::optional<AtualizacaoDisponivel> cadastrada(const QString &versao)
{
    // The match is exact and the first one wins. The entry is returned as a copy, so callers can
    // still use it after the catalogue's own list changes.
    for (const AtualizacaoDisponivel &a : ControleAtualizacaoKVN42::instancia().listaAtualizacoes()) {
        if (a.versao == versao)
            return a;
    }
    erro() << QStringLiteral("Versão não cadastrada: ") << versao << Qt::endl;
    return std::nullopt;
}

int selecionarFirmware(const QStringList &palavras)
{
    ControleAtualizacaoKVN42 &cat = ControleAtualizacaoKVN42::instancia();
    // Tested before the lookup, so "nenhuma" clears the active update and is not searched for as a
    // version.
    if (palavras[0] == QLatin1String("nenhuma")) {
        cat.SelecionarAtualizacaoAtiva(std::nullopt);
        saida() << QStringLiteral("Nenhuma atualização ativa.") << Qt::endl;
        return 0;
    }
    const auto entrada = cadastrada(palavras[0]);
    if (!entrada)
        return 1;
    cat.SelecionarAtualizacaoAtiva(entrada);
    saida() << QStringLiteral("Atualização ativa: ") << entrada->versao << Qt::endl;
    return 0;
}

int removerFirmware(const QStringList &palavras)
{
    const auto entrada = cadastrada(palavras[0]);
    if (!entrada)
        return 1;
    // entrada is a copy, so its version can still be printed after the catalogue has dropped the
    // entry.
    ControleAtualizacaoKVN42::instancia().DeletarAtualizacaoDisponivel(*entrada);
    saida() << QStringLiteral("Atualização removida: ") << entrada->versao << Qt::endl;
    return 0;
}

int baixarFirmware(const QStringList &)
{
    ControleAtualizacaoKVN42 &cat = ControleAtualizacaoKVN42::instancia();
    QEventLoop laco;
    // Connected before the download starts so that a quick end is not missed. The queued
    // connection delivers quit() once a loop runs; a direct quit() before exec() would have no
    // effect.
    QObject::connect(&cat, &ControleAtualizacaoKVN42::downloadTerminado, &laco, &QEventLoop::quit,
                     Qt::QueuedConnection);
    cat.BaixarAtualizacaoServidor();
    // Skipped when the download is already over by the time the call returns.
    if (cat.baixando())
        laco.exec();
    const auto status = cat.getUltimoStatusDownload();
    const QString texto = status ? status->mensagem : QStringLiteral("Falha no Download");
    // Success is recognised by its exact text, so that wording must match what the catalogue sets.
    // Another message, or no status at all, counts as failure and returns 1.
    if (texto != QLatin1String("Sucesso no download")) {
        // The window shows why; so does the command line.
        erro() << texto;
        if (status && status->motivo)
            erro() << QStringLiteral(": ") << *status->motivo;
        erro() << Qt::endl;
        return 1;
    }
    saida() << texto << Qt::endl;
    return 0;
}

// With a word it sets the host first; in both cases it then prints the host read back from the
// parameter. An absent and an empty host give the same "not configured" message.
int servidorAtualizacao(const QStringList &palavras)
{
    if (!palavras.isEmpty())
        ControleAtualizacaoKVN42::definirHost(palavras[0]);
    const QString host = ControleAtualizacaoKVN42::parametroHost().getParametro().value_or(QString());
    saida() << (host.isEmpty() ? QStringLiteral("Servidor de atualização não configurado.") : host)
            << Qt::endl;
    return 0;
}

// Each entry holds the name, the argument words for the usage text, the least and greatest number
// of arguments, and the function. VERSAO and nenhuma are alternatives, so "selecionar" still takes
// one word. The list is static because encontrarSubcomando returns a pointer that firmware() uses
// afterwards.
const QList<Subcomando> &subcomandosFirmware()
{
    static const QList<Subcomando> lista{
        {QStringLiteral("listar"), {}, 0, 0, listarFirmware},
        {QStringLiteral("adicionar"), {QStringLiteral("ARQUIVO")}, 1, 1, adicionarFirmware},
        {QStringLiteral("selecionar"),
         {QStringLiteral("VERSAO"), QStringLiteral("nenhuma")},
         1,
         1,
         selecionarFirmware},
        {QStringLiteral("remover"), {QStringLiteral("VERSAO")}, 1, 1, removerFirmware},
        {QStringLiteral("baixar"), {}, 0, 0, baixarFirmware},
        {QStringLiteral("servidor-atualizacao"), {QStringLiteral("[HOST]")}, 0, 1, servidorAtualizacao}};
    return lista;
}

int firmware(const QStringList &argumentos)
{
    const Subcomando *subcomando = encontrarSubcomando(subcomandosFirmware(), argumentos);
    if (!subcomando) {
        erro() << QStringLiteral("Uso: Lumivox firmware ") << usoSubcomandos(subcomandosFirmware())
               << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    try {
        // Every sub-command works on the catalogue as stored, loaded here.
        ControleAtualizacaoKVN42::instancia().atualizar();
        // mid(1) drops the sub-command's name: "firmware remover 2.1" calls removerFirmware with
        // just "2.1", found at palavras[0].
        return subcomando->executar(argumentos.mid(1));
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
}

} // namespace

void registrarComandosServidor(QList<Comando> &comandos)
{
    // The firmware usage comes from the sub-command table, so an entry added there appears in this
    // text too.
    comandos << Comando{QStringLiteral("servidor"),
                        {},
                        QStringLiteral("executa o servidor dos terminais até Ctrl+C"),
                        servidor}
             << Comando{QStringLiteral("ligar-servidor-ao-iniciar"), QStringLiteral("sim|nao"),
                        QStringLiteral("liga ou não o servidor ao iniciar o programa"), ligarAoIniciar}
             << Comando{QStringLiteral("firmware"), usoSubcomandos(subcomandosFirmware()),
                        QStringLiteral("catálogo de atualizações dos terminais KVN42"), firmware};
}
