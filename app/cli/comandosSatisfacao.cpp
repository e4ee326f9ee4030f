/*
 * Prints satisfaction reports for a period and shows or changes the settings behind them: the
 * alert rule and the minimum of votes for a classification. The report command turns its options
 * into local choices, rejects combinations that cannot work, and then counts through one of three
 * routes: the head office, a grouped count alone, or the complete calculation. The result goes out
 * as text, JSON, CSV or weekday and hour tables, optionally with a spreadsheet. Settings go
 * through AjustesSatisfacao, which also supplies the report's minimum when none is given.
 * Exceptions from counting, exporting or settings become a message on erro() and exit code 1.
 */
#include "cli/Comandos.h"

#include "base/Excecao.h"
#include "base/pastaPrograma.h"
#include "central/ConexaoCentral.h"
#include "central/ConfiguracaoCentral.h"
#include "central/relatorioCentral.h"
#include "satisfacao/AjustesSatisfacao.h"
#include "satisfacao/NivelSatisfacao.h"
#include "satisfacao/PeriodoRelatorio.h"
#include "satisfacao/RelatoriosSatisfacao.h"
#include "satisfacao/contarAgrupado.h"
#include "satisfacao/escritaRelatorioAgrupado.h"
#include "satisfacao/exportarRelatorios.h"
#include "satisfacao/nomesProdutos.h"
#include "satisfacao/textosSatisfacao.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace {

// The options the command always had come first, so its usage reads as it always began.
const QString kUsoRelatorio = u"[--de dd/MM/yyyy] [--ate dd/MM/yyyy] [--por produto|terminal|loja|dia] "
                              "[--central] [--json|--csv] [--minimo-votos N] [--xlsx PASTA]"_s;
// Like kUsoRelatorio, it serves both the handler's error message and the registered command, so
// the two cannot drift apart.
const QString kUsoAlerta = u"[--ligado sim|nao] [--minutos N] [--indice X] [--votos M] "
                           "[--comando CMD|--sem-comando] [--limite-comando SEGUNDOS]"_s;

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

// The weekday and hour tables, as the command always printed them.
void imprimirRelatoriosSemana(const PeriodoRelatorio &periodo, const RelatoriosSatisfacao &relatorios)
{
    const RelatorioDia &dia = relatorios.dia;
    saida() << u"Período: "_s << periodo.de.toString(u"dd/MM/yyyy"_s) << u" a "_s
            << periodo.ate.toString(u"dd/MM/yyyy"_s) << Qt::endl
            << Qt::endl;
    imprimirTabela(dia, u"Dia"_s);
    saida() << Qt::endl;
    imprimirTabela(relatorios.hora, u"Horário"_s);
    saida() << Qt::endl << u"Total"_s;
    // The totals come from the day report alone and have to follow the level order of the headings
    // above, since only the number of each pair is printed.
    for (const auto &par : dia.getTotais())
        saida() << QLatin1Char('\t') << par.second;
    saida() << Qt::endl << u"Total de votos: "_s << dia.getTotal() << Qt::endl;
}

// toInt gives 0 for text it cannot read, so the flag is what tells "0" from "abc". Empty,
// non-numeric and overflowing text all give nullopt.
std::optional<int> inteiro(const QString &texto)
{
    bool ok = false;
    const int valor = texto.toInt(&ok);
    return ok ? std::optional<int>(valor) : std::nullopt;
}

