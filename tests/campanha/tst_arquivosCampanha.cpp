// Campaign files: exact layout, round trip, reading rules, duplicates and failures.
#include "AmbienteTeste.h"
#include "ReferenciaGolden.h"

#include "base/tarefas.h"

#include "db/iniciarTabelas.h"
#include "logs/LogOutputs.h"
#include "logs/loggers.h"
#include "model/campanha/NomeInvalidoException.h"
#include "model/campanha/conversaoWindows1252.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/csv/CSVHelper.h"
#include "pacote/pastaDados.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Lets QTest::addColumn and QFETCH carry the agenda model as a column in linhaDeAgendamento. The
// macro has to stand at global scope, which is why it comes before the anonymous namespace.
Q_DECLARE_METATYPE(CampanhaMarketAgendaModel)

namespace {

// Returns what follows the "|nivel|" marker in the log lines that contain it, so tests compare
// messages without the text in front. With nivel "error", a line ending in "|error|StringToHora: "
// yields "StringToHora: ", trailing space included.
QStringList linhasDoLog(const QString &nivel)
{
    // Flushes first, since the file is read back from disk and lines still held by the logger
    // would be missed.
    fileOutputApp().flushLog();
    QStringList resultado;
    const QString marca = u"|"_s + nivel + u"|"_s;
    for (const QString &linha : QString::fromUtf8(lerArquivo(u"app.log"_s)).split(u'\n')) {
        // Only the first marker in a line counts, so a message that repeats it keeps the rest
        // intact. Lines without the marker, such as the empty piece after the final newline, are
        // skipped; the second and later lines of a multi-line message would be too.
        const qsizetype i = linha.indexOf(marca);
        if (i >= 0)
            resultado << linha.mid(i + marca.size());
    }
    return resultado;
}

// Midnight in local time, the value the reader must give for a date that carries no hour.
QDateTime dia(int a, int m, int d)
{
    return QDateTime(QDate(a, m, d), QTime(0, 0));
}

// Builds new objects on every call, so a test may alter its list (one adds an invalid media name)
// without touching what another call returns. Natal fills the media, date, time, weekday and group
// lists and includes open-ended ranges; Ofertas has only a name, which covers the empty schedule.
ListaCampanhas exemploNatalOfertas()
{
    auto natal = std::make_shared<CampanhaMarketModel>(u"Natal"_s);
    natal->listMultimidia = {Multimidia(u"natal01.jpg"_s), Multimidia(u"natal02.png"_s),
                             Multimidia(u"natal.mp4"_s)};
    natal->agenda.listRangeData = {RangeData{dia(2024, 12, 1), dia(2024, 12, 25)},
                                   RangeData{dia(2024, 12, 26), std::nullopt}};
    natal->agenda.listRangeHora = {RangeHora{QTime(8, 0), QTime(12, 0)},
                                   RangeHora{std::nullopt, QTime(18, 0)}};
    natal->agenda.listDiaSemana = {DiaSemana::seg, DiaSemana::ter, DiaSemana::sab};
    natal->agenda.listParametroGrupo = {u"loja1"_s, u"loja2"_s};
    return {natal, std::make_shared<CampanhaMarketModel>(u"Ofertas"_s)};
}

} // namespace

// The tests share one data folder and one application log. Most of them write raw CSV bytes, load
// them through the campaign reader, then check the models, the warnings returned to the caller and
// the log lines; some save again and compare the bytes on disk. As the files stay in place between
// tests, a test has to write both before relying on their content.
class TstArquivosCampanha : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    // Set once in initTestCase. csv() builds paths from it directly, so they stay valid even while
    // semPastaDeDados has no folder selected in the program.
    QString m_dados;

    QString csv(const QString &nome) const { return m_dados + u"/csv/"_s + nome; }
    // Takes bytes rather than text so a test controls encoding, byte-order mark and line endings
    // exactly. Replacing both files together keeps one test's schedule from being paired with
    // another's campaigns.
    void escreverCampanhas(const QByteArray &arquivos, const QByteArray &agendamento)
    {
        escreverArquivo(csv(ArquivosCampanha::kArquivos), arquivos);
        escreverArquivo(csv(ArquivosCampanha::kAgendamento), agendamento);
    }
    // Runs the coroutine to its end and returns the campaigns alone; a failure comes out as an
    // exception, which the error tests rely on. Tests that need the warnings call
    // lerCampanhasDoCSV themselves.
    static ListaCampanhas carregar() { return executarAteFim(carregarModelCampanhaDoCSV()); }
    static void salvar(const ListaCampanhas &lista) { executarAteFim(salvarModeloCampanhaParaCSV(lista)); }

