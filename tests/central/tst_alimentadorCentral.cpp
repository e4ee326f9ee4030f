// The feed as the serving process runs it, against a real PostgreSQL server: on a worker while
// the event loop goes on, an outage waited out with one log line at each end, and the last votes
// sent at a clean stop.
#include "AmbienteTeste.h"
#include "ServidorPostgres.h"

#include "central/AlimentadorCentral.h"
#include "central/ConexaoCentral.h"
#include "central/esquemaCentral.h"
#include "db/iniciarTabelas.h"
#include "satisfacao/atualizarSatisfacaoEvento.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// Drives the one shared feed through its life: started without configuration, configured, cut off
// from the server, blocked by a lock, and shut down. Votes are written on the shop side and then
// counted on the server, while the feed's state and the log show what happened between. Qt Test
// runs the slots in the order declared, and each relies on the one before: the central's total
// grows 3, 5, 6, 10, so moving a slot or changing a number of votes breaks the later counts.
class TstAlimentadorCentral : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    std::unique_ptr<ServidorPostgres> m_pg;

    AlimentadorCentral &alimentador() { return AlimentadorCentral::instancia(); }

    void votar(int quantos)
    {
        // Grades cycle from 1 to 5, so votar(3) gives 1, 2, 3. A later call repeats the same code,
        // time and grades, and the totals expect those repeats to count as new votes.
        for (int i = 0; i < quantos; ++i)
            atualizarSatisfacaoEvento(u"789"_s, 1 + i % 5, u"2024-05-06 10:00:00"_s, 10, u"Caixa"_s);
    }

    QString naCentral() const
    {
        return m_pg->consultar(u"SELECT count(*) FROM lumivox.voto"_s, u"central"_s);
    }

    int linhasDoLog(const QString &trecho) const
    {
        // Counts occurrences in the whole log since the run began, so an expected 1 also covers
        // the earlier slots.
        return int(QString::fromUtf8(lerArquivo(m_amb->caminho(u"app.log"_s))).count(trecho));
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        m_pg = std::make_unique<ServidorPostgres>();
        m_pg->executar(u"CREATE DATABASE central"_s);
        ConexaoCentral c(m_pg->conexao(u"central"_s));
        prepararEsquemaCentral(c);
        // Tries again 50 ms after a failure (doubling), every 2 s at most.
        alimentador().setTemposParaTestes(50, 2000);
    }

    void cleanupTestCase()
    {
        // The feed outlives this object, so it is stopped before its server goes away.
        alimentador().encerrar(0);
        m_pg.reset();
    }

    void semConfiguracaoNadaAcontece()
    {
        alimentador().iniciar();
        QVERIFY(alimentador().ativo());
        QVERIFY(!alimentador().enviando());
        QVERIFY(!alimentador().estado().configurada);
        alimentador().parar();
        QVERIFY(!alimentador().enviando());
    }

    void quedaEVoltaDaCentral()
    {
        votar(3);
        ConfiguracaoCentral c;
        c.conexao = m_pg->conexao(u"central"_s);
        c.loja = u"SP-1"_s;
        c.gravar();
        alimentador().iniciar();
        alimentador().configuracaoAlterada();
        QTRY_VERIFY_WITH_TIMEOUT(alimentador().estado().ultimoSucesso.isValid(), 60000);
        QCOMPARE(alimentador().estado().pendentes, 0);
        QCOMPARE(naCentral(), u"3"_s);

        m_pg->parar();
        // Cast with the server already down, so these two have to wait in the shop.
        votar(2);
        QSignalSpy mudancas(&alimentador(), &AlimentadorCentral::estadoAlterado);
        alimentador().enviarAgora();
        QTRY_VERIFY_WITH_TIMEOUT(alimentador().estado().semConexaoDesde.isValid(), 60000);
        QVERIFY(alimentador().estado().falhaDeConexao);
        QCOMPARE(alimentador().estado().pendentes, 2);
        QVERIFY2(textoEstadoCentral(alimentador().estado(), QDateTime::currentDateTime())
                     .endsWith(u", 2 votos aguardando"_s),
                 qPrintable(textoEstadoCentral(alimentador().estado(), QDateTime::currentDateTime())));
        // Several tries on their own, one log line for the outage.
        mudancas.clear();
        // Only changes after the outage was noticed count. Even at one signal per try, eight waits
        // of 50, 100, 200, 400, 800, 1600, 2000 and 2000 ms add up to about 7 s, well within the
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(mudancas.size() >= 8, 60000);
        QCOMPARE(linhasDoLog(u"Central: sem conexão"_s), 1);

        m_pg->iniciar();
        // Nothing calls enviarAgora() here: the feed's own retry has to find the server again.
        QTRY_VERIFY_WITH_TIMEOUT(!alimentador().estado().semConexaoDesde.isValid(), 60000);
        QCOMPARE(naCentral(), u"5"_s);
        QCOMPARE(alimentador().estado().pendentes, 0);
        QCOMPARE(linhasDoLog(u"Central: sem conexão"_s), 1);
        QCOMPARE(linhasDoLog(u"Central: envio normalizado"_s), 1);
    }

    void oLacoSegueEnquantoACentralDemora()
    {
        // Another session holds the shop table: the feed waits on the server, the loop does not.
        ConexaoCentral trava(m_pg->conexao(u"central"_s));
        // PostgreSQL accepts LOCK TABLE only inside a transaction and holds the lock until that
        // ends, here at the ROLLBACK.
        trava.executar("BEGIN");
        trava.executar("LOCK TABLE lumivox.loja IN ACCESS EXCLUSIVE MODE");
        votar(1);
        alimentador().enviarAgora();
        QVERIFY(alimentador().enviando());
        int voltas = 0;
        QTimer tique;
        connect(&tique, &QTimer::timeout, this, [&] { ++voltas; });
        tique.start(10);
        // Twenty ticks of 10 ms need a running event loop for some 200 ms; a send blocking this
        // thread would stop them.
        QTRY_VERIFY_WITH_TIMEOUT(voltas >= 20, 60000);
        QVERIFY(alimentador().enviando());
        trava.executar("ROLLBACK");
        QTRY_VERIFY_WITH_TIMEOUT(!alimentador().enviando(), 60000);
        QVERIFY(alimentador().estado().ultimaFalha.isEmpty());
        QCOMPARE(naCentral(), u"6"_s);
    }

    void paradaLimpaEnviaOsUltimos()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!alimentador().enviando(), 60000);
        votar(4);
        alimentador().encerrar();
        QVERIFY(!alimentador().enviando());
        // Checked without waiting, since encerrar() must return with the votes delivered: 6 + 4 =
        // 10.
        QCOMPARE(naCentral(), u"10"_s);
        QVERIFY(!alimentador().ativo());
    }
};

QTEST_GUILESS_MAIN(TstAlimentadorCentral)
#include "tst_alimentadorCentral.moc"
