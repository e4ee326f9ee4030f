#include "AmbienteTeste.h"

#include "db/DbCore.h"
#include "db/iniciarTabelas.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// One data operation at a time, in this process and across processes.
class TstCoordenador : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;

    // A child process that holds the lock as a running Lumivox would, until killed.
    static pid_t outroProcessoSegurando(const QByteArray &operacao)
    {
        const QByteArray caminho = QFile::encodeName(CoordenadorOperacoes::caminhoTrava());
        int pronto[2];
        if (::pipe(pronto) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(caminho.constData(), O_RDWR | O_CREAT, 0600);
            ::flock(fd, LOCK_EX);
            const QByteArray texto = QByteArray::number(::getpid()) + '\n' + operacao + '\n';
            if (::ftruncate(fd, 0) != 0 || ::write(fd, texto.constData(), size_t(texto.size())) < 0)
                ::_exit(1);
            char c = 'x';
            if (::write(pronto[1], &c, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        char c;
        if (::read(pronto[0], &c, 1) != 1)
            return -1;
        ::close(pronto[0]);
        ::close(pronto[1]);
        return pid;
    }

    static void matar(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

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
        QTest::newRow("exportar durante atualização")
            << OperacaoDados::atualizacao << OperacaoDados::exportacao << u"Atualização em andamento"_qs
            << u"Aguarde o fim da atualização dos dados antes de exportar."_qs;
        QTest::newRow("atualizar durante importação")
            << OperacaoDados::importacao << OperacaoDados::atualizacao << u"Importação em andamento"_qs
            << u"Aguarde o fim da importação dos dados antes de atualizar."_qs;
        QTest::newRow("importar durante exportação")
            << OperacaoDados::exportacao << OperacaoDados::importacao << u"Exportação em andamento"_qs
            << u"Aguarde o fim da exportação dos dados antes de importar."_qs;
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
        QVERIFY(c.reservar(pedida));
    }

    // Another live process's lock refuses every operation and names it; once that process died
    // (kill -9: no clean-up of its own), its lock is taken over.
    void outroProcesso()
    {
        const pid_t outro = outroProcessoSegurando("atualizacao");
        QVERIFY(outro > 0);
        CoordenadorOperacoes &c = CoordenadorOperacoes::instancia();
        const ReservaOperacao recusada = c.reservar(OperacaoDados::importacao);
        matar(outro);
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
        QCOMPARE(trava.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + "\nexportacao\n");
    }

    // A reservation reads the parameters again: a data folder chosen by another process is used.
    void reservaReleParametros()
    {
        getParametroPastaUnificada().setParametro(QStringLiteral("/antes"));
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