private slots:
    // The environment comes first, then the tables, then the data folder. semPastaDeDados repeats
    // the first two steps when it starts a new run.
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        ConsoleOutputS::setHabilitado(false);
        iniciarTabelas();
        m_dados = m_amb->criarPastaDados();
    }
    // Qt Test calls this before each test function and each data row, so the exact log comparisons
    // and error counts see only the messages of the current row.
    void init() { fileOutputApp().clearLog(); }

    // Checks the writer against stored files and the reader against the model separately. A round
    // trip alone would pass if both sides changed the layout in the same way.
    void exemploGravadoExatamenteELidoDeVolta()
    {
        salvar(exemploNatalOfertas());
        for (const QString &arquivo : {u"CampanhaArquivos.csv"_s, u"CampanhaAgendamento.csv"_s})
            COMPARAR_COM_GOLDEN(csv(arquivo), u"natalEOfertas/"_s + arquivo);
        QVERIFY(linhasDoLog(u"info"_s).contains(
            u"ModeloCampanhaParaCSV: Salvando campanhas, numero de campanha:2"_s));

        const ListaCampanhas lidas = carregar();
        // Built again instead of reusing the list given to salvar, so anything saving did to those
        // shared objects cannot slip into the expected values.
        const ListaCampanhas esperadas = exemploNatalOfertas();
        QCOMPARE(lidas.size(), esperadas.size());
        for (qsizetype i = 0; i < lidas.size(); ++i) {
            CampanhaMarketModel esperada = *esperadas.at(i);
            esperada.agenda.nomeCampanha = esperada.nomeCampanha; // set by the reader for pairing
            QCOMPARE(*lidas.at(i), esperada);
            // These three flags are not part of the CSV content, so a campaign just read must have
            // them unset.
            for (const Multimidia &m : lidas.at(i)->listMultimidia)
                QVERIFY(!m.processado && !m.proporcao && !m.existeNaPasta);
        }
        // The open ends read back absent: "-18:00" logs its empty start, Ofertas its empty field.
        QCOMPARE(linhasDoLog(u"error"_s), (QStringList{u"StringToHora: "_s, u"StringToHora: "_s}));
    }

    // Each row gives one schedule line, the agenda it must produce, the number of time-parsing
    // errors logged, the line a save writes back and the warnings shown. The rewritten line always
    // has at least four semicolons, even when the input has fewer fields.
    void linhaDeAgendamento_data()
    {
        QTest::addColumn<QByteArray>("linha");
        QTest::addColumn<CampanhaMarketAgendaModel>("esperada");
        QTest::addColumn<int>("errosDeHora");
        QTest::addColumn<QByteArray>("regravada");
        // What the operator is told, after "CampanhaAgendamento.csv, linha 1 (Natal): ".
        QTest::addColumn<QStringList>("avisos");

        // Base for the other rows: only the name is set, so each copy states just what its own
        // line adds.
        CampanhaMarketAgendaModel vazia;
        vazia.nomeCampanha = u"Natal"_s;
        // An empty time field that is present still goes through the time parser and logs one
        // error. The next row stops after the name, has no time field, and logs none.
        QTest::newRow("campos vazios")
            << QByteArray("Natal;;;;") << vazia << 1 << QByteArray("Natal;;;;") << QStringList();
        QTest::newRow("só o nome") << QByteArray("Natal") << vazia << 0 << QByteArray("Natal;;;;")
                                   << QStringList();

        CampanhaMarketAgendaModel quatro = vazia;
        quatro.listRangeData = {RangeData{dia(2024, 12, 1), dia(2024, 12, 25)}};
        quatro.listRangeHora = {RangeHora{QTime(8, 0), QTime(12, 0)}};
        quatro.listDiaSemana = {DiaSemana::seg};
        QTest::newRow("quatro campos, sem grupos")
            << QByteArray("Natal;01/12/2024-25/12/2024;08:00-12:00;seg") << quatro << 0
            << QByteArray("Natal;01/12/2024-25/12/2024;08:00-12:00;seg;") << QStringList();

        // "Segunda Feira" and "seg" are the same day and collapse into one entry, " 7 " is trimmed
        // and read as sab, and "xyz" is dropped with a warning. The save therefore writes
        // "seg,sab". The single time error comes from the empty end of "08:00-".
        CampanhaMarketAgendaModel dias = vazia;
        dias.listDiaSemana = {DiaSemana::seg, DiaSemana::sab};
        QTest::newRow("dias por extenso, repetidos e inválidos")
            << QByteArray("Natal;;08:00-;Segunda Feira, 7 ,xyz,seg") <<
            [&] {
                auto a = dias;
                a.listRangeHora = {RangeHora{QTime(8, 0), std::nullopt}};
                return a;
            }()
            << 1 << QByteArray("Natal;;08:00-;seg,sab;")
            << QStringList{u"\"xyz\" não é um dia da semana; foi descartado."_s};

        // "8:5" is accepted without leading zeros and written back as "08:05". Empty pieces
        // between the group commas vanish without a warning.
        CampanhaMarketAgendaModel grupos = vazia;
        grupos.listRangeHora = {RangeHora{QTime(8, 5), QTime(23, 0)}};
        grupos.listParametroGrupo = {u"loja1"_s, u"loja2"_s};
        QTest::newRow("grupos com peças vazias")
            << QByteArray("Natal;;8:5-23:00;;loja1,,loja2,") << grupos << 0
            << QByteArray("Natal;;08:05-23:00;;loja1,loja2") << QStringList();

        // A range may lack either end. The empty start of "-18:00" logs the one time error; the
        // open dates add none to that count and give no warning.
        CampanhaMarketAgendaModel abertos = vazia;
        abertos.listRangeData = {RangeData{dia(2024, 12, 26), std::nullopt},
                                 RangeData{std::nullopt, dia(2025, 1, 6)}};
        abertos.listRangeHora = {RangeHora{std::nullopt, QTime(18, 0)}};
        QTest::newRow("períodos e faixa abertos")
            << QByteArray("Natal;26/12/2024-,-06/01/2025;-18:00") << abertos << 1
            << QByteArray("Natal;26/12/2024-,-06/01/2025;-18:00;;") << QStringList();

        // A range is dropped when neither end can be read, but its neighbours in the same field
        // survive: "abc-xyz" goes and "01/01/2025-" stays. "x-y" logs two time errors, one for
        // each end.
        CampanhaMarketAgendaModel ilegiveis = vazia;
        ilegiveis.listRangeData = {RangeData{dia(2025, 1, 1), std::nullopt}};
        QTest::newRow("peças ilegíveis descartadas")
            << QByteArray("Natal;abc-xyz,01/01/2025-;x-y") << ilegiveis << 2
            << QByteArray("Natal;01/01/2025-;;;")
            << QStringList{u"não foi possível ler o período \"abc-xyz\"; a regra foi descartada."_s,
                           u"não foi possível ler a faixa horária \"x-y\"; a regra foi descartada."_s};
        // "-" also splits ISO dates, so they cannot be read here: the operator is told.
        CampanhaMarketAgendaModel iso = vazia;
        QTest::newRow("data ISO não lê")
            << QByteArray("Natal;2025-01-01-2025-03-31") << iso << 0 << QByteArray("Natal;;;;")
            << QStringList{
                   u"não foi possível ler o período \"2025-01-01-2025-03-31\"; a regra foi descartada."_s};
        // The start is readable but what follows the hyphen is not, so the rule is kept with an
        // open end. That makes it last longer than was typed, hence a warning quoting the form it
        // was read as.
        CampanhaMarketAgendaModel meioIso = vazia;
        meioIso.listRangeData = {RangeData{dia(2025, 1, 1), std::nullopt}};
        QTest::newRow("fim ISO vira período aberto")
            << QByteArray("Natal;01/01/2025-2025-03-31") << meioIso << 0 << QByteArray("Natal;01/01/2025-;;;")
            << QStringList{
                   u"o período \"01/01/2025-2025-03-31\" foi lido só em parte, como \"01/01/2025-\"."_s};
        // A lone value becomes the start of an open range. Unlike "08:00-", which logs a time
        // error and gives no warning, "08:00" gives a warning and logs no error.
        CampanhaMarketAgendaModel semHifen = vazia;
        semHifen.listRangeData = {RangeData{dia(2024, 12, 25), std::nullopt}};
        semHifen.listRangeHora = {RangeHora{QTime(8, 0), std::nullopt}};
        QTest::newRow("data ou hora sem \"-\" abre o período")
            << QByteArray("Natal;25/12/2024;08:00") << semHifen << 0
            << QByteArray("Natal;25/12/2024-;08:00-;;")
            << QStringList{u"o período \"25/12/2024\" foi lido só em parte, como \"25/12/2024-\"."_s,
                           u"a faixa horária \"08:00\" foi lida só em parte, como \"08:00-\"."_s};
        // Everything after the fifth field is reported as one piece, with its separator kept
        // ("loja2;x"), and is gone from the rewritten line. The time error comes from the empty
        // third field.
        CampanhaMarketAgendaModel campos = vazia;
        campos.listParametroGrupo = {u"loja1"_s};
        QTest::newRow("campos a mais")
            << QByteArray("Natal;;;;loja1;loja2;x") << campos << 1 << QByteArray("Natal;;;;loja1")
            << QStringList{u"campos depois do quinto ignorados: \"loja2;x\"."_s};
    }
    void linhaDeAgendamento()
    {
        QFETCH(QByteArray, linha);
        QFETCH(CampanhaMarketAgendaModel, esperada);
        QFETCH(int, errosDeHora);
        QFETCH(QByteArray, regravada);
        QFETCH(QStringList, avisos);
        // The line ends in CRLF so that every row also proves the carriage return does not leak
        // into the last field. The save below is expected to end in a plain "\n".
        escreverCampanhas("Natal\n", linha + "\r\n");
        const CampanhasLidas comAvisos = executarAteFim(lerCampanhasDoCSV());
        QStringList esperados;
        for (const QString &aviso : avisos)
            esperados << u"CampanhaAgendamento.csv, linha 1 (Natal): "_s + aviso;
        QCOMPARE(comAvisos.avisos, esperados);
        // The same warnings must reach both the caller and the log, in the same order.
        QCOMPARE(linhasDoLog(u"warning"_s), esperados);
        const ListaCampanhas &lidas = comAvisos.campanhas;
        QCOMPARE(lidas.size(), 1);
        QCOMPARE(lidas.first()->agenda, esperada);
        // Read before the save, so the count covers loading only. Any error other than a
        // time-parsing one fails the row.
        const QStringList erros = linhasDoLog(u"error"_s);
        QCOMPARE(erros.size(), errosDeHora);
        for (const QString &erro : erros)
            QVERIFY2(erro.startsWith(u"StringToHora: "_s), qPrintable(erro));

        // Saving what was just read shows the normalised line, including what was dropped.
        salvar(lidas);
        QCOMPARE(lerArquivo(csv(ArquivosCampanha::kAgendamento)), regravada + "\n");
    }

    // What a save will change in a campaign, worded for its card.
    void avisosNoCartao_data()
    {
        QTest::addColumn<QByteArray>("linha");
        QTest::addColumn<QStringList>("noCartao");
        // Month 13 and day 40 make both ends invalid, so the whole period is lost. The card
        // wording differs from the general warning: single quotes, no file or line, and what the
        // next save will do.
        QTest::newRow("período não entendido")
            << QByteArray("Natal;01/13/2026-40/12/2026")
            << QStringList{
                   u"o período '01/13/2026-40/12/2026' não foi entendido e será descartado ao salvar"_s};
        QTest::newRow("período lido em parte")
            << QByteArray("Natal;01/01/2025-2025-03-31")
            << QStringList{
                   u"o período '01/01/2025-2025-03-31' foi lido só em parte, como '01/01/2025-', e será "
                   "salvo assim"_s};
        QTest::newRow("faixa não entendida e dia inválido")
            << QByteArray("Natal;;x-y;xyz")
            << QStringList{u"a faixa horária 'x-y' não foi entendida e será descartada ao salvar"_s,
                           u"'xyz' não é um dia da semana e será descartado ao salvar"_s};
        QTest::newRow("campos a mais")
            << QByteArray("Natal;;;;loja1;loja2")
            << QStringList{u"os campos depois do quinto ('loja2') serão descartados ao salvar"_s};
        QTest::newRow("tudo entendido")
            << QByteArray("Natal;01/12/2024-25/12/2024;08:00-12:00;seg") << QStringList();
    }

    void avisosNoCartao()
    {
        QFETCH(QByteArray, linha);
        QFETCH(QStringList, noCartao);
        escreverCampanhas("Natal\n", linha + "\n");
        const CampanhasLidas lidas = executarAteFim(lerCampanhasDoCSV());
        // The warnings are looked up by campaign name. value() gives an empty list for a name that
        // has none, which is what the last row expects.
        QCOMPARE(lidas.avisosPorCampanha.value(u"Natal"_s), noCartao);
    }

    // The first line wins in both files and nothing is merged: Natal keeps a.jpg and loja1, while
    // b.jpg and loja2 are dropped. Ofertas comes between the two Natal lines to show that it keeps
    // its place and its own schedule.
    void nomesRepetidos()
    {
        escreverCampanhas("Natal;a.jpg\nOfertas\nNatal;b.jpg\n",
                          "Natal;;;;loja1\nNatal;;;;loja2\nOfertas;;;;loja3\n");
        const CampanhasLidas comAvisos = executarAteFim(lerCampanhasDoCSV());
        QCOMPARE(comAvisos.avisos,
                 (QStringList{
                     u"CampanhaArquivos.csv, linha 3 (Natal): campanha repetida; a linha é ignorada e será "
                     "removida ao salvar."_s,
                     u"CampanhaAgendamento.csv, linha 2 (Natal): agendamento repetido; a linha é ignorada e "
                     "será removida ao salvar."_s}));
        const ListaCampanhas &lidas = comAvisos.campanhas;
        QCOMPARE(lidas.size(), 2);
        QCOMPARE(lidas.at(0)->nomeCampanha, u"Natal"_s);
        QCOMPARE(lidas.at(0)->listMultimidia, QList<Multimidia>{Multimidia(u"a.jpg"_s)});
        QCOMPARE(lidas.at(0)->agenda.listParametroGrupo, QStringList{u"loja1"_s});
        QCOMPARE(lidas.at(1)->agenda.listParametroGrupo, QStringList{u"loja3"_s});
        QCOMPARE(
            comAvisos.avisosPorCampanha.value(u"Natal"_s),
            (QStringList{u"outra linha desta campanha em CampanhaArquivos.csv é ignorada e será removida ao "
                         "salvar"_s,
                         u"outro agendamento desta campanha em CampanhaAgendamento.csv é ignorado e será "
                         "removido ao salvar"_s}));
        // Uses contains rather than an exact list because the empty time fields in these lines log
        // errors as well.
        const QStringList erros = linhasDoLog(u"error"_s);
        QVERIFY(erros.contains(u"Nome de campanha repetido na carregamento, Natal"_s));
        QVERIFY(erros.contains(u"Dois agendamento para mesma campanha, descartando o segundo, Natal"_s));
        // The dropped lines still count as read.
        const QString fim = u"] - Teminado ( 3 linhas importadas)"_s;
        // Each file has three lines, one of them a duplicate, so both closing messages must say 3
        // and the filter finds two.
        QCOMPARE(linhasDoLog(u"info"_s).filter(fim).size(), 2);
    }

    // "natal" pairs with the second campaign, not with "Natal", whose agenda stays empty and
    // without the name that pairing fills in. "Outra" matches nothing; "pascoa" differs from
    // "Pascoa" only in case, so its warning adds the hint.
    void pareamentoDiferenciaMaiusculas()
    {
        escreverCampanhas("Natal\nnatal\nPascoa\n", "natal;;;;minusculo\nOutra;;;;orfa\npascoa;;;;loja1\n");
        const CampanhasLidas comAvisos = executarAteFim(lerCampanhasDoCSV());
        const ListaCampanhas &lidas = comAvisos.campanhas;
        QCOMPARE(lidas.size(), 3);
        QVERIFY(lidas.at(0)->agenda.listParametroGrupo.isEmpty());
        QVERIFY(!lidas.at(0)->agenda.nomeCampanha);
        QCOMPARE(lidas.at(1)->agenda.listParametroGrupo, QStringList{u"minusculo"_s});
        // A schedule line that pairs with no campaign is named before a save can delete it.
        const QString perde =
            u"; as regras não valem para nenhuma campanha e a linha será removida ao salvar."_s;
        QCOMPARE(comAvisos.avisos,
                 (QStringList{
                     u"CampanhaAgendamento.csv, linha 2 (Outra): agendamento sem campanha de mesmo nome em "
                     "CampanhaArquivos.csv"_s +
                         perde,
                     u"CampanhaAgendamento.csv, linha 3 (pascoa): agendamento sem campanha de mesmo nome em "
                     "CampanhaArquivos.csv (existe \"Pascoa\": maiúsculas e minúsculas contam)"_s +
                         perde}));
    }

    // A spreadsheet that saves in a Windows code page: never read with replacement characters
    // (which the next save would write back), but refused with the file and line named.
    void arquivoQueNaoEUtf8_data()
    {
        QTest::addColumn<QByteArray>("arquivos");
        QTest::addColumn<QByteArray>("agendamento");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("nome da campanha")
            << QByteArray("Natal\nPromo\xe7\xe3o;a.jpg\n") << QByteArray("Natal;;;;\n")
            << u"O arquivo 'CampanhaArquivos.csv' não está em UTF-8 (linha 2)."_s;
        // The letters b, a and d are written as escapes because a C++ hex escape takes in every
        // hex digit that follows; "\xe1bado" would not give the byte E1 followed by "bado". The
        // bad byte is on the second line, so line counting across CRLF is tested too.
        QTest::newRow("dia da semana")
            << QByteArray("Natal\n") << QByteArray("Natal;;;seg;\r\nNatal;;;s\xe1\x62\x61\x64o,ter;\r\n")
            << u"O arquivo 'CampanhaAgendamento.csv' não está em UTF-8 (linha 2)."_s;
        // C3 opens a two-byte UTF-8 sequence, but the file ends there. An incomplete character at
        // the very end must be refused like an invalid one.
        QTest::newRow("sequência cortada no fim")
            << QByteArray("Natal;a.jpg\xc3") << QByteArray("")
            << u"O arquivo 'CampanhaArquivos.csv' não está em UTF-8 (linha 1)."_s;
    }
    void arquivoQueNaoEUtf8()
    {
        QFETCH(QByteArray, arquivos);
        QFETCH(QByteArray, agendamento);
        QFETCH(QString, mensagem);
        escreverCampanhas(arquivos, agendamento);
        try {
            carregar();
            QFAIL("leu um arquivo que não é UTF-8");
        } catch (const CSVException &e) {
            // Only the start is compared, so the message may go on after naming the file and line.
            QVERIFY2(e.texto().startsWith(mensagem), qPrintable(e.texto()));
        }
        // The separate check must also report the file that made loading fail.
        QVERIFY(arquivoCampanhaNaoUtf8());
    }

    void conversaoWindows1252()
    {
        // 80, 93 and 94 map to the euro sign and curly quotes. 81 has no character in Windows-1252
        // and comes through as U+0081 instead of a replacement character.
        QCOMPARE(deWindows1252("Promo\xe7\xe3o \x80 \x93x\x94 \x81"), u"Promoção € “x” \u0081"_s);
        const QString caminho = csv(ArquivosCampanha::kArquivos);
        escreverArquivo(caminho, "Natal;a.jpg\r\nPromo\xe7\xe3o;b.jpg\r\n");
        // The schedule is valid UTF-8, so the load at the end depends only on the converted file.
        escreverArquivo(csv(ArquivosCampanha::kAgendamento), "Natal;;;;\n");
        const ConversaoWindows1252 conversao = prepararConversaoWindows1252(caminho);
        QCOMPARE(conversao.linhasAlteradas, QStringList{u"linha 2: Promoção;b.jpg"_s});
        gravarConversaoWindows1252(conversao);
        QCOMPARE(lerArquivo(caminho), QByteArray("Natal;a.jpg\r\nPromoção;b.jpg\r\n"));
        QCOMPARE(carregar().at(1)->nomeCampanha, u"Promoção"_s);
    }

    void marcaBomEEntradasVazias()
    {
        // "CSV UTF-8" from a spreadsheet: a byte-order mark, rows padded with ";", blank lines.
        escreverCampanhas("\xef\xbb\xbfNatal;a.png;;b.png;;\n\n;perdido.jpg\nOfertas\n",
                          "\xef\xbb\xbfNatal;;;;loja1\n\nOfertas;;;;\n");
        const CampanhasLidas lidas = executarAteFim(lerCampanhasDoCSV());
        QCOMPARE(lidas.campanhas.size(), 2);
        QCOMPARE(lidas.campanhas.at(0)->nomeCampanha, u"Natal"_s);
        QCOMPARE(lidas.campanhas.at(0)->listMultimidia,
                 (QList<Multimidia>{Multimidia(u"a.png"_s), Multimidia(u"b.png"_s)}));
        QCOMPARE(lidas.campanhas.at(0)->agenda.listParametroGrupo, QStringList{u"loja1"_s});
        QCOMPARE(lidas.campanhas.at(1)->nomeCampanha, u"Ofertas"_s);
        QCOMPARE(lidas.avisos,
                 QStringList{u"CampanhaArquivos.csv, linha 3: linha sem nome de campanha ignorada: "
                             "\";perdido.jpg\"."_s});
        const QStringList avisosNoLog = linhasDoLog(u"warning"_s);
        QVERIFY(avisosNoLog.contains(
            u"CampanhaArquivos.csv, linha 1 (Natal): nome de arquivo vazio ignorado (campo 3)."_s));
        QVERIFY(avisosNoLog.contains(u"CampanhaArquivos.csv, linha 2: linha vazia ignorada."_s));
        // "Natal;a.png;;b.png;;" has empty fields 3, 5 and 6, which makes three messages. The
        // blank-line message says "vazia ignorada" and does not match the filter.
        QCOMPARE(avisosNoLog.filter(u"vazio ignorado"_s).size(), 3);
    }

    // A missing schedule file must stop the load rather than count as empty, which would show
    // campaigns as if they had no rules.
    void arquivoFaltando()
    {
        escreverCampanhas("Natal\n", "Natal;;;;\n");
        QVERIFY(QFile::remove(csv(ArquivosCampanha::kAgendamento)));
        QVERIFY_THROWS_EXCEPTION(Excecao, carregar());
    }

    // The added name holds a line break and a semicolon, the two separators of the format. The
    // refusal must come before either file is written, so both are checked for their old bytes.
    void nomeQueOsArquivosNaoGuardamNaoEGravado()
    {
        escreverCampanhas("Antes\n", "Antes;;;;\n");
        ListaCampanhas lista = exemploNatalOfertas();
        lista.first()->listMultimidia << Multimidia(u"quebra\n;da.jpg"_s);
        QVERIFY_THROWS_EXCEPTION(NomeInvalidoException, salvar(lista));
        QCOMPARE(lerArquivo(csv(ArquivosCampanha::kArquivos)), QByteArray("Antes\n"));
        QCOMPARE(lerArquivo(csv(ArquivosCampanha::kAgendamento)), QByteArray("Antes;;;;\n"));
    }

    // In a new run with no data folder chosen, loading and saving must both fail with the same
    // text telling the operator where to choose one.
    void semPastaDeDados()
    {
        m_amb->novaExecucao();
        iniciarTabelas();
        const QString texto = u"Pasta de dados não definida. Selecione uma em Configurações."_s;
        try {
            carregar();
            QFAIL("carregou sem pasta de dados");
        } catch (const CSVException &e) {
            QCOMPARE(e.texto(), texto);
        }
        try {
            salvar(exemploNatalOfertas());
            QFAIL("salvou sem pasta de dados");
        } catch (const CSVException &e) {
            QCOMPARE(e.texto(), texto);
        }
        // Selects the folder again, leaving the program as initTestCase set it up.
        selecionarPastaDados(m_dados);
    }
};

// Starts a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TstArquivosCampanha)
#include "tst_arquivosCampanha.moc"
