#include "AmbienteTeste.h"
#include "TravaBanco.h"

#include "db/FilaEscrita.h"
#include "db/SatisfacaoEvento.h"
#include "db/iniciarTabelas.h"
#include "satisfacao/atualizarSatisfacaoEvento.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QtTest>

#include <thread>

// Writes of a process whose loop serves others while a second process holds the database.
class TstFilaEscrita : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;

    static QString arquivoBanco() { return QStringLiteral("database/dbLumivox.db"); }

    static QStringList terminaisGravados()
    {
        QStringList terminais;
        for (const SatisfacaoEvento &e :
             DaoSatisfacaoEvento().getListWhere(QStringLiteral("1 = 1 ORDER BY id"), {}))
            terminais << e.terminalEmitida;
        return terminais;
    }

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    void init()
    {
        m_ambiente->novaExecucao();
        iniciarTabelas();
        FilaEscrita::instancia().setSemEspera(true);
    }

    void cleanup()
    {
        FilaEscrita::instancia().descarregar(5000);
        FilaEscrita::instancia().setSemEspera(false);
    }

    // Votes that meet a busy database are kept in arrival order, later votes queue behind them
    // even once the lock is free, and all are stored when the other process lets go.
    void votosOcupadosSaoGuardadosEmOrdem()
    {
        atualizarSatisfacaoEvento(QStringLiteral("1"), 5, QStringLiteral("2024-05-07 10:00:00"), 10,
                                  QStringLiteral("antes"));
        TravaBanco outro(arquivoBanco());
        outro.travar();
        for (int i = 0; i < 50; ++i) {
            const SatisfacaoEvento e = atualizarSatisfacaoEvento(QStringLiteral("1"), 1 + i % 5,
                                                                 QStringLiteral("2024-05-07 10:00:00"), 10,
                                                                 QStringLiteral("t%1").arg(i));
            QVERIFY(!e.id);
        }
        QCOMPARE(FilaEscrita::instancia().pendentes(), 50);
        QCOMPARE(terminaisGravados(), QStringList{QStringLiteral("antes")});

        outro.liberar();
        // A vote arriving after the lock was freed still waits for the older ones.
        atualizarSatisfacaoEvento(QStringLiteral("1"), 3, QStringLiteral("2024-05-07 10:00:00"), 10,
                                  QStringLiteral("depois"));
        QTRY_COMPARE(FilaEscrita::instancia().pendentes(), 0);
        QStringList esperado{QStringLiteral("antes")};
        for (int i = 0; i < 50; ++i)
            esperado << QStringLiteral("t%1").arg(i);
        esperado << QStringLiteral("depois");
        QCOMPARE(terminaisGravados(), esperado);
    }

    // A vote that cannot be stored for another reason than a busy lock still fails at once.
    void falhaQueNaoEhOcupadoChegaAoChamador()
    {
        DbCore::instance().getDB().execute(QStringLiteral("DROP TABLE satisfacaoEvento"));
        QVERIFY_THROWS_EXCEPTION(
            std::exception, atualizarSatisfacaoEvento(QStringLiteral("1"), 3,
                                                      QStringLiteral("2024-05-07 10:00:00"), 10, QString()));
        QCOMPARE(FilaEscrita::instancia().pendentes(), 0);
    }

    // A parameter set while the database is busy reads back at once and is stored later; a
    // clean stop waits for the lock to store what is kept.
    void parametroEDescarregarNaParada()
    {
        TravaBanco outro(arquivoBanco());
        outro.travar();
        getParametroPastaUnificada().setParametro(QStringLiteral("/dados/novos"));
        QCOMPARE(getParametroPastaUnificada().getParametro(),
                 std::optional<QString>(QStringLiteral("/dados/novos")));
        atualizarSatisfacaoEvento(QStringLiteral("9"), 4, QStringLiteral("2024-05-07 11:00:00"), 11,
                                  QStringLiteral("parada"));
        QCOMPARE(FilaEscrita::instancia().pendentes(), 2);
        // Not lost by a reload while it waits.
        recarregarParametros();
        QCOMPARE(getParametroPastaUnificada().getParametro(),
                 std::optional<QString>(QStringLiteral("/dados/novos")));

        std::thread libera([&outro] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            outro.liberar();
        });
        const bool tudo = FilaEscrita::instancia().descarregar(10000);
        libera.join();
        QVERIFY(tudo);
        QCOMPARE(terminaisGravados(), QStringList{QStringLiteral("parada")});
        registroParametros().limparParaTestes();
        QCOMPARE(getParametroPastaUnificada().getParametro(),
                 std::optional<QString>(QStringLiteral("/dados/novos")));
    }

    // What another process stores becomes visible after a reload of the parameters.
    void parametroDeOutroProcesso()
    {
        getParametroPastaUnificada().setParametro(QStringLiteral("/antiga"));
        TravaBanco outro(arquivoBanco());
        outro.executar(
            "UPDATE parametros SET buffer = '/nova' WHERE nome = 'Param:SelecionadoPastaUnificada'");
        QCOMPARE(getParametroPastaUnificada().getParametro(),
                 std::optional<QString>(QStringLiteral("/antiga")));
        recarregarParametros();
        QCOMPARE(getParametroPastaUnificada().getParametro(),
                 std::optional<QString>(QStringLiteral("/nova")));
    }
};

QTEST_GUILESS_MAIN(TstFilaEscrita)
#include "tst_filaEscrita.moc"
