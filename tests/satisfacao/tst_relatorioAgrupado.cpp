// Satisfaction per product, terminal, shop and day with the previous period's trend: one week of
// votes with the figures worked out by hand, the writers of the result, and the product names.
#include "AmbienteTeste.h"

#include "db/ConexaoLeitura.h"
#include "db/DbCore.h"
#include "db/SatisfacaoEvento.h"
#include "db/iniciarTabelas.h"
#include "satisfacao/RelatoriosSatisfacao.h"
#include "satisfacao/contarAgrupado.h"
#include "satisfacao/escritaRelatorioAgrupado.h"
#include "satisfacao/nomesProdutos.h"
#include "satisfacao/textosSatisfacao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks the grouped satisfaction report against one hand-made set of votes. The votes are
// inserted once, before the tests, and the tests that count them do so again through contar, so
// the expected figures all rest on the same rows and their insertion order. The grouping test
// turns each result into compact lines and compares its totals with the weekday report over the
// same dates. Further tests pass a counted report to the text, JSON and CSV writers or add product
// names to it. The index, trend wording and spreadsheet escaping are tried on values built in
// memory.
Q_DECLARE_METATYPE(Agrupamento)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// The rows written by nomesDoArquivoDeProdutos spell these two codes out again, so a change here
// has to be made there too.
const QString P1 = u"7891000100103"_s;
const QString P2 = u"7891000100110"_s;
// 6 to 12 May 2024; the previous period is 29 April to 5 May.
const PeriodoRelatorio kSemana{QDate(2024, 5, 6), QDate(2024, 5, 12)};

// A row for satisfacaoEvento before insertion. The hour is not kept here because initTestCase
// stores 10 for all of them.
struct Voto
{
    // Kept as text, not as a date, so that rows can hold a date without a time or trailing
    // characters, which a QDateTime could not carry into the table.
    QString data;
    QVariant codigo; // null: no product code
    int nota;
    QString terminal;
};

// Ids follow the order, from 1.
const QList<Voto> &votosDaSemana()
{
    // Votes 1 to 10 fall in kSemana: five good (5 or 4), three bad (2 or 1) and two 3s, so the
    // index is (5 - 3) / 10 = +20. Votes 14 to 16 make up the previous period: two good and one
    // bad, (2 - 1) / 3 = +33.3. Adding or regrading a counted row changes the totals expected in
    // several tests.
    static const QList<Voto> votos{
        {u"2024-05-06 10:00:00"_s, P1, 1, u"T1"_s},
        {u"2024-05-06 11:00:00"_s, P1, 1, u"T1"_s},
        {u"2024-05-07 10:00:00"_s, P1, 2, u"T1"_s},
        {u"2024-05-07 12:00:00"_s, P1, 5, u"T2"_s}, // id 4: its terminal said "Loja Sul"
        {u"2024-05-08 09:00:00"_s, P2, 5, u"T2"_s},
        {u"2024-05-08 09:30:00"_s, P2, 5, u"T2"_s},
        {u"2024-05-08 10:00:00"_s, P2, 4, u"T2"_s},
        {u"2024-05-12 18:00:00"_s, P2, 3, u"T9"_s}, // a terminal the register does not know
        {u"2024-05-12 19:00:00"_s, QVariant(), 4, u"T9"_s},
        {u"2024-05-12 20:00:00 extra"_s, QVariant(), 3, u"T1"_s},
        {u"2024-05-09 10:00:00"_s, P1, 0, u"T1"_s}, // grades outside 1 to 5: left out
        {u"2024-05-09 10:00:00"_s, P1, 6, u"T1"_s},
        {u"2024-05-13 00:00:00"_s, P1, 1, u"T1"_s}, // after the period
        {u"2024-04-29 10:00:00"_s, P1, 5, u"T1"_s}, // previous period
        {u"2024-04-30 10:00:00"_s, P1, 4, u"T1"_s},
        {u"2024-05-05 23:59:59"_s, P2, 1, u"T2"_s},
        {u"2024-04-28 23:59:59"_s, P2, 1, u"T2"_s}, // before the previous period
        // Sorts between the previous period's end and the period's start: neither weekday
        // report counts it, so neither period does.
        {u"2024-05-06"_s, P2, 1, u"T2"_s},
    };
    return votos;
}

