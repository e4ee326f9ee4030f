/*
 * Sets up, checks and feeds the chain's central PostgreSQL database, and lists the terminals
 * stored there. The function central() dispatches on the first word; each action that connects
 * first takes its settings from configuracaoPronta and then opens its own ConexaoCentral or hands
 * a request to executarEnvio. Exceptions from the sub-commands are turned into a message and code
 * 1 in that dispatcher. The terminal listing is called from outside and has no such catch, so
 * preparation and exceptions are its caller's concern.
 */
#include "cli/Comandos.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "base/Excecao.h"
#include "central/ConexaoCentral.h"
#include "central/ConfiguracaoCentral.h"
#include "central/alimentacaoCentral.h"
#include "central/consultasCentral.h"
#include "central/esquemaCentral.h"
#include "db/ConexaoLeitura.h"
#include "logs/loggers.h"
#include "terminais/estadoTerminal.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString kUso =
    u"Uso: Lumivox central configurar \"CONEXAO\" --loja CODIGO [--nome NOME] [--intervalo MINUTOS] | "
    u"central remover | central testar | central preparar | central enviar"_s;

// Brazilian digit grouping whatever the system's locale: 12345 becomes "12.345". The locale is
// built once, on the first call.
QString numero(qint64 n)
{
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil.toString(n);
}

// Local time. Zero would print as a date around 1970, so callers test for a missing moment first.
QString momento(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(u"dd/MM/yyyy HH:mm"_s);
}

// The settings a command needs to reach the central; prints why when they are missing.
std::optional<ConfiguracaoCentral> configuracaoPronta()
{
    const ConfiguracaoCentral c = ConfiguracaoCentral::ler();
    if (!c.configurada()) {
        erro() << u"A central não está configurada. Use \"Lumivox central configurar\"."_s << Qt::endl;
        return std::nullopt;
    }
    return c;
}

// Parses the options, fills in the interval and stores the settings. It does not try the
// connection; "central testar" does that.
int configurar(const QStringList &args)
{
    ConfiguracaoCentral c;
    bool temConexao = false;
    bool temIntervalo = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option standing last has no value, fails this test and, as it begins with "--", ends
        // in the usage error. When an option is repeated, the last value wins.
        if ((a == "--loja"_L1 || a == "--nome"_L1 || a == "--intervalo"_L1) && i + 1 < args.size()) {
            const QString valor = args[++i];
            if (a == "--loja"_L1) {
                // Trimmed so that a code of blanks alone is caught by the isEmpty test below.
                c.loja = valor.trimmed();
            } else if (a == "--nome"_L1) {
                c.nome = valor;
            } else {
                bool ok = false;
                // Only the number's form is checked here; the report after saving shows the
                // interval actually stored.
                c.intervaloMinutos = valor.toInt(&ok);
                if (!ok) {
                    erro() << kUso << Qt::endl;
                    return 1;
                }
                temIntervalo = true;
            }
        } else if (!a.startsWith("--"_L1) && !temConexao) {
            // The first word that is neither an option nor an option's value is the connection,
            // wherever it stands; a second one is an error.
            c.conexao = a;
            temConexao = true;
        } else {
            erro() << kUso << Qt::endl;
            return 1;
        }
    }
    if (!temConexao || c.loja.isEmpty()) {
        erro() << kUso << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    // Configuring again without --intervalo keeps the interval already stored. Of the old
    // settings, only this one is carried over here.
    if (!temIntervalo)
        c.intervaloMinutos = ConfiguracaoCentral::ler().intervaloMinutos;
    c.gravar();
    // Read back so that the message shows what was stored. The three texts go to one arg call,
    // which replaces them in a single pass: a "%3" inside a shop name stays as typed.
    const ConfiguracaoCentral gravada = ConfiguracaoCentral::ler();
    saida() << u"Central configurada: loja %1 (\"%2\"), envio a cada %3 min."_s.arg(
                   gravada.loja, gravada.nomeEfetivo(), QString::number(gravada.intervaloMinutos))
            << Qt::endl
            << u"A senha, se houver, vem do arquivo de senhas do PostgreSQL (~/.pgpass ou PGPASSFILE) ou de "
               u"um arquivo de serviço (PGSERVICEFILE)."_s
            << Qt::endl;
    return 0;
}

