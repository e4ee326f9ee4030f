/*
 * Holds one reservation, asks for another and reads the refusal, first inside this process and
 * then against a lock held by a different one. reservar() returns an object that is either a held
 * reservation or carries a refusal, while verificar() reports the refusal without reserving. A
 * reservation lasts as long as its object, so the scopes in these tests decide when the next
 * operation may start.
 */
#include "AmbienteTeste.h"
#include "TravaOutroProcesso.h"

#include "db/DbCore.h"
#include "db/iniciarTabelas.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QtTest>

// One data operation at a time, in this process and across processes.
class TstCoordenador : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;

private Q_SLOTS:
    void initTestCase()
    {
        m_ambiente = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    void recusasNoMesmoProcesso_data()
    {
        QTest::addColumn<OperacaoDados>("emAndamento");
        QTest::addColumn<OperacaoDados>("pedida");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("mensagem");
        // The title names the operation under way and the message names both: with atualizacao
        // held and exportacao asked for, the title is about the update and the message ends in
        // "antes de exportar".
        QTest::newRow("exportar durante atualização")
            << OperacaoDados::atualizacao << OperacaoDados::exportacao << u"Atualização em andamento"_qs
            << u"Aguarde o fim da atualização dos dados antes de exportar."_qs;
        QTest::newRow("atualizar durante importação")
            << OperacaoDados::importacao << OperacaoDados::atualizacao << u"Importação em andamento"_qs
            << u"Aguarde o fim da importação dos dados antes de atualizar."_qs;
        QTest::newRow("importar durante exportação")
            << OperacaoDados::exportacao << OperacaoDados::importacao << u"Exportação em andamento"_qs
            << u"Aguarde o fim da exportação dos dados antes de importar."_qs;
        // The same operation is refused too; a second request does not join the first.
        QTest::newRow("atualizar durante atualização")
            << OperacaoDados::atualizacao << OperacaoDados::atualizacao << u"Atualização em andamento"_qs
            << u"Aguarde o fim da atualização dos dados antes de atualizar."_qs;
    }

    void recusasNoMesmoProcesso()
    {
        QFETCH(OperacaoDados, emAndamento);
        QFETCH(OperacaoDados, pedida);
        QFETCH(QString, titulo);
        QFETCH(QString, mensagem);
        CoordenadorOperacoes &c = CoordenadorOperacoes::instancia();
        {
            // Needs a name to live until the block ends; a temporary would release the operation
            // before the second request.
            ReservaOperacao primeira = c.reservar(emAndamento);
            QVERIFY(primeira);
            const ReservaOperacao segunda = c.reservar(pedida);
            QVERIFY(!segunda);
            QCOMPARE(segunda.recusa()->titulo, titulo);
            QCOMPARE(segunda.recusa()->mensagem, mensagem);
            QVERIFY(!segunda.recusa()->outroProcesso);
            QCOMPARE(c.verificar(pedida)->mensagem, mensagem);
        }
        // Released with its reservation.
        QVERIFY(!c.verificar(pedida));
        // This temporary is released at the end of the statement, leaving the next row a free
        // coordinator.
        QVERIFY(c.reservar(pedida));
    }

    // Another live process's lock refuses every operation and names it; once that process died
    // (kill -9: no clean-up of its own), its lock is taken over.
    void outroProcesso()
    {
        TravaOutroProcesso segurando(CoordenadorOperacoes::caminhoTrava(), "atualizacao\n");
        const pid_t outro = segurando.pid();
        QVERIFY(outro > 0);
        CoordenadorOperacoes &c = CoordenadorOperacoes::instancia();
        const ReservaOperacao recusada = c.reservar(OperacaoDados::importacao);
        // Killed before the checks because a failing check returns at once. The refusal is already
        // stored in recusada, so the checks do not need the other process alive.
        segurando.matar();
        QVERIFY(!recusada);
        QCOMPARE(recusada.recusa()->titulo, u"Atualização em andamento"_qs);
        QCOMPARE(recusada.recusa()->mensagem,
                 QStringLiteral("Outro processo Lumivox (PID %1) está atualizando os dados. "
                                "Aguarde o fim dele antes de importar.")
                     .arg(outro));
        QVERIFY(recusada.recusa()->outroProcesso);

        ReservaOperacao depois = c.reservar(OperacaoDados::exportacao);
        QVERIFY(depois);
        QFile trava(CoordenadorOperacoes::caminhoTrava());
        QVERIFY(trava.open(QIODevice::ReadOnly));
        // The file now holds this process's PID and then the operation: PID 4321 would give
        // "4321\nexportacao\n". It is read while depois is still held.
        QCOMPARE(trava.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + "\nexportacao\n");
    }

    // A reservation reads the parameters again: a data folder chosen by another process is used.
    void reservaReleParametros()
    {
        getParametroPastaUnificada().setParametro(QStringLiteral("/antes"));
        // Writes straight to the table, as another process would, bypassing the parameter object.
        // The next check proves that object still answers with the old value, so the later change
        // can come only from reservar().
        DbCore::instance().getDB().execute(QStringLiteral(
            "UPDATE parametros SET buffer = '/depois' WHERE nome = 'Param:SelecionadoPastaUnificada'"));
        QCOMPARE(*getParametroPastaUnificada().getParametro(), u"/antes"_qs);
        const ReservaOperacao r = CoordenadorOperacoes::instancia().reservar(OperacaoDados::atualizacao);
        QVERIFY(r);
        QCOMPARE(*getParametroPastaUnificada().getParametro(), u"/depois"_qs);
    }
};

QTEST_GUILESS_MAIN(TstCoordenador)
#include "tst_coordenador.moc"
