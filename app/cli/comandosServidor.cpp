#include "cli/Comandos.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "base/Excecao.h"
#include "base/pastaPrograma.h"
#include "central/AlimentadorCentral.h"
#include "db/FilaEscrita.h"
#include "inicio/inicializacao.h"
#include "logs/LogOutputs.h"
#include "satisfacao/NivelSatisfacao.h"
#include "satisfacao/RelatoriosSatisfacao.h"
#include "satisfacao/exportarRelatorios.h"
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

volatile std::sig_atomic_t g_sinalParada = 0;

void aoReceberSinal(int)
{
    g_sinalParada = 1;
}

int servidor(const QStringList &argumentos)
{
    if (!argumentos.isEmpty()) {
        erro() << QStringLiteral("Uso: Lumivox servidor") << Qt::endl;
        return 1;
    }
    try {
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
    g_sinalParada = 0;
    std::signal(SIGINT, aoReceberSinal);
    std::signal(SIGTERM, aoReceberSinal);
    QEventLoop laco;
    QTimer verificador;
    verificador.setTimerType(Qt::PreciseTimer);
    // The same tick measures how late the loop runs (LUMIVOX_SONDA_LACO=1 prints the worst
    // case at the end; the benchmarks read it).
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimoTique = 0;
    qint64 maiorAtraso = 0;
    // A signal handler may only set a flag; the loop polls it.
    const bool sonda = qEnvironmentVariableIntValue("LUMIVOX_SONDA_LACO") == 1;
    QObject::connect(&verificador, &QTimer::timeout, &laco, [&] {
        const qint64 agora = relogio.elapsed();
        const qint64 atraso = agora - ultimoTique - 100;
        maiorAtraso = qMax(maiorAtraso, atraso);
        // Each late tick with its time, so a benchmark can tell which phase caused it.
        if (sonda && atraso > 50)
            erro() << QStringLiteral("Atraso do laço de eventos: %1 ms em %2")
                          .arg(atraso)
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")))
                   << Qt::endl;
        ultimoTique = agora;
        if (g_sinalParada)
            laco.quit();
    });
    verificador.start(100);
    laco.exec();
    srv.stopServer();
    // Votes kept while another process held the database are stored before the exit.
    FilaEscrita::instancia().setSemEspera(false);
    FilaEscrita::instancia().descarregar();
    // The last votes go to the chain's central database before the exit.
    AlimentadorCentral::instancia().encerrar();
    if (sonda)
        erro() << QStringLiteral("Atraso máximo do laço de eventos: %1 ms").arg(maiorAtraso) << Qt::endl;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    saida() << QStringLiteral("Servidor parado.") << Qt::endl;
    return 0;
}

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
        getServidorLigarInicializacao().setParametro(argumentos.first() == QLatin1String("sim"));
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    saida() << QStringLiteral("Ligar servidor ao iniciar: ") << argumentos.first() << Qt::endl;
    return 0;
}

std::optional<AtualizacaoDisponivel> porVersao(const QString &versao)
{
    for (const AtualizacaoDisponivel &a : ControleAtualizacaoKVN42::instancia().listaAtualizacoes()) {
        if (a.versao == versao)
            return a;
    }
    return std::nullopt;
}