// Checks in order the connection, the tables and this shop's row, stopping at the first that
// fails. It writes nothing to the central itself.
int testar()
{
    const auto c = configuracaoPronta();
    if (!c)
        return 1;
    ConexaoCentral central(c->conexao, u"Lumivox loja "_s + c->loja);
    saida() << u"Conectado: PostgreSQL "_s << central.versaoServidor() << Qt::endl;
    const int versao = versaoEsquemaCentral(central);
    // Below 1 means that the tables do not exist yet, so the query on lumivox.loja further down
    // could not run.
    if (versao < 1) {
        erro() << u"A central ainda não tem as tabelas do Lumivox: execute \"Lumivox central preparar\"."_s
               << Qt::endl;
        return 1;
    }
    saida() << u"Esquema: versão %1 (este programa conhece a %2)."_s.arg(versao).arg(kVersaoEsquemaCentral)
            << Qt::endl;
    // The results are read below by position (0 instalacao, 1 ultimo_id_voto, 2 the last feed, 3
    // nome), so a change of column order must be made in both places. extract gives seconds; times
    // 1000 they become the milliseconds momento expects, for example 1700000000.5 becomes
    // 1700000000500.
    const ResultadoPg loja = central.executar(
        "SELECT instalacao, ultimo_id_voto, (extract(epoch FROM ultimo_envio) * 1000)::bigint, nome "
        "FROM lumivox.loja WHERE codigo = $1",
        ParametrosPg() << c->loja);
    const QString caminho = ConexaoLeitura::caminhoBanco();
    // A shop that never sent anything has no row yet. This is a normal state, so the answer is 0,
    // and the waiting votes are counted from id 0.
    if (loja.linhas() == 0) {
        saida() << u"Loja %1: ainda não enviou nada; %2 votos aguardando."_s.arg(
                       c->loja, numero(contarVotosPendentes(caminho, 0)))
                << Qt::endl;
        return 0;
    }
    // Compared before the cursor is used: another installation's last vote id says nothing about
    // the votes of this one.
    if (loja.texto(0, 0) != c->instalacao) {
        erro() << u"O código de loja \"%1\" já é usado na central por outra instalação do Lumivox (\"%2\"). "
                  u"Configure nesta loja um código próprio."_s.arg(c->loja, loja.texto(0, 3))
               << Qt::endl;
        return 1;
    }
    const qint64 cursor = loja.inteiro(0, 1);
    // The time is converted only when the column is not null; otherwise the text says "(nunca)".
    saida() << u"Loja %1 (\"%2\"): último envio em %3; %4 votos aguardando."_s.arg(
                   c->loja, loja.texto(0, 3), loja.nulo(0, 2) ? u"(nunca)"_s : momento(loja.inteiro(0, 2)),
                   numero(contarVotosPendentes(caminho, cursor)))
            << Qt::endl;
    return 0;
}

int preparar()
{
    const auto c = configuracaoPronta();
    if (!c)
        return 1;
    ConexaoCentral central(c->conexao, u"Lumivox loja "_s + c->loja);
    const PreparoEsquema r = prepararEsquemaCentral(central);
    // Equality is tested first, so the next branch, with antes at 0, is a real creation and the
    // last one an upgrade, such as from 1 to 2.
    if (r.antes == r.depois)
        saida() << u"O esquema da central já está na versão %1."_s.arg(r.depois) << Qt::endl;
    else if (r.antes == 0)
        saida() << u"Esquema da central criado na versão %1."_s.arg(r.depois) << Qt::endl;
    else
        saida() << u"Esquema da central atualizado da versão %1 para a %2."_s.arg(r.antes).arg(r.depois)
                << Qt::endl;
    return 0;
}