int relatorio(const QStringList &argumentos)
{
    const QString uso = u"Uso: Lumivox relatorio "_s + kUsoRelatorio;
    // The default runs from three days ago to today: on the 10th, from the 7th to the 10th. Each
    // end is replaced on its own, so an --ate earlier than the default start also needs --de, or
    // the order check below refuses it.
    QDate fim = QDate::currentDate();
    QDate inicio = fim.addDays(-3);
    QString pastaXlsx;
    std::optional<Agrupamento> por;
    enum class Formato { Texto, Json, Csv } formato = Formato::Texto;
    // Empty means that the option was not given and the stored setting applies; an explicit 0 is
    // kept as 0.
    std::optional<int> minimo;
    bool central = false;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString &opcao = argumentos[i];
        if (opcao == QLatin1String("--central")) {
            central = true;
            continue;
        }
        // A second format option is refused even when it repeats the first, because the format has
        // then already left Texto.
        if (opcao == QLatin1String("--json") || opcao == QLatin1String("--csv")) {
            if (formato != Formato::Texto) {
                erro() << uso << Qt::endl;
                return 1;
            }
            formato = opcao == QLatin1String("--json") ? Formato::Json : Formato::Csv;
            continue;
        }
        // Every option from here on takes a value, so a missing or empty one is refused before the
        // name is even examined. An unknown option in last place ends here too.
        if (i + 1 >= argumentos.size() || argumentos[i + 1].isEmpty()) {
            erro() << uso << Qt::endl;
            return 1;
        }
        const QString valor = argumentos[++i];
        if (opcao == QLatin1String("--xlsx")) {
            pastaXlsx = PastaPrograma::caminhoDoUsuario(valor);
        } else if (opcao == QLatin1String("--por")) {
            por = Agrupamentos::deNome(valor);
            if (!por) {
                erro() << uso << Qt::endl;
                return 1;
            }
        } else if (opcao == QLatin1String("--minimo-votos")) {
            minimo = inteiro(valor);
            if (!minimo || *minimo < 0) {
                erro() << uso << Qt::endl;
                return 1;
            }
        } else if (opcao == QLatin1String("--de") || opcao == QLatin1String("--ate")) {
            // The format must match and the day must exist: 31 February is refused like any
            // unreadable text.
            const QDate data = QDate::fromString(valor, u"dd/MM/yyyy"_s);
            if (!data.isValid()) {
                erro() << uso << Qt::endl;
                return 1;
            }
            (opcao == QLatin1String("--de") ? inicio : fim) = data;
        } else {
            erro() << uso << Qt::endl;
            return 1;
        }
    }
    // The head office's first question: which shop.
    if (central && !por)
        por = Agrupamento::Loja;
    // The head office route fills only the grouped reports, while the spreadsheet also takes the
    // day and hour tables.
    if (central && !pastaXlsx.isEmpty()) {
        erro() << u"--xlsx não se aplica a --central."_s << Qt::endl << uso << Qt::endl;
        return 1;
    }
    // The weekday and hour tables exist only as text. This comes after the default grouping of
    // --central, so "--central --json" passes without --por.
    if (formato != Formato::Texto && !por) {
        erro() << u"--json e --csv pedem --por."_s << Qt::endl << uso << Qt::endl;
        return 1;
    }
    // Equal dates pass and give a report of a single day.
    if (inicio > fim) {
        erro() << u"A data inicial é posterior à final."_s << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    const PeriodoRelatorio periodo{inicio, fim};
    try {
        OpcoesAgrupados opcoes;
        // A minimum given on the command line applies to this run only; the stored one is not
        // changed.
        opcoes.minimoVotos = minimo.value_or(AjustesSatisfacao::minimoVotos());
        opcoes.arquivoProdutos = arquivoProdutosDaPastaDados();
        // Only what is printed is counted; the spreadsheet takes every sheet.
        opcoes.agrupamentos.clear();
        if (por)
            opcoes.agrupamentos << *por;
        // The spreadsheet's groupings are added to the one asked for without repeating it: with
        // --por loja, Loja stays first and is not counted twice.
        if (!pastaXlsx.isEmpty()) {
            for (Agrupamento a : ExportacaoRelatorio::agrupamentosDaPlanilha()) {
                if (!opcoes.agrupamentos.contains(a))
                    opcoes.agrupamentos << a;
            }
        }
        RelatoriosSatisfacao relatorios;
        if (central) {
            const ConfiguracaoCentral configuracao = ConfiguracaoCentral::ler();
            if (!configuracao.configurada()) {
                erro() << u"A central não está configurada. Use \"Lumivox central configurar\"."_s
                       << Qt::endl;
                return 1;
            }
            ConexaoCentral conexao(configuracao.conexao, u"Lumivox relatorio"_s);
            // Without a cancel flag the count always ends with a result.
            relatorios.agrupados =
                *contarAgrupadoCentral(conexao, periodo, opcoes.agrupamentos, opcoes.minimoVotos);
            // Product names are put in after the count, from the products file of the local data
            // folder, even though the votes were counted at the head office.
            for (RelatorioAgrupado &r : relatorios.agrupados)
                aplicarNomesProdutos(r, opcoes.arquivoProdutos);
        } else if (pastaXlsx.isEmpty() && por) {
            // Without a spreadsheet and with a grouping, the weekday and hour tables would not be
            // used, so only the grouped count runs.
            ConexaoLeitura conexao;
            // Without a cancel flag the count always ends with a result.
            relatorios.agrupados = *contarAgrupado(conexao, periodo, opcoes.agrupamentos, opcoes.minimoVotos);
            for (RelatorioAgrupado &r : relatorios.agrupados)
                aplicarNomesProdutos(r, opcoes.arquivoProdutos);
        } else {
            // Reached without --por, for the week tables, or with --xlsx, which needs those tables
            // as well as the groupings. The products file travels inside the options here, so no
            // names are applied afterwards.
            relatorios = *calcularRelatoriosCompletos(periodo.inicio(), periodo.fim(), opcoes);
        }
        if (por) {
            // The dereference relies on the chosen grouping having been put into the options
            // above, whichever route did the counting.
            const RelatorioAgrupado &r = *relatorios.agrupado(*por);
            switch (formato) {
            case Formato::Texto:
                saida() << EscritaRelatorioAgrupado::texto(r) << Qt::flush;
                break;
            case Formato::Json:
                // The JSON writer returns UTF-8 bytes, which are decoded first because the output
                // stream takes text.
                saida() << QString::fromUtf8(EscritaRelatorioAgrupado::json(r)) << Qt::flush;
                break;
            case Formato::Csv:
                saida() << EscritaRelatorioAgrupado::csv(r) << Qt::flush;
                break;
            }
        } else {
            imprimirRelatoriosSemana(periodo, relatorios);
        }
        // The report is already printed at this point, so a failed export still leaves it on
        // screen although the command returns 1. With JSON or CSV the notice goes to erro(), which
        // keeps redirected output parseable.
        if (!pastaXlsx.isEmpty()) {
            const QString planilha =
                exportarRelatorios(pastaXlsx, relatorios.dia, relatorios.hora, relatorios.agrupados);
            (formato == Formato::Texto ? saida() : erro()) << u"Planilha gerada: "_s << planilha << Qt::endl;
        }
    } catch (const FalhaExportarRelatorio &falha) {
        // Handlers are tried in order, so this one stays ahead of the general one to keep the
        // export's own notice in front of the detail.
        erro() << falha.aviso() << u" ("_s << falha.texto() << QLatin1Char(')') << Qt::endl;
        return 1;
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    return 0;
}

// Prints the rule it is given, with a placeholder for an empty command so that the line does not
// look cut off.
void imprimirRegra(const RegraAlerta &r)
{
    saida() << u"Alerta de satisfação: "_s << (r.ligado ? u"ligado"_s : u"desligado"_s) << Qt::endl
            << u"Janela: %1 minutos"_s.arg(r.minutos) << Qt::endl
            << u"Dispara com índice abaixo de: "_s << TextosSatisfacao::indice(r.indiceLimite) << Qt::endl
            << u"Mínimo de votos na janela: "_s << r.minimoVotos << Qt::endl
            << u"Comando: "_s << (r.comando.isEmpty() ? u"(nenhum)"_s : r.comando) << Qt::endl
            << u"Tempo limite do comando: %1 s"_s.arg(r.limiteComandoSegundos) << Qt::endl;
}

// Starts from the stored rule, so options that are not given keep their values, and saves only
// after all of them were read. With "--minutos 30 --votos x" the second value fails and the 30 is
// not stored either. Without arguments it just prints the rule.
int alertaSatisfacao(const QStringList &argumentos)
{
    const QString uso = u"Uso: Lumivox alerta-satisfacao "_s + kUsoAlerta;
    if (!prepararComando())
        return 1;
    try {
        RegraAlerta regra = AjustesSatisfacao::regraAlerta();
        bool mudou = false;
        for (qsizetype i = 0; i < argumentos.size(); ++i) {
            const QString &opcao = argumentos[i];
            if (opcao == QLatin1String("--sem-comando")) {
                regra.comando.clear();
                mudou = true;
                continue;
            }
            // Only a missing value is refused here, not an empty one, so an empty text after
            // --comando leaves the rule without a command, as --sem-comando does.
            if (i + 1 >= argumentos.size()) {
                erro() << uso << Qt::endl;
                return 1;
            }
            const QString valor = argumentos[++i];
            bool ok = true;
            if (opcao == QLatin1String("--ligado")) {
                // The comparison is exact: "Sim" or "não" ends with the usage text instead of
                // silently counting as off.
                ok = valor == QLatin1String("sim") || valor == QLatin1String("nao");
                regra.ligado = valor == QLatin1String("sim");
            } else if (opcao == QLatin1String("--minutos")) {
                regra.minutos = valor.toInt(&ok);
            } else if (opcao == QLatin1String("--indice")) {
                QString numero = valor;
                // Accepts the typographic minus and the decimal comma: "−0,5" becomes "-0.5" and
                // is read as -0.5. replace() changes the string in place, hence the copy of the
                // constant value.
                regra.indiceLimite = numero.replace(QChar(0x2212), u'-').replace(u',', u'.').toDouble(&ok);
            } else if (opcao == QLatin1String("--votos")) {
                regra.minimoVotos = valor.toInt(&ok);
            } else if (opcao == QLatin1String("--comando")) {
                regra.comando = valor;
            } else if (opcao == QLatin1String("--limite-comando")) {
                regra.limiteComandoSegundos = valor.toInt(&ok);
            } else {
                // An unknown option, found only after its value was consumed, shares the refusal
                // of an unreadable value.
                ok = false;
            }
            if (!ok) {
                erro() << uso << Qt::endl;
                return 1;
            }
            mudou = true;
        }
        if (mudou)
            AjustesSatisfacao::definirRegraAlerta(regra);
        // Read again from the settings instead of printing the local copy, so the user sees what
        // is in force.
        imprimirRegra(AjustesSatisfacao::regraAlerta());
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    return 0;
}

int minimoVotos(const QStringList &argumentos)
{
    const std::optional<int> valor = argumentos.size() == 1 ? inteiro(argumentos.first()) : std::nullopt;
    // An empty value stands both for no argument and for an unreadable one, so the argument count
    // is needed to tell them apart: none shows the setting, "5" sets it, and "x" or two arguments
    // give the usage text.
    if (argumentos.size() > 1 || (argumentos.size() == 1 && !valor)) {
        erro() << u"Uso: Lumivox minimo-votos-satisfacao [N]"_s << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    try {
        if (valor)
            AjustesSatisfacao::definirMinimoVotos(*valor);
        // Reads the setting back after a change, so showing and setting share this one line of
        // output.
        saida() << u"Mínimo de votos para classificar: "_s << AjustesSatisfacao::minimoVotos() << Qt::endl;
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

// Appends the three commands with their usage, help text and handler. The names must match the
// ones written in the handlers' "Uso:" messages, and the "[N]" of the last command is repeated
// there as well.
void registrarComandosSatisfacao(QList<Comando> &comandos)
{
    comandos << Comando{u"relatorio"_s, kUsoRelatorio,
                        u"relatório de satisfação por dia da semana e por hora; com --por, por produto, "
                        "terminal, loja ou dia, do pior para o melhor, com a tendência; com --central, de "
                        "todas as lojas da rede, contado na central (padrão --por loja)"_s,
                        relatorio}
             << Comando{u"alerta-satisfacao"_s, kUsoAlerta,
                        u"mostra ou define o alerta de satisfação (índice dos últimos minutos abaixo do "
                        "limite) e o comando executado quando ele dispara"_s,
                        alertaSatisfacao}
             << Comando{u"minimo-votos-satisfacao"_s, u"[N]"_s,
                        u"mostra ou define quantos votos um produto ou terminal precisa para ser "
                        "classificado"_s,
                        minimoVotos};
}
