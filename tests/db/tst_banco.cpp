/*
 * Checks the SQLite layer from table creation and its version records, through saving, validating
 * and querying rows, to the parameter handles that keep their values in the table parametros.
 * Before each test a new run begins with an empty database and the tables are set up in it. Tests
 * that need data to outlive a run call novaExecucao(false) and then iniciarTabelas(), which keeps
 * the file but starts the program's state over. DbCore::instance() and the parameter handles are
 * shared by the whole process, so executors and handles are fetched again once a new run has
 * begun.
 */
#include "AmbienteTeste.h"

#include "db/ExceptionValidation.h"
#include "db/Parametros.h"
#include "db/SatisfacaoEvento.h"
#include "db/iniciarTabelas.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QtTest>

class TstBanco : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    // QtTest calls this before each test and each data row. The run must be renewed first, since
    // iniciarTabelas() works on the database of the current run.
    void init()
    {
        m_ambiente->novaExecucao();
        iniciarTabelas();
    }

    void bancoNovoRegistraVersoes()
    {
        Executor &db = DbCore::instance().getDB();
        QCOMPARE(db.rawQuery(QStringLiteral("PRAGMA user_version"))
                     .first()
                     .value(QStringLiteral("user_version"))
                     .toInt(),
                 1);
        const auto versoes = db.query(QStringLiteral("tableparameter"));
        QCOMPARE(versoes.size(), 5);
        QStringList tabelas;
        for (const Linha &l : versoes) {
            const QString nome = l.value(QStringLiteral("nome")).toString();
            tabelas << nome;
            // The vote table's version 2 adds the index of its period query.
            QCOMPARE(l.value(QStringLiteral("versao")).toInt(),
                     nome == QLatin1String("satisfacaoEvento") ? 2 : 1);
        }
        // The query names no order, so the names are sorted to compare them whatever order the
        // rows come in.
        tabelas.sort();
        QCOMPARE(tabelas, (QStringList{QStringLiteral("atualizacaocarregada"), QStringLiteral("parametros"),
                                       QStringLiteral("satisfacaoEvento"), QStringLiteral("terminal"),
                                       QStringLiteral("votoOrigem")}));
    }

    // A second run finds every table recorded at version 1 and runs no create statement:
    // a table dropped behind its back stays missing.
    void segundaExecucaoNaoMudaNada()
    {
        Executor &db = DbCore::instance().getDB();
        db.execute(QStringLiteral("DROP TABLE satisfacaoEvento"));
        const auto antes = db.query(QStringLiteral("tableparameter"));
        // With false the database file stays, and with it the rows of tableparameter that make the
        // second set-up skip its create statements.
        m_ambiente->novaExecucao(false);
        iniciarTabelas();
        Executor &novo = DbCore::instance().getDB();
        QCOMPARE(novo.query(QStringLiteral("tableparameter")), antes);
        QVERIFY(
            novo.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'satisfacaoEvento'"))
                .isEmpty());
    }

    void salvarInsereDepoisAtualiza()
    {
        DaoParametros dao;
        Parametros p;
        p.nome = QStringLiteral("Param:teste");
        p.buffer = QStringLiteral("a");
        // The returned copy carries the id given by the insert. It must be assigned back: with the
        // id set, the second save updates that row, and without it the list would hold two.
        p = dao.save(p);
        QVERIFY(p.id.has_value());
        p.buffer = QStringLiteral("b");
        dao.save(p);
        const auto lista = dao.getList();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().id, p.id);
        QCOMPARE(lista.first().buffer, std::optional<QString>(QStringLiteral("b")));
        QCOMPARE(lista.first().patternClassToString(dao.getNameTable()),
                 QStringLiteral("Row parametros id:[%1] {nome: Param:teste, buffer: b}").arg(*p.id));
    }

    void consultasVazias()
    {
        DaoParametros dao;
        QVERIFY(dao.getList().isEmpty());
        QVERIFY(!dao.getFirstWhere(QStringLiteral("nome = ?"), {QStringLiteral("nada")}).has_value());
        dao.deleteRegistro(Parametros()); // no id: nothing happens
    }

    void transacaoQueFalhaNaoGuardaNada()
    {
        DaoParametros dao;
        // The count is taken before the transaction and compared afterwards, so one left open by
        // the exception would show up.
        const int abertas = DbCore::instance().transacoesAbertas();
        QVERIFY_THROWS_EXCEPTION(Excecao, dao.runTransaction([&](Transacao &t) {
            Parametros p;
            p.nome = QStringLiteral("Param:primeiro");
            // The row is written through the open transaction before the throw, so the empty list
            // below proves that the insert was rolled back, not that it never ran.
            dao.saveTransasional(t, p);
            throw Excecao(QStringLiteral("falha no meio"));
        }));
        QCOMPARE(DbCore::instance().transacoesAbertas(), abertas);
        QVERIFY(dao.getList().isEmpty());
    }

    // The lengths sit on both sides of each limit: 2 and 51 are refused, 3 and 50 are accepted. An
    // empty message marks a length that must be stored.
    void validacaoDoNome_data()
    {
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("2") << 2 << QStringLiteral("menor que o permitido (3).");
        QTest::newRow("3") << 3 << QString();
        QTest::newRow("50") << 50 << QString();
        QTest::newRow("51") << 51 << QStringLiteral("maior que o permitido (50).");
    }

    void validacaoDoNome()
    {
        QFETCH(int, tamanho);
        QFETCH(QString, mensagem);
        Parametros p;
        p.nome = QString(tamanho, QLatin1Char('n'));
        try {
            DaoParametros().save(p);
            // Reached only when save did not throw, so a row that expects a message fails here.
            // For 51, save must throw and the catch block checks the field, the message and that
            // nothing was stored.
            QVERIFY(mensagem.isEmpty());
            QCOMPARE(DaoParametros().getList().size(), 1);
        } catch (const ExceptionValidation &e) {
            QCOMPARE(e.campo(), QStringLiteral("nome"));
            QCOMPARE(e.mensagem(), mensagem);
            QVERIFY(DaoParametros().getList().isEmpty());
        }
    }

    void nomeAusenteRecusado()
    {
        try {
            DaoParametros().save(Parametros());
            // Without this line a save that accepts a missing name would pass the test unnoticed.
            QFAIL("save sem nome");
        } catch (const ExceptionValidation &e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Não pode ser vazio."));
        }
    }

    void tabelaNaoIniciada()
    {
        // This drops the set-up made by init(). Only the database is opened again, without
        // iniciarTabelas(), so the DAO meets a table that was not set up in this run.
        m_ambiente->novaExecucao();
        DbCore::instance().initDB();
        try {
            // The name has 7 characters, within the limits of 3 and 50, so the save cannot be
            // refused for its name before the table is checked.
            DaoParametros().save([] {
                Parametros p;
                p.nome = QStringLiteral("Param:x");
                return p;
            }());
            QFAIL("save sem tabela iniciada");
        } catch (const Excecao &e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Tabela parametros não iniciada"));
        }
    }

    // Values with quotes and SQL text travel as bound parameters and come back unchanged.
    void valoresSaoParametros()
    {
        const QString perigoso = QStringLiteral("x'); DROP TABLE parametros; --");
        Parametros p;
        p.nome = QStringLiteral("Param:sql");
        p.buffer = perigoso;
        DaoParametros().save(p);
        QCOMPARE(DaoParametros().getFirstForNome(QStringLiteral("Param:sql"))->buffer,
                 std::optional<QString>(perigoso));
    }

    void votosPorPeriodo()
    {
        DaoSatisfacaoEvento dao;
        // The first and fourth dates lie one second outside the day and the two between them on
        // its very edges. The last one is a moment of the same day written day first; as text it
        // sorts before "2024-05-10", and it must not be returned.
        for (const QString &data :
             {QStringLiteral("2024-05-09 23:59:59"), QStringLiteral("2024-05-10 00:00:00"),
              QStringLiteral("2024-05-10 23:59:59"), QStringLiteral("2024-05-11 00:00:00"),
              QStringLiteral("10/05/2024 12:00:00")}) {
            SatisfacaoEvento v;
            v.notaAvaliada = 5;
            v.dataEmitida = data;
            dao.save(v);
        }
        const QDate dia(2024, 5, 10);
        // Both ends belong to the period: the votes at 00:00:00 and at 23:59:59 are expected back,
        // in that order.
        const auto votos =
            dao.getListFilteredByDate(QDateTime(dia, QTime(0, 0)), QDateTime(dia, QTime(23, 59, 59)));
        QStringList datas;
        for (const auto &v : votos)
            datas << v.dataEmitida;
        QCOMPARE(datas,
                 (QStringList{QStringLiteral("2024-05-10 00:00:00"), QStringLiteral("2024-05-10 23:59:59")}));
    }

    void parametrosSimNaoENulo()
    {
        auto &servidor = getServidorLigarInicializacao();
        // With no value stored yet the answer is nullopt, which callers can tell apart from a
        // stored "nao".
        QCOMPARE(servidor.getParametro(), std::nullopt);
        servidor.setParametro(true);
        QCOMPARE(DaoParametros().getFirstForNome(QStringLiteral("Param:ServidorLigarInicializacao"))->buffer,
                 std::optional<QString>(QStringLiteral("sim")));
        servidor.setParametro(false);
        QCOMPARE(DaoParametros().getFirstForNome(QStringLiteral("Param:ServidorLigarInicializacao"))->buffer,
                 std::optional<QString>(QStringLiteral("nao")));

        // Only the exact text "sim" reads as true; other case or a leading space gives false, not
        // nullopt.
        for (const auto &[texto, esperado] :
             {std::pair{QStringLiteral("sim"), true}, std::pair{QStringLiteral("SIM"), false},
              std::pair{QStringLiteral(" sim"), false}}) {
            // A new run drops the value cached in the handle. The row was left as "nao", so the
            // first case would still read false if the cache survived, instead of the "sim"
            // written below.
            m_ambiente->novaExecucao(false);
            iniciarTabelas();
            // Plain SQL is used because setParametro(bool) writes just "sim" or "nao" and could
            // not store the odd spellings.
            DbCore::instance().getDB().execute(
                QStringLiteral("UPDATE parametros SET buffer = ? WHERE nome = ?"),
                {texto, QStringLiteral("Param:ServidorLigarInicializacao")});
            QCOMPARE(getServidorLigarInicializacao().getParametro(), std::optional<bool>(esperado));
        }

        auto &selecionado = _getAtualizacaoSelecionado();
        selecionado.setParametro(QStringLiteral("1.2.3"));
        // Setting nullopt keeps the row and stores NULL in its buffer, which the check on the row
        // below confirms. After a new run that NULL must read back as nullopt, not as an empty
        // text.
        selecionado.setParametro(std::nullopt);
        const auto linha = DaoParametros().getFirstForNome(QStringLiteral("Param:versaoSelecionada"));
        QVERIFY(linha && !linha->buffer.has_value());
        m_ambiente->novaExecucao(false);
        iniciarTabelas();
        QCOMPARE(_getAtualizacaoSelecionado().getParametro(), std::nullopt);
    }

    // The same key gives the same handle; its cached value is served without the database.
    void mesmoHandleECache()
    {
        auto &a = getParametroPastaUnificada();
        auto &b = getParametroPastaUnificada();
        QCOMPARE(&a, &b);
        a.setParametro(QStringLiteral("/dados"));
        // The row is removed behind the handle, so the value read through b can come only from
        // memory.
        DbCore::instance().getDB().execute(QStringLiteral("DELETE FROM parametros"));
        QCOMPARE(b.getParametro(), std::optional<QString>(QStringLiteral("/dados")));
        // This key is already held by a text parameter. Asking for it as bool must throw rather
        // than hand out a handle of the wrong type.
        QVERIFY_THROWS_EXCEPTION(Excecao,
                                 ParametroControle<bool>::obter(QStringLiteral("SelecionadoPastaUnificada")));
    }

private:
    // Made once in initTestCase() and used by all tests; what separates them is the new run that
    // init() begins.
    std::unique_ptr<AmbienteTeste> m_ambiente;
};

QTEST_GUILESS_MAIN(TstBanco)
#include "tst_banco.moc"