int enviar()
{
    const auto c = configuracaoPronta();
    if (!c)
        return 1;
    try {
        // The active firmware goes with the shop's row.
        ControleAtualizacaoKVN42::instancia().atualizar();
    } catch (const std::exception &falha) {
        // Only logged: votes and terminals are still sent when the catalogue cannot be loaded.
        logger().e(u"Falha ao carregar o catálogo de atualizações."_s, textoDaFalha(falha));
    }
    // Built after the catalogue is loaded, because the request carries the active firmware. A
    // failed send comes back inside the result and is handled below.
    const ResultadoEnvio r = executarEnvio(pedidoDestaLoja(*c));
    const QString enviados = u"%1 votos enviados; %2 terminais atualizados, %3 removidos"_s.arg(
        numero(r.votosEnviados), QString::number(r.terminaisEnviados), QString::number(r.terminaisRemovidos));
    if (!r.ok()) {
        erro() << r.falha->texto() << Qt::endl;
        // A send can fail part of the way; votes that did arrive are reported so that the failure
        // is not read as nothing sent.
        if (r.votosEnviados > 0)
            erro() << u"Antes da falha: "_s << enviados << u'.' << Qt::endl;
        // A negative count means that the number waiting is not known, so nothing is printed about
        // it.
        if (r.pendentes >= 0)
            erro() << numero(r.pendentes) << u" votos aguardando."_s << Qt::endl;
        return 1;
    }
    logger().i(u"Central: "_s + enviados + u'.');
    saida() << enviados << u". Central em dia."_s << Qt::endl;
    return 0;
}