int firmware(const QStringList &argumentos)
{
    const QString uso = QStringLiteral("Uso: Lumivox firmware listar|adicionar ARQUIVO|selecionar "
                                       "VERSAO|selecionar nenhuma|remover VERSAO|baixar|"
                                       "servidor-atualizacao [HOST]");
    const QString acao = argumentos.value(0);
    static const QHash<QString, QPair<int, int>> aridade{
        {QStringLiteral("listar"), {1, 1}},     {QStringLiteral("adicionar"), {2, 2}},
        {QStringLiteral("selecionar"), {2, 2}}, {QStringLiteral("remover"), {2, 2}},
        {QStringLiteral("baixar"), {1, 1}},     {QStringLiteral("servidor-atualizacao"), {1, 2}}};
    if (!aridade.contains(acao) || argumentos.size() < aridade[acao].first ||
        argumentos.size() > aridade[acao].second) {
        erro() << uso << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    ControleAtualizacaoKVN42 &cat = ControleAtualizacaoKVN42::instancia();
    try {
        cat.atualizar();
        if (acao == QLatin1String("listar")) {
            const auto &ativa = cat.atualizacaoSelecionada();
            if (cat.listaAtualizacoes().isEmpty())
                saida() << QStringLiteral("Nenhuma atualização cadastrada.") << Qt::endl;
            for (const AtualizacaoDisponivel &a : cat.listaAtualizacoes()) {
                const bool eAtiva = ativa && ativa->id == a.id;
                saida() << (eAtiva ? QStringLiteral("* ") : QStringLiteral("  ")) << a.versao
                        << QStringLiteral("\tid ") << (a.id ? QString::number(*a.id) : QString())
                        << QLatin1Char('\t') << a.path.value_or(QString()) << QLatin1Char('\t')
                        << a.hash.value_or(QString()) << (eAtiva ? QStringLiteral("\t(ativa)") : QString())
                        << Qt::endl;
            }
        } else if (acao == QLatin1String("adicionar")) {
            const QString arquivo = PastaPrograma::caminhoDoUsuario(argumentos[1]);
            if (!QFileInfo::exists(arquivo)) {
                erro() << QStringLiteral("Arquivo não encontrado: ") << argumentos[1] << Qt::endl;
                return 1;
            }
            cat.AtualizarArquivoUpdate(arquivo);
            saida() << QStringLiteral("Atualização cadastrada: ")
                    << ControleAtualizacaoKVN42::getVersaoViaNomeArquivo(QFileInfo(argumentos[1]).fileName())
                    << Qt::endl;
        } else if (acao == QLatin1String("selecionar")) {
            if (argumentos[1] == QLatin1String("nenhuma")) {
                cat.SelecionarAtualizacaoAtiva(std::nullopt);
                saida() << QStringLiteral("Nenhuma atualização ativa.") << Qt::endl;
            } else {
                const auto entrada = porVersao(argumentos[1]);
                if (!entrada) {
                    erro() << QStringLiteral("Versão não cadastrada: ") << argumentos[1] << Qt::endl;
                    return 1;
                }
                cat.SelecionarAtualizacaoAtiva(entrada);
                saida() << QStringLiteral("Atualização ativa: ") << entrada->versao << Qt::endl;
            }
        } else if (acao == QLatin1String("remover")) {
            const auto entrada = porVersao(argumentos[1]);
            if (!entrada) {
                erro() << QStringLiteral("Versão não cadastrada: ") << argumentos[1] << Qt::endl;
                return 1;
            }
            cat.DeletarAtualizacaoDisponivel(*entrada);
            saida() << QStringLiteral("Atualização removida: ") << entrada->versao << Qt::endl;
        } else if (acao == QLatin1String("baixar")) {
            QEventLoop laco;
            QObject::connect(&cat, &ControleAtualizacaoKVN42::downloadTerminado, &laco, &QEventLoop::quit,
                             Qt::QueuedConnection);
            cat.BaixarAtualizacaoServidor();
            if (cat.baixando())
                laco.exec();
            const auto status = cat.getUltimoStatusDownload();
            const QString texto = status ? status->mensagem : QStringLiteral("Falha no Download");
            if (texto != QLatin1String("Sucesso no download")) {
                // The window shows why; so does the command line.
                erro() << texto;
                if (status && status->motivo)
                    erro() << QStringLiteral(": ") << *status->motivo;
                erro() << Qt::endl;
                return 1;
            }
            saida() << texto << Qt::endl;
        } else { // servidor-atualizacao
            if (argumentos.size() == 2)
                ControleAtualizacaoKVN42::definirHost(argumentos[1]);
            const QString host = ControleAtualizacaoKVN42::parametroHost().getParametro().value_or(QString());
            saida() << (host.isEmpty() ? QStringLiteral("Servidor de atualização não configurado.") : host)
                    << Qt::endl;
        }
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    return 0;
}

template <typename R> void imprimirTabela(const R &relatorio, const QString &titulo)
{
    saida() << titulo;
    for (NivelSatisfacao n : Niveis::todos())
        saida() << QLatin1Char('\t') << Niveis::label(n);
    saida() << Qt::endl;
    for (const auto chave : relatorio.getKeys()) {
        saida() << relatorio.getChartString(chave);
        for (int c : relatorio.getContadores(chave))
            saida() << QLatin1Char('\t') << c;
        saida() << Qt::endl;
    }
}

int relatorio(const QStringList &argumentos)
{
    const QString uso =
        QStringLiteral("Uso: Lumivox relatorio [--de dd/MM/yyyy] [--ate dd/MM/yyyy] [--xlsx PASTA]");
    QDate fim = QDate::currentDate();
    QDate inicio = fim.addDays(-3);
    QString pastaXlsx;
    for (qsizetype i = 0; i < argumentos.size(); i += 2) {
        if (argumentos[i] == QLatin1String("--xlsx") && i + 1 < argumentos.size() &&
            !argumentos[i + 1].isEmpty()) {
            pastaXlsx = PastaPrograma::caminhoDoUsuario(argumentos[i + 1]);
            continue;
        }
        const QDate data = QDate::fromString(argumentos.value(i + 1), QStringLiteral("dd/MM/yyyy"));
        if (i + 1 >= argumentos.size() || !data.isValid()) {
            erro() << uso << Qt::endl;
            return 1;
        }
        if (argumentos[i] == QLatin1String("--de"))
            inicio = data;
        else if (argumentos[i] == QLatin1String("--ate"))
            fim = data;
        else {
            erro() << uso << Qt::endl;
            return 1;
        }
    }
    if (inicio > fim) {
        erro() << QStringLiteral("A data inicial é posterior à final.") << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    try {
        // Without a cancel flag the count always ends with a result.
        const RelatoriosSatisfacao relatorios = *calcularRelatoriosSatisfacao(
            QDateTime(inicio, QTime(0, 0, 0)), QDateTime(fim, QTime(23, 59, 59)));
        const RelatorioDia &dia = relatorios.dia;
        const RelatorioHora &hora = relatorios.hora;
        saida() << QStringLiteral("Período: ") << inicio.toString(QStringLiteral("dd/MM/yyyy"))
                << QStringLiteral(" a ") << fim.toString(QStringLiteral("dd/MM/yyyy")) << Qt::endl
                << Qt::endl;
        imprimirTabela(dia, QStringLiteral("Dia"));
        saida() << Qt::endl;
        imprimirTabela(hora, QStringLiteral("Horário"));
        saida() << Qt::endl << QStringLiteral("Total");
        for (const auto &par : dia.getTotais())
            saida() << QLatin1Char('\t') << par.second;
        saida() << Qt::endl << QStringLiteral("Total de votos: ") << dia.getTotal() << Qt::endl;
        if (!pastaXlsx.isEmpty()) {
            const QString planilha = exportarRelatorios(pastaXlsx, dia, hora);
            saida() << QStringLiteral("Planilha gerada: ") << planilha << Qt::endl;
        }
    } catch (const FalhaExportarRelatorio &falha) {
        erro() << falha.aviso() << QStringLiteral(" (") << falha.texto() << QLatin1Char(')') << Qt::endl;
        return 1;
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

void registrarComandosServidor(QList<Comando> &comandos)
{
    comandos << Comando{QStringLiteral("servidor"),
                        {},
                        QStringLiteral("executa o servidor dos terminais até Ctrl+C"),
                        servidor}
             << Comando{QStringLiteral("ligar-servidor-ao-iniciar"), QStringLiteral("sim|nao"),
                        QStringLiteral("liga ou não o servidor ao iniciar o programa"), ligarAoIniciar}
             << Comando{QStringLiteral("firmware"),
                        QStringLiteral("listar|adicionar ARQUIVO|selecionar VERSAO|selecionar "
                                       "nenhuma|remover VERSAO|baixar|servidor-atualizacao [HOST]"),
                        QStringLiteral("catálogo de atualizações dos terminais KVN42"), firmware}
             << Comando{QStringLiteral("relatorio"),
                        QStringLiteral("[--de dd/MM/yyyy] [--ate dd/MM/yyyy] [--xlsx PASTA]"),
                        QStringLiteral("relatório de satisfação por dia da semana e por hora"), relatorio};
}
