// The feed of a shop's votes and terminal register into a real PostgreSQL server started by the
// test: schema, rows as the shop has them, resume after the server dies, two shops, passwords,
// and the head office's reads.
#include "AmbienteTeste.h"
#include "BancoLoja.h"
#include "ServidorPostgres.h"

#include "central/ConexaoCentral.h"
#include "central/alimentacaoCentral.h"
#include "central/consultasCentral.h"
#include "central/esquemaCentral.h"
#include "central/relatorioCentral.h"
#include "satisfacao/contarAgrupado.h"

#include <QRandomGenerator>

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Votes are stored in São Paulo time (UTC−3 all year since 2019).
const bool g_fusoSaoPaulo = qputenv("TZ", "America/Sao_Paulo");

// Builds a register entry whose times all hang on vistoEm, each at a different distance from it:
// the first contact is 3,600,000 ms (one hour) earlier, the last vote 5 ms. Two time columns
// swapped on the way to the central would therefore show up when the records are compared.
TerminalRegistrado terminal(const QString &mac, const QString &nome, qint64 vistoEm)
{
    TerminalRegistrado t;
    // The MAC also serves as the key, the value that BancoLoja::terminais() takes to remove an
    // entry.
    t.chave = mac;
    t.mac = mac;
    t.nome = nome;
    t.loja = u"Centro"_s;
    t.ip = u"192.168.0.7"_s;
    t.versaoFirmware = u"1.2.3"_s;
    t.primeiroContato = vistoEm - 3'600'000;
    t.ultimoContato = vistoEm;
    t.ultimoStatus = vistoEm - 1;
    // Only this slot is filled. The others keep their default, so the comparison with the central
    // covers unset packages too.
    t.pacotes[size_t(PacoteTerminal::Propaganda)] = u"1700000000123"_s;
    t.firmwareServido = u"1.2.3"_s;
    t.firmwareServidoEm = vistoEm - 999;
    t.ultimoVoto = 4;
    t.ultimoVotoEm = vistoEm - 5;
    t.votosHoje = 12;
    t.diaVotos = u"2024-05-06"_s;
    return t;
}

// "id|code|grade|local date-time|hour|terminal" per vote, as psql prints the central's rows.
QString linhasLocais(const BancoLoja &banco)
{
    ConexaoLeitura c(banco.caminho());
    // The columns and their order mirror linhasCentrais(), with id in the place of id_local. The
    // two texts are compared as wholes, so a change to one query has to be made in the other.
    ConsultaLeitura q(c, "SELECT id, codigoBarra, notaAvaliada, dataEmitida, horaCheia, terminalEmitida FROM "
                         "satisfacaoEvento ORDER BY id");
    QStringList linhas;
    while (q.passo()) {
        QStringList campos;
        // A NULL column gives a null pointer, which fromUtf8 turns into an empty field. The text
        // is copied at once because SQLite may reuse its buffer at the next step.
        for (int i = 0; i < 6; ++i)
            campos << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt(), i)));
        linhas << campos.join(u'|');
    }
    return linhas.join(u'\n');
}

} // namespace

// The tests share one PostgreSQL server but make a database of their own in it. The usual path is
// to fill a BancoLoja, describe the feed with pedido(), run executarEnvio() and then look at the
// central with m_pg->consultar(), which does not go through the program's own ConexaoCentral. A
// test that stops the server has to start it again for those after it.
class TstAlimentacaoCentral : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    std::unique_ptr<ServidorPostgres> m_pg;
    // Counts the databases made so far, so that each gets a new name: central1, central2 and so
    // on.
    int m_bancos = 0;

    // A new, empty central database; answers its connection string.
    QString novaCentral(bool preparada = true)
    {
        const QString nome = u"central%1"_s.arg(++m_bancos);
        m_pg->executar(u"CREATE DATABASE "_s + nome);
        const QString conexao = m_pg->conexao(nome);
        // Passing false leaves the database without any schema, which the schema test needs as its
        // starting point. Otherwise the connection used for preparing closes at the end of this
        // block, before the caller gets the string.
        if (preparada) {
            ConexaoCentral c(conexao);
            prepararEsquemaCentral(c);
        }
        return conexao;
    }

    // Cuts the database name out of a connection string: "host=x dbname=central3 port=5" gives
    // "central3 port=5" after the first cut and "central3" after the second. This holds for names
    // without spaces or quotes, as novaCentral() makes them.
    QString banco(const QString &conexao) const
    {
        return conexao.section(u"dbname="_s, 1).section(u' ', 0, 0);
    }

    // Selects the shop's rows in the form that linhasLocais() gives for the local file, so a plain
    // comparison of two strings shows a missing, extra or altered vote.
    QString linhasCentrais(const QString &conexao, const QString &loja) const
    {
        return m_pg->consultar(
            u"SELECT id_local, codigo_barra, nota, data_local, hora, terminal FROM lumivox.voto "
            u"WHERE loja = '%1' ORDER BY id_local"_s.arg(loja),
            banco(conexao));
    }

    // Derives the installation from the shop code, so repeated requests for one shop appear as the
    // same installation. Tests that need several batches pass a small lote.
    PedidoEnvio pedido(const QString &conexao, const BancoLoja &b, const QString &loja, int lote = 1000) const
    {
        PedidoEnvio p;
        p.configuracao.conexao = conexao;
        p.configuracao.loja = loja;
        p.configuracao.nome = u"Loja "_s + loja;
        p.configuracao.instalacao = u"instalacao-"_s + loja;
        p.caminhoBanco = b.caminho();
        p.tamanhoLote = lote;
        p.versaoPrograma = u"teste"_s;
        return p;
    }