// Rounds to one decimal, halves away from zero, and drops a trailing ".0": 33.333 becomes "33.3"
// and 20 stays "20". A missing value becomes "-", which keeps "no votes" apart from an index of 0.
QString numero(std::optional<double> v)
{
    return v ? QString::number(std::round(*v * 10) / 10) : u"-"_s;
}

// One group as a line: label, position, votes, counts 5 to 1, index, previous index, difference.
QString linha(const RelatorioAgrupado &r, qsizetype i)
{
    const GrupoSatisfacao &g = r.grupos.at(i);
    // Empty for a group without a place in the ranking; the line then shows "-" in place of "#n".
    const auto pos = r.posicao(i);
    QStringList notas;
    for (int n = 5; n >= 1; --n)
        notas << QString::number(g.atual.nota(n));
    // Each arg call fills the lowest-numbered markers still left, so the calls must stay in this
    // order: label and position take %1 and %2, the vote count %3, and the last four strings %4 to
    // %7.
    return u"%1 %2 %3 [%4] %5 a:%6 d:%7"_s.arg(g.rotulo, pos ? u"#"_s + QString::number(*pos) : u"-"_s)
        .arg(g.atual.votos())
        .arg(notas.join(u' '), numero(g.atual.indice()), numero(g.anterior.indice()), numero(g.diferenca()));
}

// Keeps the order of r.grupos, so comparing the list also checks how the groups were sorted.
QStringList linhas(const RelatorioAgrupado &r)
{
    QStringList l;
    for (qsizetype i = 0; i < r.grupos.size(); ++i)
        l << linha(r, i);
    return l;
}

} // namespace

// Relies on the rows added by initTestCase. No test writes to the tables afterwards, so the tests
// do not depend on one another's order.
class TstRelatorioAgrupado : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

    // Asks for a single grouping, so first() is the whole answer. No cancel flag is passed, and
    // the report is returned by value because the list it comes from is a temporary that ends with
    // the statement.
    RelatorioAgrupado contar(Agrupamento agrupamento, const PeriodoRelatorio &periodo = kSemana,
                             int minimo = 3)
    {
        ConexaoLeitura conexao;
        return contarAgrupado(conexao, periodo, {agrupamento}, minimo)->first();
    }