int central(const QStringList &argumentos)
{
    // value(0) gives an empty text when there are no arguments, which matches no action and leads
    // to the usage error.
    const QString acao = argumentos.value(0);
    const bool semArgumentos = argumentos.size() == 1;
    // Handled apart because it alone takes further words, and because it calls prepararComando
    // itself once they have been parsed.
    if (acao == "configurar"_L1) {
        try {
            return configurar(argumentos.mid(1));
        } catch (const std::exception &falha) {
            erro() << textoDaFalha(falha) << Qt::endl;
            return 1;
        }
    }
    // Stays null for "remover" too. After the check below, null can mean only that action.
    int (*executar)() = nullptr;
    if (acao == "testar"_L1)
        executar = testar;
    else if (acao == "preparar"_L1)
        executar = preparar;
    else if (acao == "enviar"_L1)
        executar = enviar;
    // Extra words are refused before anything is touched, so "remover" followed by another word
    // removes nothing.
    if ((!executar && acao != "remover"_L1) || !semArgumentos) {
        erro() << kUso << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    try {
        if (!executar) {
            ConfiguracaoCentral::remover();
            saida() << u"Configuração da central removida; os votos continuam na loja."_s << Qt::endl;
            return 0;
        }
        return executar();
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
}

} // namespace

// Prints the terminals of all shops, as a JSON array or as aligned columns with a summary. Both
// forms judge each terminal by the same functions, so their states agree.
int listarTerminaisCentral(bool json)
{
    const auto c = configuracaoPronta();
    if (!c)
        return 1;
    ConexaoCentral central(c->conexao, u"Lumivox loja "_s + c->loja);
    const QList<TerminalCentral> lista = terminaisCentral(central);
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    // A terminal's state is judged at its shop's last feed, the moment its times were read.
    const auto estadoDe = [agora](const TerminalCentral &t) {
        // With a last contact at 10:00, a feed at 10:02 and the command run at 15:00, the contact
        // is judged 2 minutes old, not 5 hours. Without a feed time, the present moment is used.
        return estadoConexao(t.registro.ultimoContato, t.informadoEm > 0 ? t.informadoEm : agora);
    };
    // Comes before the empty check, so a script gets a valid empty array rather than a sentence.
    if (json) {
        QJsonArray saidaJson;
        for (const TerminalCentral &tc : lista) {
            const TerminalRegistrado &t = tc.registro;
            saidaJson.append(QJsonObject{
                {u"loja"_s, tc.loja},
                {u"lojaNome"_s, tc.nomeLoja},
                {u"informadoEm"_s, momentoJson(tc.informadoEm)},
                {u"nome"_s, t.nome},
                {u"lojaTerminal"_s, t.loja},
                {u"mac"_s, textoOuNulo(t.mac)},
                {u"ip"_s, t.ip},
                {u"versaoFirmware"_s, textoOuNulo(t.versaoFirmware)},
                {u"estado"_s, textoEstadoConexao(estadoDe(tc))},
                {u"vistoEm"_s, momentoJson(t.ultimoContato)},
                {u"dados"_s, estadoDados(t, tc.pacotesLoja).texto()},
                {u"firmware"_s,
                 textoOuNulo(textoEstadoFirmware(estadoFirmware(t.versaoFirmware, tc.firmwareAtivo)))},
                {u"ultimoVoto"_s, t.ultimoVoto > 0 ? QJsonValue(t.ultimoVoto) : QJsonValue(QJsonValue::Null)},
                {u"ultimoVotoEm"_s, momentoJson(t.ultimoVotoEm)},
            });
        }
        // The indented form already ends with a line break, so only a flush is needed.
        saida() << QString::fromUtf8(QJsonDocument(saidaJson).toJson(QJsonDocument::Indented));
        saida().flush();
        return 0;
    }
    // Must stay ahead of the table: linhas.first() below needs at least one row.
    if (lista.isEmpty()) {
        saida() << u"Nenhum terminal na central."_s << Qt::endl;
        return 0;
    }
    QList<QStringList> linhas;
    ResumoTerminais resumo;
    // A set, so a shop with several terminals counts once in the summary.
    QSet<QString> lojas;
    for (const TerminalCentral &tc : lista) {
        const TerminalRegistrado &t = tc.registro;
        const EstadoConexao estado = estadoDe(tc);
        const EstadoDados dados = estadoDados(t, tc.pacotesLoja);
        resumo.contar(estado, dados);
        lojas.insert(tc.loja);
        QString firmware = t.versaoFirmware.isEmpty() ? u"firmware ?"_s : u"firmware "_s + t.versaoFirmware;
        const QString julgamento = textoEstadoFirmware(estadoFirmware(t.versaoFirmware, tc.firmwareAtivo));
        // The judgement is added only when there is one, which avoids an empty pair of brackets.
        if (!julgamento.isEmpty())
            firmware += u" ("_s + julgamento + u')';
        // The state refers to the last feed, but the "seen" time is measured from now, so a
        // connected terminal may show an old contact; the last column tells how old the shop's
        // information is. Every row must have the same number of cells, because the widths are
        // sized from the first.
        linhas << QStringList{tc.loja,
                              t.nome.isEmpty() ? u"(sem nome)"_s : t.nome,
                              t.mac.isEmpty() ? u"(sem MAC)"_s : t.mac,
                              t.ip,
                              firmware,
                              textoEstadoConexao(estado),
                              textoVistoHa(t.ultimoContato, agora),
                              dados.texto(),
                              u"informado "_s + textoVistoHa(tc.informadoEm, agora)};
    }
    QList<qsizetype> larguras(linhas.first().size(), 0);
    // The widest cell sets each column: with cells of 4 and 9 characters the width is 9, and the
    // next column starts 11 characters further on.
    for (const QStringList &l : std::as_const(linhas))
        for (qsizetype i = 0; i < l.size(); ++i)
            larguras[i] = qMax(larguras[i], l[i].size());
    for (const QStringList &l : std::as_const(linhas)) {
        QString texto;
        // The last cell is not padded, so lines have no trailing blanks.
        for (qsizetype i = 0; i < l.size(); ++i)
            texto += i + 1 < l.size() ? l[i].leftJustified(larguras[i] + 2) : l[i];
        saida() << texto << Qt::endl;
    }
    saida() << resumo.texto() << u" em "_s << lojas.size() << (lojas.size() == 1 ? u" loja"_s : u" lojas"_s)
            << Qt::endl;
    return 0;
}

void registrarComandosCentral(QList<Comando> &comandos)
{
    // This usage text is written separately from kUso, so a new action or option has to be added
    // to both.
    comandos << Comando{
        u"central"_s,
        u"configurar \"CONEXAO\" --loja CODIGO [--nome NOME] [--intervalo MINUTOS] | remover | "
        u"testar | preparar | enviar"_s,
        u"envio dos votos e terminais desta loja ao PostgreSQL central da rede: CONEXAO é uma "
        u"string de conexão do libpq sem senha (a senha vem de ~/.pgpass, PGPASSFILE ou "
        u"PGSERVICEFILE); \"testar\" verifica a conexão e o atraso, \"preparar\" cria ou atualiza "
        u"as tabelas, \"enviar\" envia agora (código 0 quando a central fica em dia)"_s,
        central};
}