private slots:
    void initTestCase()
    {
        // The time zone is set while static objects are initialised, before main and so before Qt
        // works out local time. A failure there cannot be reported, so it is checked here.
        QVERIFY(g_fusoSaoPaulo);
        m_amb = std::make_unique<AmbienteTeste>();
        m_pg = std::make_unique<ServidorPostgres>();
    }

    // Destroys the server object explicitly while the test environment still exists.
    void cleanupTestCase() { m_pg.reset(); }

    void esquemaDoZeroEAtualizado()
    {
        // Starts without a schema, and the same database then goes through every stage: nothing,
        // version 1, the current version, and a repeated preparation.
        const QString conexao = novaCentral(false);
        ConexaoCentral c(conexao);
        // Version 0 stands for a database in which no schema has been prepared.
        QCOMPARE(versaoEsquemaCentral(c), 0);
        // A feed into a database nobody prepared says what to run.
        BancoLoja loja(m_amb->caminho(u"esquema.db"_s));
        loja.votosEmSerie(3);
        // The feed does not throw when the central is unprepared; it hands the failure back inside
        // the result, with a text that names the command to run.
        const ResultadoEnvio semEsquema = executarEnvio(pedido(conexao, loja, u"A"_s));
        QVERIFY(!semEsquema.ok());
        QVERIFY2(semEsquema.falha->texto().contains(u"central preparar"_s),
                 qPrintable(semEsquema.falha->texto()));
        // The three votes are counted as pending even though none could be sent, so the shop still
        // learns how much is waiting.
        QCOMPARE(semEsquema.pendentes, 3);

        // An installation still on version 1 that already holds votes is upgraded in place.
        const PreparoEsquema v1 = prepararEsquemaCentral(c, 1);
        QCOMPARE(v1.antes, 0);
        QCOMPARE(v1.depois, 1);
        // A feed must also work against version 1, since a shop may meet a central that has not
        // been upgraded yet. It also puts votes in the table before the upgrade.
        QVERIFY(executarEnvio(pedido(conexao, loja, u"A"_s)).ok());
        // Version 1 has no index on the votes apart from the primary key. This shows that the
        // indexes found further down came from the upgrade.
        QCOMPARE(m_pg->consultar(
                     u"SELECT count(*) FROM pg_indexes WHERE schemaname = 'lumivox' AND tablename = 'voto' "
                     u"AND indexname <> 'voto_pkey'"_s,
                     banco(conexao)),
                 u"0"_s);
        const PreparoEsquema v2 = prepararEsquemaCentral(c);
        QCOMPARE(v2.antes, 1);
        QCOMPARE(v2.depois, kVersaoEsquemaCentral);
        // Sorted by name so that the answer does not depend on the order of creation. An index
        // added to the votes has to be added to this text as well.
        QCOMPARE(
            m_pg->consultar(u"SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE "
                            u"schemaname = 'lumivox' AND tablename = 'voto' AND indexname <> 'voto_pkey'"_s,
                            banco(conexao)),
            u"voto_data,voto_loja_data,voto_produto_data,voto_terminal_data"_s);
        // The upgrade must leave the votes that were already there as the shop has them.
        QCOMPARE(linhasCentrais(conexao, u"A"_s), linhasLocais(loja));
        // Preparing a database that is already current is harmless: the version before and after
        // is the same, and the query below still finds one entry per version.
        const PreparoEsquema denovo = prepararEsquemaCentral(c);
        QCOMPARE(denovo.antes, denovo.depois);
        QCOMPARE(m_pg->consultar(
                     u"SELECT string_agg(versao::text, ',' ORDER BY versao) FROM lumivox.versao_esquema"_s,
                     banco(conexao)),
                 u"1,2"_s);
    }

    void votosComoALojaOsTem()
    {
        const QString conexao = novaCentral();
        BancoLoja loja(m_amb->caminho(u"votos.db"_s));
        // The file is new, so the votes get the ids 1 to 6 in this order and the statement after
        // the list gets 7. The expected rows below rely on those numbers.
        loja.votos({
            {QVariant(), 3, u"2024-05-06 09:15:00"_s, 9, u"Caixa 1"_s},
            {u"a\tb\\c\nd"_s, 5, u"2024-05-06 23:59:59"_s, 23, u"Açougue ☕"_s},
            {u"789"_s, 9, u"2024-05-07 08:00:00"_s, 8, QString()}, // a grade no terminal sends
            {u"790"_s, 4, u"07/05/2024"_s, 0, u"T"_s},             // an older program's date form
            {u"791"_s, 2, u"ontem"_s, u"x"_s, u"T"_s},             // neither date nor hour readable
            {u"792"_s, 1, u"2024-02-30 10:00:00"_s, 10, u"T"_s},   // no such day
        });
        // Written as raw SQL because a QString cannot carry the lone byte FF, which is not valid
        // UTF-8. The central receives the replacement character in its place.
        loja.executar("INSERT INTO satisfacaoEvento (codigoBarra, notaAvaliada, dataEmitida, horaCheia, "
                      "terminalEmitida) VALUES (CAST(X'41FF42' AS TEXT), 5, '2024-05-07 10:00:00', 10, 'T')");
        // Batches of 3 split the 7 votes into 3, 3 and 1, hence the three batches expected below.
        const ResultadoEnvio r = executarEnvio(pedido(conexao, loja, u"A"_s, 3));
        QVERIFY2(r.ok(), qPrintable(r.falha ? r.falha->texto() : QString()));
        QCOMPARE(r.votosEnviados, 7);
        QCOMPARE(r.lotes, 3);
        QCOMPARE(r.cursor, 7);
        QCOMPARE(r.pendentes, 0);
        const QString central = banco(conexao);
        // Unreadable parts do not hold a vote back. Vote 5 arrives without date, offset or hour,
        // and vote 6 loses its impossible date but keeps the hour 10. The day-first date of vote 4
        // becomes midnight. The offset is in minutes: three hours behind UTC is -180. Vote 2 is
        // left out because its line break would split the output.
        QCOMPARE(
            m_pg->consultar(u"SELECT id_local, coalesce(codigo_barra, '<nulo>'), coalesce(nota::text, '-'), "
                            u"coalesce(data_local::text, '-'), coalesce(fuso_minutos::text, '-'), "
                            u"coalesce(hora::text, '-'), terminal FROM lumivox.voto WHERE id_local <> 2 "
                            u"ORDER BY id_local"_s,
                            central),
            u"1|<nulo>|3|2024-05-06 09:15:00|-180|9|Caixa 1\n"
            u"3|789|9|2024-05-07 08:00:00|-180|8|\n"
            u"4|790|4|2024-05-07 00:00:00|-180|0|T\n"
            u"5|791|2|-|-|-|T\n"
            u"6|792|1|-|-|10|T\n"
            u"7|A\uFFFDB|5|2024-05-07 10:00:00|-180|10|T"_s);
        // The server makes the comparison itself and answers "t", so the tab, the backslash and
        // the line break never have to pass through the printed output.
        QCOMPARE(
            m_pg->consultar(
                u"SELECT codigo_barra = E'a\\tb\\\\c\\nd' AND terminal = 'Açougue ☕' AND "
                u"data_local = '2024-05-06 23:59:59' AND hora = 23 FROM lumivox.voto WHERE id_local = 2"_s,
                central),
            u"t"_s);

        // The same rows sent again (the central's cursor set back) change nothing.
        m_pg->executar(u"UPDATE lumivox.loja SET ultimo_id_voto = 0"_s, central);
        const ResultadoEnvio denovo = executarEnvio(pedido(conexao, loja, u"A"_s, 3));
        QVERIFY(denovo.ok());
        // The count is 0 although the cursor started again at 0: votes the central already holds
        // are neither added nor counted as sent. The query below shows that the cursor also climbs
        // back to 7.
        QCOMPARE(denovo.votosEnviados, 0);
        QCOMPARE(
            m_pg->consultar(u"SELECT count(*), max(id_local), (SELECT ultimo_id_voto FROM lumivox.loja) FROM "
                            u"lumivox.voto"_s,
                            central),
            u"7|7|7"_s);

        // Votes deleted in the shop would make new ones reuse their numbers: the feed stops and says so.
        loja.executar("DELETE FROM satisfacaoEvento WHERE id >= 6");
        // The shop's highest id is now 5 while the central stands at 7. A new vote could take
        // number 6, which the central already knows as a different vote.
        const ResultadoEnvio apagados = executarEnvio(pedido(conexao, loja, u"A"_s));
        QVERIFY(!apagados.ok());
        QVERIFY2(apagados.falha->texto().contains(u"apagados"_s), qPrintable(apagados.falha->texto()));
    }

    void terminaisAlteradosERemovidos()
    {
        const QString conexao = novaCentral();
        const QString central = banco(conexao);
        BancoLoja loja(m_amb->caminho(u"terminais.db"_s));
        const qint64 agora = QDateTime::currentMSecsSinceEpoch();
        // Not const, unlike the other terminal, because it is changed further down to provoke an
        // update. The contact times, 30 seconds and two hours ago, differ so that the two records
        // cannot be confused.
        TerminalRegistrado caixa = terminal(u"AA:00:00:00:00:01"_s, u"Caixa"_s, agora - 30'000);
        const TerminalRegistrado entrada = terminal(u"AA:00:00:00:00:02"_s, u"Entrada"_s, agora - 7'200'000);
        loja.terminais({caixa, entrada});
        PedidoEnvio p = pedido(conexao, loja, u"A"_s);
        // One entry per package slot, two of them empty. The first is what the central keeps as
        // pacote_geral, read back at the end of the test.
        p.pacotes = {u"g1"_s, u"1700000000123"_s, QString(), QString()};
        p.firmwareAtivo = u"1.2.4"_s;

        ResultadoEnvio r = executarEnvio(p);
        QVERIFY2(r.ok(), qPrintable(r.falha ? r.falha->texto() : QString()));
        QCOMPARE(r.terminaisEnviados, 2);

        // What the head office reads back is the shop's record, field by field.
        ConexaoCentral c(conexao);
        // The checks below go by index, so they rely on Caixa being listed before Entrada.
        QList<TerminalCentral> lidos = terminaisCentral(c);
        QCOMPARE(lidos.size(), 2);
        QCOMPARE(lidos[0].loja, u"A"_s);
        QCOMPARE(lidos[0].nomeLoja, u"Loja A"_s);
        // Comparing the maps covers every field they hold at once, so a field added to toMap() is
        // checked here without changing the test.
        QCOMPARE(lidos[0].registro.toMap(), caixa.toMap());
        QCOMPARE(lidos[1].registro.toMap(), entrada.toMap());
        QCOMPARE(lidos[0].pacotesLoja, p.pacotes);
        QCOMPARE(lidos[0].firmwareAtivo, std::optional<QString>(u"1.2.4"_s));
        // The moment of the report is set during the feed and cannot be known exactly, so anything
        // within a minute of now is accepted.
        QVERIFY(qAbs(lidos[0].informadoEm - QDateTime::currentMSecsSinceEpoch()) < 60'000);

        // Nothing changed: nothing sent. One changed and one forgotten: exactly those.
        r = executarEnvio(p);
        QCOMPARE(r.terminaisEnviados, 0);
        QCOMPARE(r.terminaisRemovidos, 0);
        // Two fields change in one terminal, which must still count as a single terminal sent. The
        // other one is removed by its key in the same call, so one feed has to carry both an
        // update and a removal.
        caixa.ultimoContato += 5000;
        caixa.versaoFirmware = u"1.2.4"_s;
        loja.terminais({caixa}, {entrada.chave});
        r = executarEnvio(p);
        QVERIFY(r.ok());
        QCOMPARE(r.terminaisEnviados, 1);
        QCOMPARE(r.terminaisRemovidos, 1);
        lidos = terminaisCentral(c);
        QCOMPARE(lidos.size(), 1);
        QCOMPARE(lidos[0].registro.toMap(), caixa.toMap());
        // The shop's own row outlives the removal of a terminal and still holds the package and
        // firmware given in the request.
        QCOMPARE(m_pg->consultar(u"SELECT pacote_geral, firmware_ativo FROM lumivox.loja"_s, central),
                 u"g1|1.2.4"_s);
    }

    void retomaDepoisDaQuedaDoServidor_data()
    {
        // The text must equal a step name that executarEnvio passes to aoPasso. With a name that
        // is never reported the server would not be killed, the feed would succeed and the test
        // would fail.
        QTest::addColumn<QByteArray>("etapa");
        QTest::addColumn<int>("confirmadosAntes");
        // Killed after batch 2 committed: batches 1 and 2 stay. Killed inside batch 2's
        // transaction: only batch 1.
        QTest::newRow("entre lotes") << QByteArray("lote-confirmado") << 6;
        QTest::newRow("dentro da transação") << QByteArray("lote-copiado") << 3;
    }

    void retomaDepoisDaQuedaDoServidor()
    {
        QFETCH(QByteArray, etapa);
        QFETCH(int, confirmadosAntes);
        const QString conexao = novaCentral();
        const QString central = banco(conexao);
        // Both data rows share one environment folder, so the step goes into the file name;
        // otherwise the second row would find the votes of the first.
        BancoLoja loja(m_amb->caminho(u"queda-%1.db"_s.arg(QString::fromLatin1(etapa))));
        loja.votosEmSerie(10);
        PedidoEnvio p = pedido(conexao, loja, u"A"_s, 3);
        // The feed calls this with the step and the batch number while it is running. Comparing a
        // QByteArray with a C string compares the characters, not the pointers.
        p.aoPasso = [&](const char *passo, int lote) {
            if (lote == 2 && etapa == passo)
                m_pg->matar();
        };
        const ResultadoEnvio caiu = executarEnvio(p);
        QVERIFY(!caiu.ok());
        // The failure must be classed as a lost connection and not as a fault in the votes or the
        // configuration.
        QVERIFY2(caiu.falha->semConexao(), qPrintable(caiu.falha->texto()));
        // The cursor covers committed batches only. With 10 votes in batches of 3 it stands at 6
        // or 3, which leaves 4 or 7 pending.
        QCOMPARE(caiu.cursor, confirmadosAntes);
        QCOMPARE(caiu.pendentes, 10 - confirmadosAntes);

        m_pg->iniciar();
        // Asks the restarted server itself, so the cursor reported before is checked against what
        // really survived the kill.
        QCOMPARE(m_pg->consultar(u"SELECT count(*) FROM lumivox.voto"_s, central),
                 QString::number(confirmadosAntes));
        // Without clearing the hook, the second feed could kill the server again when it reaches
        // its own batch 2.
        p.aoPasso = {};
        const ResultadoEnvio voltou = executarEnvio(p);
        QVERIFY2(voltou.ok(), qPrintable(voltou.falha ? voltou.falha->texto() : QString()));
        // Only the remainder is sent: the feed picks up after the last committed vote and does not
        // begin again at 1.
        QCOMPARE(voltou.votosEnviados, 10 - confirmadosAntes);
        // Exactly the shop's rows: none missing, none twice.
        QCOMPARE(linhasCentrais(conexao, u"A"_s), linhasLocais(loja));
        // Ten rows, ten different ids, first 1 and last 10: together these rule out both gaps and
        // repeats.
        QCOMPARE(
            m_pg->consultar(u"SELECT count(*), count(DISTINCT id_local), min(id_local), max(id_local) FROM "
                            u"lumivox.voto"_s,
                            central),
            u"10|10|1|10"_s);
    }

    void duasLojasNaMesmaCentral()
    {
        const QString conexao = novaCentral();
        const QString central = banco(conexao);
        BancoLoja a(m_amb->caminho(u"loja-a.db"_s));
        BancoLoja b(m_amb->caminho(u"loja-b.db"_s));
        // In batches of 400 this makes 4 batches for shop A and 3 for shop B, enough for the two
        // feeds to overlap on the server.
        a.votosEmSerie(1500, u"2024-05-06"_s, u"A1"_s);
        b.votosEmSerie(1200, u"2024-05-07"_s, u"B1"_s);
        // Each feed runs in a thread of its own and opens its own connections; the lambda only
        // borrows the local objects. result() below waits until the feed has ended.
        QFuture<ResultadoEnvio> fa =
            QtConcurrent::run([&] { return executarEnvio(pedido(conexao, a, u"A"_s, 400)); });
        QFuture<ResultadoEnvio> fb =
            QtConcurrent::run([&] { return executarEnvio(pedido(conexao, b, u"B"_s, 400)); });
        QVERIFY(fa.result().ok());
        QVERIFY(fb.result().ok());
        // Both shops number their votes from 1, so the same id_local occurs twice in the central
        // and only the shop code tells the rows apart.
        QCOMPARE(linhasCentrais(conexao, u"A"_s), linhasLocais(a));
        QCOMPARE(linhasCentrais(conexao, u"B"_s), linhasLocais(b));
        QCOMPARE(
            m_pg->consultar(u"SELECT codigo, ultimo_id_voto FROM lumivox.loja ORDER BY codigo"_s, central),
            u"A|1500\nB|1200"_s);

        // A second installation configured with shop A's code is refused, and A's rows stay.
        BancoLoja outra(m_amb->caminho(u"loja-a2.db"_s));
        // More votes than shop A has. If the feed were let through, ids 1501 to 2000 would be
        // added under A's code and the last comparison would notice.
        outra.votosEmSerie(2000);
        PedidoEnvio p = pedido(conexao, outra, u"A"_s);
        // Replaces the value that pedido() derives from the shop code, so that only the
        // installation differs from the real shop A.
        p.configuracao.instalacao = u"outra-instalacao"_s;
        const ResultadoEnvio r = executarEnvio(p);
        QVERIFY(!r.ok());
        QVERIFY2(r.falha->texto().contains(u"outra instalação"_s), qPrintable(r.falha->texto()));
        QCOMPARE(linhasCentrais(conexao, u"A"_s), linhasLocais(a));
    }

    void senhaSoDoArquivoDeSenhas()
    {
        // The role belongs to the server, not to one database, so the test connects to the
        // existing database "postgres" and needs no central of its own.
        m_pg->executar(u"CREATE ROLE loja LOGIN PASSWORD 'segredo-da-loja'"_s);
        const QString conexao = m_pg->conexao(u"postgres"_s, u"loja"_s);
        const QString arquivo = m_amb->caminho(u"pgpass"_s);
        // Points libpq at a file that does not exist yet. This also keeps a password file
        // belonging to the user who runs the tests from being used by chance.
        qputenv("PGPASSFILE", QFile::encodeName(arquivo));
        try {
            ConexaoCentral semArquivo(conexao);
            // QFAIL records the failure and returns from the function; it throws nothing, so the
            // catch below cannot swallow it.
            QFAIL("connected without a password");
        } catch (const FalhaCentral &falha) {
            QVERIFY2(falha.semConexao(), qPrintable(falha.texto()));
        }
        // The fields are host, port, database, user and password; the stars match any server and
        // database, so the entry applies to this role wherever the test server listens.
        escreverArquivo(arquivo, "*:*:*:loja:segredo-da-loja\n");
        // On Unix, libpq ignores a password file that the group or others can read, so access is
        // cut down to the owner before connecting.
        QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner);
        ConexaoCentral comArquivo(conexao);
        // Ties the test to major version 15 of the server; running it against another one means
        // changing this line.
        QVERIFY(comArquivo.versaoServidor().startsWith(u"15"_s));

        // The same password written into the string is refused before anything is tried.
        try {
            ConexaoCentral comSenha(conexao + u" password=segredo-da-loja"_s);
            QFAIL("a password in the string was taken");
        } catch (const FalhaCentral &falha) {
            // Must be reported as a configuration error and not as a failed connection, with a
            // text that points to the password file instead.
            QCOMPARE(falha.tipoFalha(), FalhaCentral::Tipo::Configuracao);
            QVERIFY(falha.texto().contains(u"PGPASSFILE"_s));
        }
        // Environment variables belong to the whole process, so this one is removed before the
        // next test connects.
        qunsetenv("PGPASSFILE");
    }

    // The head office's grouped reports, counted on the server, on a small table of votes of two
    // shops around the period's edges.
    void relatorioCentralNoServidor()
    {
        // One central receives the votes of both shops, so the figures below show how the
        // groupings merge or separate them.
        const QString conexao = novaCentral();
        BancoLoja a(m_amb->caminho(u"agregar-a.db"_s));
        BancoLoja b(m_amb->caminho(u"agregar-b.db"_s));
        // Period 08–14/05/2024, previous 01–07/05.
        a.votos({
            {u"P1"_s, 5, u"2024-05-08 10:00:00"_s, 10, u"Caixa"_s},
            {u"P1"_s, 4, u"2024-05-14 23:59:59"_s, 23, u"Caixa"_s},
            {QVariant(), 1, u"2024-05-09 12:00:00"_s, 12, u"Entrada"_s},
            {u""_s, 2, u"2024-05-09 12:00:00"_s, 12, u""_s},        // empty code and terminal name
            {u"P1"_s, 1, u"2024-05-03 12:00:00"_s, 12, u"Caixa"_s}, // previous period
            {u"P1"_s, 9, u"2024-05-10 12:00:00"_s, 12, u"Caixa"_s}, // grade out of range
            {u"P1"_s, 3, u"2024-05-15 00:00:00"_s, 0, u"Caixa"_s},  // after the period
            {u"P1"_s, 3, u"2024-04-30 23:59:59"_s, 23, u"Caixa"_s}, // before the previous one
        });
        b.votos({
            {u"P1"_s, 2, u"2024-05-08 08:00:00"_s, 8, u"Caixa"_s},
            {u"P2"_s, 5, u"2024-05-01 00:00:00"_s, 0, u"Caixa"_s}, // previous period only
        });
        QVERIFY(executarEnvio(pedido(conexao, a, u"A"_s)).ok());
        QVERIFY(executarEnvio(pedido(conexao, b, u"B"_s)).ok());
        ConexaoCentral c(conexao);
        const auto relatorios =
            contarAgrupadoCentral(c, {QDate(2024, 5, 8), QDate(2024, 5, 14)}, Agrupamentos::todos(), 2);
        QVERIFY(relatorios);
        // label votes [grade 1..5] previous votes [grade 1..5], in report order.
        const auto texto = [](const RelatorioAgrupado &r) {
            // Writes a report as text, one line per group and a total at the end, so one
            // comparison covers the figures, the labels and the order, and a failure shows the
            // whole report.
            QStringList t;
            const auto notas = [](const ContagemNotas &n) {
                QStringList l;
                for (qint64 v : n.porNota)
                    l << QString::number(v);
                return l.join(u',');
            };
            for (const GrupoSatisfacao &g : r.grupos)
                t << u"%1 %2 [%3] %4 [%5]"_s.arg(g.rotulo)
                         .arg(g.atual.votos())
                         .arg(notas(g.atual))
                         .arg(g.anterior.votos())
                         .arg(notas(g.anterior));
            t << u"total %1 [%2] %3 [%4]"_s.arg(r.total.votos())
                     .arg(notas(r.total))
                     .arg(r.totalAnterior.votos())
                     .arg(notas(r.totalAnterior));
            return t.join(u'\n');
        };
        // In the period, shop A has grades 5, 4, 1 and 2 and shop B has a 2: five votes,
        // [1,2,0,1,1]. The previous week has A's 1 and B's 5. The grade 9 and the votes of 15 May
        // and 30 April count nowhere. Each grouping splits the same votes, so the total is the
        // same four times.
        const QString total = u"total 5 [1,2,0,1,1] 2 [1,0,0,0,1]"_s;
        QCOMPARE(relatorios->at(0).agrupamento, Agrupamento::Produto);
        // A missing code and an empty one form a single group. P1 joins the votes of both shops
        // (5, 4 and 2), and P2 is listed without any current vote because it had one in the
        // previous period.
        QCOMPARE(texto(relatorios->at(0)), u"sem código 2 [1,1,0,0,0] 0 [0,0,0,0,0]\n"
                                           u"P1 3 [0,1,0,1,1] 1 [1,0,0,0,0]\n"
                                           u"P2 0 [0,0,0,0,0] 1 [0,0,0,0,1]\n"_s +
                                               total);
        // Terminals of two shops with one name stay apart.
        QCOMPARE(texto(relatorios->at(1)), u"Caixa (A) 2 [0,0,0,1,1] 1 [1,0,0,0,0]\n"
                                           u"Caixa (B) 1 [0,1,0,0,0] 1 [0,0,0,0,1]\n"
                                           u"Entrada (A) 1 [1,0,0,0,0] 0 [0,0,0,0,0]\n"
                                           u"(sem nome) (A) 1 [0,1,0,0,0] 0 [0,0,0,0,0]\n"_s +
                                               total);
        // The key puts the shop code before the terminal name, which keeps the two terminals named
        // Caixa in separate groups.
        QCOMPARE(relatorios->at(1).grupos.at(0).chave, u"A/Caixa"_s);
        // All of a shop's votes count here, including those without a product code or a terminal
        // name.
        QCOMPARE(texto(relatorios->at(2)), u"Loja A (A) 4 [1,1,0,1,1] 1 [1,0,0,0,0]\n"
                                           u"Loja B (B) 1 [0,1,0,0,0] 1 [0,0,0,0,1]\n"_s +
                                               total);
        // Every day of the period, with the previous period's day beside it.
        QCOMPARE(texto(relatorios->at(3)), u"08/05/2024 2 [0,1,0,0,1] 1 [0,0,0,0,1]\n"
                                           u"09/05/2024 2 [1,1,0,0,0] 0 [0,0,0,0,0]\n"
                                           u"10/05/2024 0 [0,0,0,0,0] 1 [1,0,0,0,0]\n"
                                           u"11/05/2024 0 [0,0,0,0,0] 0 [0,0,0,0,0]\n"
                                           u"12/05/2024 0 [0,0,0,0,0] 0 [0,0,0,0,0]\n"
                                           u"13/05/2024 0 [0,0,0,0,0] 0 [0,0,0,0,0]\n"
                                           u"14/05/2024 1 [0,0,0,1,0] 0 [0,0,0,0,0]\n"_s +
                                               total);
        // A period without votes is a valid answer: a report with no groups and a total of zero.
        // It differs from a cancelled count, which returns no value at all.
        const auto vazio =
            contarAgrupadoCentral(c, {QDate(2023, 1, 1), QDate(2023, 1, 31)}, {Agrupamento::Loja}, 2);
        QVERIFY(vazio && vazio->first().grupos.isEmpty() && vazio->first().total.votos() == 0);

        // A count the caller no longer wants is cancelled on the server; the connection goes on.
        const std::atomic_bool cancelar{true};
        // The flag is already true when the call begins, so the test does not depend on timing.
        QVERIFY(!contarAgrupadoCentral(c, {QDate(2024, 5, 8), QDate(2024, 5, 14)}, {Agrupamento::Loja}, 2,
                                       &cancelar));
        // Uses the same connection again without the flag, to show that the cancellation did not
        // leave it unusable.
        QVERIFY(contarAgrupadoCentral(c, {QDate(2024, 5, 8), QDate(2024, 5, 14)}, {Agrupamento::Loja}, 2));
    }

    // The same votes counted by the shop and by the central give the same report, every grouping:
    // figures, index, trend, order, labels (a terminal's label in the chain carries its shop).
    void relatorioCentralIgualAoDaLoja()
    {
        const QString conexao = novaCentral();
        BancoLoja loja(m_amb->caminho(u"igual.db"_s));
        // The fixed seed gives the same votes in every run, so a difference can be reproduced.
        // Adding, removing or moving a call to the generator changes all the votes after it.
        QRandomGenerator aleatorio(20240508);
        QList<VotoLoja> votos;
        const QDateTime inicio(QDate(2024, 4, 1), QTime(0, 0));
        // Ten of the 5000 votes (i = 0, 500, up to 4500) get the grade 4.5. The others get 0 to 6,
        // so 0 and 6 fall outside the valid range on either side.
        for (int i = 0; i < 5000; ++i) {
            // The moments spread over 60 days from 1 April, up to 30 May. That covers the longest
            // period below together with the thirty days before it.
            const QDateTime m = inicio.addSecs(aleatorio.bounded(60 * 86400));
            // Values 0 to 11 give the codes 780 to 7811; 12 stands for a missing code and 13 for
            // an empty one.
            const int p = aleatorio.bounded(14);
            // A few codes that are missing or empty, grades outside 1–5 now and then.
            const QVariant codigo = p == 12   ? QVariant()
                                    : p == 13 ? QVariant(u""_s)
                                              : QVariant(u"78%1"_s.arg(p));
            // Five named terminals, T0 to T4, and a sixth value that stores no name.
            const int t = aleatorio.bounded(6);
            // A grade stored as a real number (an old program's row) reads as the shop reads it.
            const QVariant nota = i % 500 == 0 ? QVariant(4.5) : QVariant(aleatorio.bounded(0, 7));
            votos << VotoLoja{codigo, nota, m.toString(u"yyyy-MM-dd HH:mm:ss"_s), m.time().hour(),
                              t == 5 ? QString() : u"T%1"_s.arg(t)};
        }
        loja.votos(votos);
        QVERIFY(executarEnvio(pedido(conexao, loja, u"SP"_s)).ok());
        ConexaoCentral c(conexao);
        ConexaoLeitura local(loja.caminho());
        // A week, thirty days and a single day, so the comparison does not rest on one length of
        // period.
        for (const PeriodoRelatorio &periodo : {PeriodoRelatorio{QDate(2024, 5, 1), QDate(2024, 5, 7)},
                                                PeriodoRelatorio{QDate(2024, 5, 2), QDate(2024, 5, 31)},
                                                PeriodoRelatorio{QDate(2024, 5, 20), QDate(2024, 5, 20)}}) {
            const auto naLoja = contarAgrupado(local, periodo, Agrupamentos::todos(), 8);
            const auto naCentral = contarAgrupadoCentral(c, periodo, Agrupamentos::todos(), 8);
            // Checked before use: both counts return an optional, which is empty when there is no
            // report.
            QVERIFY(naLoja && naCentral);
            for (qsizetype k = 0; k < naLoja->size(); ++k) {
                const RelatorioAgrupado &l = naLoja->at(k);
                // A copy, unlike the shop's report above, because its keys and labels are
                // rewritten before the comparison.
                RelatorioAgrupado r = naCentral->at(k);
                QCOMPARE(r.agrupamento, l.agrupamento);
                QCOMPARE(r.periodo, l.periodo);
                QCOMPARE(r.periodoAnterior, l.periodoAnterior);
                const auto notas = [](const ContagemNotas &n) {
                    QStringList t;
                    for (qint64 v : n.porNota)
                        t << QString::number(v);
                    return t.join(u',');
                };
                QCOMPARE(notas(r.total), notas(l.total));
                QCOMPARE(notas(r.totalAnterior), notas(l.totalAnterior));
                // Two empty reports would agree without proving anything, so each period must
                // contain votes.
                QVERIFY(r.total.votos() > 0);
                if (r.agrupamento == Agrupamento::Loja) {
                    // The chain counts the feeding shop; this shop's register names no shop.
                    QCOMPARE(r.grupos.size(), 1);
                    QCOMPARE(r.grupos.first().rotulo, u"Loja SP (SP)"_s);
                    // The shop's own grouping by shop has no group to set beside this one, so the
                    // single group is compared with the shop's totals, and the rest of the loop is
                    // skipped.
                    QVERIFY(r.grupos.first().atual == l.total &&
                            r.grupos.first().anterior == l.totalAnterior);
                    continue;
                }
                if (r.agrupamento == Agrupamento::Terminal) {
                    for (GrupoSatisfacao &g : r.grupos) {
                        // The prefix and the ending are checked before they are cut off, so the
                        // fixed lengths below are known to fit.
                        QVERIFY(g.chave.startsWith(u"SP/"_s) && g.rotulo.endsWith(u" (SP)"_s));
                        // "SP/T1" without its first 3 characters is "T1", and "T1 (SP)" without
                        // its last 5 is also "T1". For the terminal without a name the whole key
                        // is cleared, to match the empty key in the shop's report.
                        g.chave = g.semChave ? QString() : g.chave.mid(3);
                        g.rotulo.chop(5);
                    }
                    // The labels changed: order again as the shop's list was ordered.
                    r.ordenar();
                }
                // Compared before the loop, which uses the same index in both lists and would
                // otherwise run past the end of the shorter one.
                QCOMPARE(r.grupos.size(), l.grupos.size());
                for (qsizetype i = 0; i < l.grupos.size(); ++i) {
                    const GrupoSatisfacao &gl = l.grupos.at(i);
                    const GrupoSatisfacao &gr = r.grupos.at(i);
                    QCOMPARE(gr.chave, gl.chave);
                    QCOMPARE(gr.rotulo, gl.rotulo);
                    QCOMPARE(gr.semChave, gl.semChave);
                    // The label is added as the message, because a bare failed condition would not
                    // tell which group differs.
                    QVERIFY2(gr.atual == gl.atual && gr.anterior == gl.anterior, qPrintable(gl.rotulo));
                    // The position depends on the order of the whole list, so this comparison is
                    // valid only after the renamed terminals have been sorted again.
                    QCOMPARE(r.posicao(i), l.posicao(i));
                    QCOMPARE(gr.diferenca(), gl.diferenca());
                }
            }
        }
    }
};

// Runs the test slots in the order of their declaration, without a graphical application.
QTEST_GUILESS_MAIN(TstAlimentacaoCentral)
#include "tst_alimentacaoCentral.moc"