private slots:
    // Qt Test calls this once before the other slots. The environment stays in m_amb for the whole
    // run because later tests still ask it for file paths.
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        DbCore::instance().transaction([](Transacao &t) {
            for (const Voto &v : votosDaSemana())
                t.execute(u"INSERT INTO satisfacaoEvento(codigoBarra, notaAvaliada, dataEmitida, horaCheia,"
                          " terminalEmitida) VALUES (?, ?, ?, 10, ?)"_s,
                          {v.codigo, v.nota, v.data, v.terminal});
            // Ties a shop to the fourth vote inserted above, so the votes must go in first and in
            // list order. This recorded shop wins over the register: vote 4 came from T2 but
            // counts for Loja Sul, which leaves Loja Norte with three votes instead of four.
            t.execute(u"INSERT INTO votoOrigem(idVoto, loja, mac, nome) VALUES (4, 'Loja Sul', '', 'T2')"_s);
            // Two register records named T2: the one seen last gives the shop.
            t.execute(
                u"INSERT INTO terminal(chave, nome, loja, ultimoContato) VALUES"
                " ('A', 'T1', 'Loja Centro', 10), ('B', 'T2', 'Loja Velha', 5), ('C', 'T2', 'Loja Norte', 20)"_s);
        });
    }

    // Each expected line has the format made by linha. For P1 the grades 1, 1, 2 and 5 give (1 -
    // 3) / 4 = -50; its earlier 5 and 4 give +100, hence a difference of -150.
    void figurasPorGrupo_data()
    {
        // QTest carries column values as QVariant, so the enum needs the metatype declaration at
        // the top of the file.
        QTest::addColumn<Agrupamento>("agrupamento");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("produto") << Agrupamento::Produto
                                 << QStringList{P1 + u" #1 4 [1 0 0 1 2] -50 a:100 d:-150"_s,
                                                P2 + u" #2 4 [2 1 1 0 0] 75 a:-100 d:175"_s,
                                                u"sem código - 2 [0 1 1 0 0] 50 a:- d:-"_s};
        // T9 has votes but no register entry, and still forms a group under its own name. Its two
        // votes are below the minimum of three, so it comes after the ranked groups and has no
        // position.
        QTest::newRow("terminal") << Agrupamento::Terminal
                                  << QStringList{u"T1 #1 4 [0 0 1 1 2] -75 a:100 d:-175"_s,
                                                 u"T2 #2 4 [3 1 0 0 0] 100 a:-100 d:200"_s,
                                                 u"T9 - 2 [0 1 1 0 0] 50 a:- d:-"_s};
        // T1 leads to Loja Centro and T2 to Loja Norte, whose register record has the later
        // contact (20 against 5). T9 has no record and falls under "loja desconhecida".
        QTest::newRow("loja") << Agrupamento::Loja
                              << QStringList{u"Loja Centro #1 4 [0 0 1 1 2] -75 a:100 d:-175"_s,
                                             u"Loja Norte #2 3 [2 1 0 0 0] 100 a:-100 d:200"_s,
                                             u"loja desconhecida - 2 [0 1 1 0 0] 50 a:- d:-"_s,
                                             u"Loja Sul - 1 [1 0 0 0 0] 100 a:- d:-"_s};
        // Days stay in calendar order and carry no position, even 08/05 with its three votes. Each
        // is compared with the day one period length earlier: 06/05 with 29/04, 07/05 with 30/04
        // and 12/05 with 05/05. Days without votes still get a row.
        QTest::newRow("dia") << Agrupamento::Dia
                             << QStringList{u"06/05/2024 - 2 [0 0 0 0 2] -100 a:100 d:-200"_s,
                                            u"07/05/2024 - 2 [1 0 0 1 0] 0 a:100 d:-100"_s,
                                            u"08/05/2024 - 3 [2 1 0 0 0] 100 a:- d:-"_s,
                                            u"09/05/2024 - 0 [0 0 0 0 0] - a:- d:-"_s,
                                            u"10/05/2024 - 0 [0 0 0 0 0] - a:- d:-"_s,
                                            u"11/05/2024 - 0 [0 0 0 0 0] - a:- d:-"_s,
                                            u"12/05/2024 - 3 [0 1 2 0 0] 33.3 a:-100 d:133.3"_s};
    }

    void figurasPorGrupo()
    {
        QFETCH(Agrupamento, agrupamento);
        QFETCH(QStringList, esperado);
        const RelatorioAgrupado r = contar(agrupamento);
        QCOMPARE(linhas(r), esperado);
        // Every grouping counts the same votes: those the weekday report counts.
        QCOMPARE(r.total.votos(), 10);
        // Five good votes less three bad ones over ten votes. This has to come out the same for
        // all four groupings.
        QCOMPARE(numero(r.total.indice()), u"20"_s);
        QCOMPARE(r.totalAnterior.votos(), 3);
        QCOMPARE(r.periodoAnterior, (PeriodoRelatorio{QDate(2024, 4, 29), QDate(2024, 5, 5)}));
        // The weekday report reaches its count by another call, so a difference in how the two
        // treat bounds or odd dates shows up here, for example with the vote dated just
        // "2024-05-06".
        const auto semana = calcularRelatoriosSatisfacao(kSemana.inicio(), kSemana.fim());
        QCOMPARE(semana->dia.getTotal(), int(r.total.votos()));
        const PeriodoRelatorio antes = kSemana.anterior();
        QCOMPARE(calcularRelatoriosSatisfacao(antes.inicio(), antes.fim())->dia.getTotal(),
                 int(r.totalAnterior.votos()));
    }

    void periodoSemVotos()
    {
        // Three days far from the inserted votes, so the period before it is empty as well and
        // there is no total difference to give.
        const PeriodoRelatorio vazio{QDate(2030, 1, 1), QDate(2030, 1, 3)};
        const RelatorioAgrupado produtos = contar(Agrupamento::Produto, vazio);
        QVERIFY(produtos.grupos.isEmpty());
        QCOMPARE(produtos.total.votos(), 0);
        QVERIFY(!produtos.diferencaTotal());
        QVERIFY(EscritaRelatorioAgrupado::texto(produtos).contains(u"Nenhum voto no período."_s));
        // Days keep their rows, so a daily line shows the gap.
        QCOMPARE(contar(Agrupamento::Dia, vazio).grupos.size(), 3);
    }

    // The index is the share of 4s and 5s minus the share of 1s and 2s, times 100; a 3 counts just
    // in the divisor. For 4, 4, 1 that is (2 - 1) / 3 = 33.3. With no votes, index and mean are
    // both absent instead of 0.
    void indiceDefinidoUmaVez_data()
    {
        QTest::addColumn<QList<int>>("notas");
        QTest::addColumn<QString>("indice");
        QTest::addColumn<QString>("media");
        QTest::newRow("sem votos") << QList<int>{} << u"-"_s << u"-"_s;
        QTest::newRow("só notas 3") << QList<int>{3, 3, 3} << u"0"_s << u"3"_s;
        QTest::newRow("todas 4 e 5") << QList<int>{4, 5} << u"100"_s << u"4.5"_s;
        // The mean is 5 / 3 = 1.67, shown by numero as 1.7.
        QTest::newRow("todas 1 e 2") << QList<int>{1, 2, 2} << u"-100"_s << u"1.7"_s;
        QTest::newRow("uma de cada") << QList<int>{1, 2, 3, 4, 5} << u"0"_s << u"3"_s;
        QTest::newRow("dois bons, um ruim") << QList<int>{4, 4, 1} << u"33.3"_s << u"3"_s;
    }

    void indiceDefinidoUmaVez()
    {
        QFETCH(QList<int>, notas);
        QFETCH(QString, indice);
        QFETCH(QString, media);
        ContagemNotas c;
        for (int n : notas)
            c.adicionar(n);
        QCOMPARE(numero(c.indice()), indice);
        QCOMPARE(numero(c.media()), media);
    }

    // The wording rounds to whole points before it chooses a form: 0.6 becomes "+1 ponto" in the
    // singular, and -0.4 becomes "sem variação". One day reads "ao dia anterior", more days give
    // their number.
    void palavrasDaTendencia_data()
    {
        QTest::addColumn<std::optional<double>>("diferenca");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QString>("texto");
        QTest::newRow("queda") << std::optional<double>(-12.4) << 7
                               << u"\u221212 pontos em relação aos 7 dias anteriores"_s;
        QTest::newRow("um ponto") << std::optional<double>(0.6) << 1
                                  << u"+1 ponto em relação ao dia anterior"_s;
        QTest::newRow("arredonda a zero")
            << std::optional<double>(-0.4) << 7 << u"sem variação em relação aos 7 dias anteriores"_s;
        QTest::newRow("sem comparação")
            << std::optional<double>() << 30 << u"sem votos para comparar nos 30 dias anteriores"_s;
    }

    void palavrasDaTendencia()
    {
        QFETCH(std::optional<double>, diferenca);
        QFETCH(int, dias);
        QFETCH(QString, texto);
        QCOMPARE(TextosSatisfacao::tendencia(diferenca, dias), texto);
    }

    void diferencaMostradaBateComOsIndices()
    {
        // +21.4 now and +20.8 before both show as +21: the trend beside them says no change,
        // not the exact difference rounded to "+1"; the data outputs keep the exact 0.6.
        ContagemNotas agora; // 5 fives, 7 threes, 2 ones: (5 - 2) / 14
        // The second argument is how many votes of that grade to add. Here 3 / 14 gives 21.43, and
        // below 5 / 24 gives 20.83.
        agora.adicionar(5, 5);
        agora.adicionar(3, 7);
        agora.adicionar(1, 2);
        ContagemNotas antes; // 9 fours, 11 threes, 4 twos: (9 - 4) / 24
        antes.adicionar(4, 9);
        antes.adicionar(3, 11);
        antes.adicionar(2, 4);
        QCOMPARE(TextosSatisfacao::indice(agora.indice()), u"+21"_s);
        QCOMPARE(TextosSatisfacao::indice(antes.indice()), u"+21"_s);
        // Subtracts the rounded indices, 21 - 21 = 0, while g.diferenca() below works on the exact
        // ones: 21.43 - 20.83 = 0.6.
        QCOMPARE(TextosSatisfacao::diferencaExibida(agora, antes), std::optional<double>(0));
        GrupoSatisfacao g;
        g.atual = agora;
        g.anterior = antes;
        QCOMPARE(numero(g.diferenca()), u"0.6"_s);
    }

    // Names are matched to groups by product code, so the report has to be counted before
    // aplicarNomesProdutos runs on it.
    void nomesDoArquivoDeProdutos()
    {
        const QString arquivo = m_amb->caminho(u"csv/produto.csv"_s);
        // The rows cover extra columns after the name, a line with no separator, an empty code,
        // spaces around code and name, a repeated code and an empty name.
        escreverArquivo(arquivo, "7891000100103;Molho de Tomate;4,99;UN\n"
                                 "uma linha sem separador\n"
                                 ";sem código\n"
                                 "7891000100110 ; Leite Integral 1L \r\n"
                                 "7891000100110;Outro nome\r"
                                 "7891000100127;\n");
        RelatorioAgrupado r = contar(Agrupamento::Produto);
        aplicarNomesProdutos(r, arquivo);
        QCOMPARE(r.grupos.at(0).nome, std::optional<QString>(u"Molho de Tomate"_s));
        // The surrounding spaces are gone, and the first name stays although a later row repeats
        // the code.
        QCOMPARE(r.grupos.at(1).nome, std::optional<QString>(u"Leite Integral 1L"_s));
        // The row with an empty code must not give its name to the group of votes that have no
        // code.
        QCOMPARE(r.grupos.at(2).nome, std::nullopt); // "sem código"
        // A file that does not read as code;name, or none at all, gives codes only.
        escreverArquivo(arquivo, "\x89PNG\r\n\x1a\n");
        // Counted afresh, since r already holds names. Both calls below must leave this report
        // without any.
        RelatorioAgrupado semNomes = contar(Agrupamento::Produto);
        aplicarNomesProdutos(semNomes, arquivo);
        aplicarNomesProdutos(semNomes, m_amb->caminho(u"nada.csv"_s));
        QCOMPARE(semNomes.grupos.at(0).nome, std::nullopt);
        QCOMPARE(EscritaRelatorioAgrupado::rotuloCompleto(semNomes.grupos.at(0)), P1);
    }

    // Compares the whole text, so column widths and spacing count too. The total trend is the
    // difference of the shown indices, 20 - 33 = -13. T1 has a mean of 7 / 4 = 1.75, shown as 1,8.
    void textoAlinhadoComTendencia()
    {
        const QString texto = EscritaRelatorioAgrupado::texto(contar(Agrupamento::Terminal));
        // The text uses U+2212 for negative numbers, not the ASCII hyphen; the hyphen in the last
        // row marks a group without a position.
        const QString m = u"\u2212"_s;
        QCOMPARE(
            texto,
            u"Satisfação por terminal: 06/05/2024 a 12/05/2024 (7 dias)\n"
            "Período anterior: 29/04/2024 a 05/05/2024\n"
            "Total: 10 votos, índice +20, média 3,3; "_s +
                m +
                u"13 pontos em relação aos 7 dias anteriores\n"
                "Classificados: grupos com pelo menos 3 votos, do pior para o melhor.\n"
                "\n"
                "#  Terminal  Votos  Ótimo  Bom  Regular  Ruim  Péssimo  Média  Índice  Anterior  Tendência\n"
                "1  T1            4      0    0        1     1        2    1,8     "_s +
                m + u"75      +100  \u2193 "_s + m +
                u"175\n"
                "2  T2            4      3    1        0     0        0    4,8    +100      "_s +
                m +
                u"100  \u2191 +200\n"
                "-  T9            2      0    1        1     0        0    3,5     +50         \u2014  \u2014 (poucos votos)\n"_s);
    }

    void jsonLidoDeVolta()
    {
        const RelatorioAgrupado r = contar(Agrupamento::Produto);
        const QJsonObject o = QJsonDocument::fromJson(EscritaRelatorioAgrupado::json(r)).object();
        QCOMPARE(o.value(u"agrupamento"_s).toString(), u"produto"_s);
        QCOMPARE(o.value(u"periodo"_s).toObject().value(u"de"_s).toString(), u"2024-05-06"_s);
        QCOMPARE(o.value(u"minimoVotos"_s).toInt(), 3);
        // Data outputs keep one decimal: 20 - 33.3 gives -13.3, where the text report shows 13
        // points.
        QCOMPARE(o.value(u"total"_s).toObject().value(u"diferenca"_s).toDouble(), -13.3);
        const QJsonArray grupos = o.value(u"grupos"_s).toArray();
        QCOMPARE(grupos.size(), 3);
        const QJsonObject p1 = grupos.at(0).toObject();
        QCOMPARE(p1.value(u"chave"_s).toString(), P1);
        QCOMPARE(p1.value(u"posicao"_s).toInt(), 1);
        QCOMPARE(p1.value(u"votos"_s).toInt(), 4);
        QCOMPARE(p1.value(u"notas"_s).toObject().value(u"1"_s).toInt(), 2);
        QCOMPARE(p1.value(u"indice"_s).toDouble(), -50.0);
        // The mean is 9 / 4 = 2.25, rounded to 2.3.
        QCOMPARE(p1.value(u"media"_s).toDouble(), 2.3);
        QCOMPARE(p1.value(u"anterior"_s).toObject().value(u"indice"_s).toDouble(), 100.0);
        QCOMPARE(p1.value(u"diferenca"_s).toDouble(), -150.0);
        const QJsonObject semCodigo = grupos.at(2).toObject();
        // isNull() is false for a key that is absent, so this requires the key to be written with
        // an explicit null. The same holds for posicao and diferenca below.
        QVERIFY(semCodigo.value(u"chave"_s).isNull());
        QCOMPARE(semCodigo.value(u"rotulo"_s).toString(), u"sem código"_s);
        QCOMPARE(semCodigo.value(u"classificado"_s).toBool(), false);
        QVERIFY(semCodigo.value(u"posicao"_s).isNull());
        QVERIFY(semCodigo.value(u"diferenca"_s).isNull());
    }

    // A comma is the decimal mark and a semicolon the separator, so figures need no quotes.
    // Negative numbers use the ASCII hyphen here, unlike in the text report.
    void csvComDecimaisEmVirgulaENomesSeguros()
    {
        const QStringList csv = EscritaRelatorioAgrupado::csv(contar(Agrupamento::Produto)).split(u'\n');
        QCOMPARE(csv.at(0), u"Posição;Produto;Nome;Votos;Ótimo;Bom;Regular;Ruim;Péssimo;Média;Índice;"
                            "Votos anteriores;Índice anterior;Diferença"_s);
        QCOMPARE(csv.at(1), u"1;"_s + P1 + u";;4;1;0;0;1;2;2,3;-50,0;2;100,0;-150,0"_s);
        QCOMPARE(csv.at(3), u";sem código;;2;0;1;1;0;0;3,5;50,0;0;;"_s);

        // Names come from the network and the product file: a spreadsheet never runs them.
        RelatorioAgrupado r;
        // This grouping has no name column, so the vote count, 0 for these groups, follows the
        // label directly.
        r.agrupamento = Agrupamento::Terminal;
        r.periodo = r.periodoAnterior = kSemana;
        GrupoSatisfacao formula;
        formula.rotulo = u"=HYPERLINK(\"x\")"_s;
        GrupoSatisfacao separador;
        separador.rotulo = u"caixa;2"_s;
        r.grupos = {formula, separador};
        const QStringList seguros = EscritaRelatorioAgrupado::csv(r).split(u'\n');
        // A label starting with "=" gets an apostrophe in front so that it is read as text. It
        // also holds quotes, so the field is quoted and the inner quotes are doubled.
        QVERIFY2(seguros.at(1).startsWith(u";\"'=HYPERLINK(\"\"x\"\")\";0;"_s), qPrintable(seguros.at(1)));
        // Quoted because the separator occurs inside the label; without quotes the row would gain
        // a column.
        QVERIFY2(seguros.at(2).startsWith(u";\"caixa;2\";0;"_s), qPrintable(seguros.at(2)));
    }

    void cancelarParaAContagem()
    {
        ConexaoLeitura conexao;
        // Set before the count starts. With this few rows it is the look at the end that must
        // notice it and return no result.
        const std::atomic_bool cancelado{true};
        // The flag is looked at every few thousand rows and once more at the end.
        QVERIFY(!contarAgrupado(conexao, kSemana, Agrupamentos::todos(), 3, &cancelado));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstRelatorioAgrupado)
#include "tst_relatorioAgrupado.moc"
