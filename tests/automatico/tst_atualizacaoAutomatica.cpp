/*
 * Exercises the automatic update on a temporary data folder and checks when a run starts, waits,
 * fails and is tried again. The slots run in the order they are declared and share one
 * AtualizacaoAutomatica singleton, one folder and one log, so a case starts from the files and
 * settings the earlier ones left. A typical case sets up a QSignalSpy, changes a file, lets the
 * event loop run until execucaoConcluida arrives, then checks its success flag, the log and the
 * files. The spy has to exist before the change, and the watcher has to be idle before a new count
 * begins.
 */
#include "AmbienteTeste.h"
#include "TravaOutroProcesso.h"

#include "automatico/AtualizacaoAutomatica.h"
#include "automatico/ConfiguracaoAtualizacaoAutomatica.h"
#include "automatico/VigiaPastaDados.h"
#include "base/tarefas.h"
#include "controller/ListaCampanhasController.h"
#include "db/iniciarTabelas.h"
#include "logs/loggers.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/download/PacoteExportacao.h"
#include "pacote/download/atualizacaoDados.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One flat colour is enough: the cases need valid image data that differs from picture to picture,
// not a realistic photo.
QByteArray jpeg(QColor cor)
{
    QImage imagem(120, 90, QImage::Format_RGB32);
    imagem.fill(cor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "JPG");
    return bytes;
}

} // namespace

// The automatic update of the process that serves the terminals, against the real inotify.
class TstAtualizacaoAutomatica : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;
    // Root of the watched folder; the cases write into csv/, images/ and propaganda/ below it.
    QString m_dados;

    // The object is a singleton, so its timings, settings and signal connections carry over from
    // one case to the next; a case that changes them must restore them.
    static AtualizacaoAutomatica &automatica() { return AtualizacaoAutomatica::instancia(); }

    // Nothing pending once the events already queued (the kernel queued them when the files
    // were written) have been read.
    static bool ocioso()
    {
        QCoreApplication::processEvents();
        return automatica().ocioso();
    }

private Q_SLOTS:
    // The order matters. The files are written first, one update is run by hand to build the
    // packages, and only then does the watcher start. Were it started before that update, the new
    // files could leave a run pending and the idle check at the end would fail.
    void initTestCase()
    {
        m_ambiente = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        m_dados = m_ambiente->criarPastaDados();
        escreverArquivo(m_dados + u"/csv/produto.csv"_s, "codigo;nome\n1;Arroz\n");
        escreverArquivo(m_dados + u"/images/7891000100103.jpg"_s, jpeg(Qt::red));
        escreverArquivo(m_dados + u"/propaganda/video.mp4"_s, "filme");
        // executarAtualizacao takes a coroutine callback; this one finishes at once because the
        // test has nothing to do there.
        std::function<QCoro::Task<void>()> nada = []() -> QCoro::Task<void> { co_return; };
        {
            // The reservation lives only inside this block, so it is gone before the watcher
            // starts and cannot hold back its runs.
            const ReservaOperacao reserva =
                CoordenadorOperacoes::instancia().reservar(OperacaoDados::atualizacao);
            QVERIFY(reserva);
            executarAteFim(executarAtualizacao(nada));
        }
        // The timings are replaced before iniciar(), so the watcher works with them from its first
        // wait.
        automatica().definirTempos({300, 200, 200, 60000});
        // Stored before iniciar() because vigiando() must be true right after that call, without
        // waiting for a later reading of the setting.
        ConfiguracaoAtualizacaoAutomatica::gravarLigada(true);
        automatica().iniciar();
        QVERIFY(automatica().vigiando());
        // The packages are newer than every file: nothing to catch up at the start.
        QVERIFY(ocioso());
    }

    void cleanupTestCase() { automatica().parar(); }

    // An empty "lido" means the text must be refused. Only two digits, a colon and two digits
    // within the range of a day pass: 23:59 is the last valid minute, while 24:00, 10:60 and 6:00
    // are refused.
    void horario_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("lido");
        QTest::newRow("manhã") << u"06:00"_s << u"06:00"_s;
        QTest::newRow("último minuto") << u"23:59"_s << u"23:59"_s;
        QTest::newRow("hora 24") << u"24:00"_s << QString();
        QTest::newRow("sem zero") << u"6:00"_s << QString();
        QTest::newRow("minuto 60") << u"10:60"_s << QString();
        QTest::newRow("segundos") << u"10:00:00"_s << QString();
        QTest::newRow("vazio") << QString() << QString();
    }
    void horario()
    {
        QFETCH(QString, texto);
        QFETCH(QString, lido);
        // A refused text gives an empty result, which is turned into an empty string here so one
        // comparison serves both the valid and the refused rows.
        const auto h = ConfiguracaoAtualizacaoAutomatica::lerHorario(texto);
        QCOMPARE(h ? h->toString(u"HH:mm"_s) : QString(), lido);
    }

    // A negative "diasAtras" stands for no stored run at all. The other rows cover the three
    // wordings for the day: today, yesterday and a written date.
    void textoUltimaExecucao_data()
    {
        using D = UltimaAtualizacaoAutomatica::Desfecho;
        QTest::addColumn<int>("diasAtras");
        QTest::addColumn<int>("desfecho");
        QTest::addColumn<QString>("texto");
        QTest::newRow("hoje, sucesso")
            << 0 << int(D::sucesso) << u"Última atualização automática: hoje às 14:02 — sucesso"_s;
        QTest::newRow("ontem, avisos")
            << 1 << int(D::avisos) << u"Última atualização automática: ontem às 14:02 — com avisos: motivo"_s;
        QTest::newRow("antes, falha")
            << 3 << int(D::falha)
            << u"Última atualização automática: em 12/12/2026 às 14:02 — falhou: motivo"_s;
        QTest::newRow("nenhuma") << -1 << 0 << u"Última atualização automática: nenhuma"_s;
    }
    void textoUltimaExecucao()
    {
        QFETCH(int, diasAtras);
        QFETCH(int, desfecho);
        QFETCH(QString, texto);
        // The current time is fixed so the expected texts never depend on the day the test runs:
        // with 3 days back, day 15 becomes the 12 in the expected text.
        const QDateTime agora(QDate(2026, 12, 15), QTime(18, 0));
        std::optional<UltimaAtualizacaoAutomatica> ultima;
        // The optional stays empty for -1, which leads to the "nenhuma" text. A reason is passed
        // only when the outcome is nonzero, since the success text carries none.
        if (diasAtras >= 0)
            ultima = UltimaAtualizacaoAutomatica{QDateTime(agora.date().addDays(-diasAtras), QTime(14, 2)),
                                                 UltimaAtualizacaoAutomatica::Desfecho(desfecho),
                                                 desfecho ? u"motivo"_s : QString()};
        QCOMPARE(UltimaAtualizacaoAutomatica::texto(ultima, agora), texto);
        // What a process stores, another reads back the same.
        if (ultima) {
            // Each row overwrites the record of the last run, so falhaNaoRepeteEmLaco later has to
            // wait for its own run before reading it.
            ultima->gravar();
            QCOMPARE(UltimaAtualizacaoAutomatica::texto(UltimaAtualizacaoAutomatica::ler(true), agora),
                     texto);
        }
    }

    // Covers the three watched folders and both ways a file changes: a name that appears and an
    // existing file that gets new content.
    void umaExecucaoPorMudanca_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QByteArray>("conteudo");
        QTest::newRow("csv") << u"csv/cadastroSugestao.csv"_s << QByteArray("1;2\n");
        // Rewritten in place (open with truncation): no entry is created, renamed or removed.
        QTest::newRow("csv reescrito no lugar") << u"csv/produto.csv"_s << QByteArray("codigo;nome\n2;Sal\n");
        QTest::newRow("images") << u"images/7891000100200.jpg"_s << jpeg(Qt::blue);
        QTest::newRow("propaganda") << u"propaganda/banner.mp4"_s << QByteArray("outro filme");
    }
    void umaExecucaoPorMudanca()
    {
        QFETCH(QString, arquivo);
        QFETCH(QByteArray, conteudo);
        // Created before the write, so no signal can be missed between the change and the wait.
        QSignalSpy concluidas(&automatica(), &AtualizacaoAutomatica::execucaoConcluida);
        escreverArquivo(m_dados + u'/' + arquivo, conteudo);
        QTRY_COMPARE_WITH_TIMEOUT(concluidas.count(), 1, 30000);
        // The first argument of the first signal received is the success flag.
        QVERIFY(concluidas.first().first().toBool());
        // The run rewrote the image list inside csv/: that is no change of the shop's.
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(), 10000);
        // Counted again after the watcher has settled: a run that reacted to its own output would
        // show up here as a second one.
        QCOMPARE(concluidas.count(), 1);
        // The log names the top folder only: "csv/produto.csv" gives "csv", so the expected line
        // ends in "csv/".
        const QString pasta = arquivo.section(u'/', 0, 0);
        QVERIFY(logDoApp().contains(u"Atualização automática: 1 arquivo alterado em "_s + pasta + u"/\n"_s));
        // Proves that the run processed the new picture and did not merely start.
        if (pasta == u"images"_s)
            QVERIFY(lerArquivo(m_dados + u"/csv/listaImagens.csv"_s).contains("7891000100200.jpg;"));
    }

    void arquivoCrescendoNaoTerminou()
    {
        // Appending to a file tells a folder watch nothing: only its times say it still grows.
        const QString caminho = m_dados + u"/propaganda/grande.mp4"_s;
        int acrescimos = 0;
        QTimer acrescentar;
        acrescentar.setInterval(100);
        // Eight appends of 4096 bytes, 100 ms apart, bring the file from 4096 to 36864 bytes. The
        // timer fires inside the event loop that the wait below keeps running.
        connect(&acrescentar, &QTimer::timeout, this, [&] {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::Append));
            f.write(QByteArray(4096, 'x'));
            if (++acrescimos == 8)
                acrescentar.stop();
        });
        // Starts at -1 so that "no run started" cannot be mistaken for a run that started before
        // the first append.
        int acrescimosAoIniciar = -1;
        connect(&automatica(), &AtualizacaoAutomatica::execucaoIniciada, this,
                [&] { acrescimosAoIniciar = acrescimos; });
        QSignalSpy concluidas(&automatica(), &AtualizacaoAutomatica::execucaoConcluida);
        escreverArquivo(caminho, QByteArray(4096, 'x'));
        acrescentar.start();
        QTRY_COMPARE_WITH_TIMEOUT(concluidas.count(), 1, 30000);
        // The run may begin only after the last append; a lower number would mean that a
        // half-written file went into the packages.
        QCOMPARE(acrescimosAoIniciar, 8);
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(), 10000);
        QCOMPARE(concluidas.count(), 1);
        // The lambda refers to local counters, so it must not stay connected to the singleton
        // after this function returns.
        disconnect(&automatica(), &AtualizacaoAutomatica::execucaoIniciada, this, nullptr);
    }

    // Unsaved campaign edits hold an update back without cancelling it: the change stays pending
    // and the run follows once the flag is true again.
    void esperaCampanhasSalvas()
    {
        QSignalSpy concluidas(&automatica(), &AtualizacaoAutomatica::execucaoConcluida);
        listaCampanhasController().setIsAllSaved(false);
        escreverArquivo(m_dados + u"/propaganda/pendente.mp4"_s, "p");
        QTRY_VERIFY_WITH_TIMEOUT(
            logDoApp().contains(u"Atualização automática adiada: há alterações de campanhas não "
                                u"salvas"_s),
            30000);
        // Checked while the edits are still unsaved: the run has neither finished nor begun.
        QCOMPARE(concluidas.count(), 0);
        QVERIFY(!automatica().executando());
        listaCampanhasController().setIsAllSaved(true);
        QTRY_COMPARE_WITH_TIMEOUT(concluidas.count(), 1, 30000);
    }

    // A helper process holds the operations lock, so the change to csv/ must wait until that
    // process is gone.
    void esperaOperacaoDeOutroProcesso()
    {
        QSignalSpy concluidas(&automatica(), &AtualizacaoAutomatica::execucaoConcluida);
        TravaOutroProcesso trava(CoordenadorOperacoes::caminhoTrava(), "exportacao\n");
        const pid_t outro = trava.pid();
        QVERIFY(outro > 0);
        escreverArquivo(m_dados + u"/csv/defaultSugestao.csv"_s, "9\n");
        // The expected text carries the helper's PID and the operation written in the lock, so the
        // log tells which process is in the way and what it is doing.
        const QString adiada =
            u"Atualização automática adiada: Outro processo Lumivox (PID %1) está exportando os "
            u"dados."_s.arg(outro);
        QTRY_VERIFY_WITH_TIMEOUT(logDoApp().contains(adiada), 30000);
        QCOMPARE(concluidas.count(), 0);
        // Killing the holder frees the lock without any message to this process; the pending run
        // must find that out by itself.
        trava.matar();
        QTRY_COMPARE_WITH_TIMEOUT(concluidas.count(), 1, 30000);
        QVERIFY(concluidas.first().first().toBool());
        // Tried again quietly until the other process ended: the wait is told once.
        QCOMPARE(logDoApp().count(adiada), 1);
    }

    // Two processes must not watch the same data folder. The one that finds the watch lock taken
    // stays passive, names the holder in the log and takes over when the holder ends.
    void umProcessoPorPastaDeDados()
    {
        // The watcher has to let go of its own lock first, or the helper could not take it.
        automatica().parar();
        TravaOutroProcesso trava(CoordenadorOperacoes::caminhoTravaVigia(m_dados), {});
        const pid_t outro = trava.pid();
        QVERIFY(outro > 0);
        automatica().iniciar();
        QVERIFY(!automatica().vigiando());
        QVERIFY(logDoApp().contains(
            u"Atualização automática: o processo Lumivox (PID %1) já cuida da pasta de dados "_s.arg(outro)));
        trava.matar();
        // Taken over at the next reading of the setting.
        QTRY_VERIFY_WITH_TIMEOUT(automatica().vigiando(), 10000);
    }

    // With images/ missing the run fails. The failure must be recorded with its reason and must
    // not start another run until something changes in the folder.
    void falhaNaoRepeteEmLaco()
    {
        QSignalSpy concluidas(&automatica(), &AtualizacaoAutomatica::execucaoConcluida);
        const QString imagens = m_dados + u"/images"_s;
        const QString fora = m_ambiente->caminho(u"images-fora"_s);
        QVERIFY(QDir().rename(imagens, fora));
        QTRY_COMPARE_WITH_TIMEOUT(concluidas.count(), 1, 30000);
        QCOMPARE(concluidas.first().first().toBool(), false);
        // Read from storage instead of from the signal, because this is what other processes will
        // show as the last outcome.
        const auto ultima = UltimaAtualizacaoAutomatica::ler(true);
        QVERIFY(ultima && ultima->desfecho == UltimaAtualizacaoAutomatica::Desfecho::falha);
        QVERIFY2(ultima->motivo.contains(u"pasta de imagens não existe"_s), qPrintable(ultima->motivo));
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(), 10000);
        // Still one run after the watcher has settled: the failure itself did not bring a new try.
        QCOMPARE(concluidas.count(), 1);
        // The next change brings the next try, and the folder back is watched again.
        QVERIFY(QDir().rename(fora, imagens));
        QTRY_COMPARE_WITH_TIMEOUT(concluidas.count(), 2, 30000);
        QVERIFY(concluidas.at(1).first().toBool());
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(), 10000);
        // A new spy counts from zero, so the two runs seen above do not mix with the one caused by
        // this picture.
        QSignalSpy depois(&automatica(), &AtualizacaoAutomatica::execucaoConcluida);
        escreverArquivo(imagens + u"/7891000100301.jpg"_s, jpeg(Qt::green));
        QTRY_COMPARE_WITH_TIMEOUT(depois.count(), 1, 30000);
    }

    // An import puts new folders in the place of the watched ones. A watch tied to the old ones
    // would go deaf, so a picture is written afterwards to prove that changes are still noticed.
    void vigiaSegueImportacao()
    {
        const QString destino = m_ambiente->caminho(u"exportado"_s);
        QVERIFY(QDir().mkpath(destino));
        {
            const ReservaOperacao reserva =
                CoordenadorOperacoes::instancia().reservar(OperacaoDados::exportacao);
            QVERIFY(reserva);
            const DesfechoOperacao exportado = executarAteFim(executarExportacao(destino));
            QVERIFY(exportado);
        }
        // The export must leave nothing pending, or an automatic run could compete with the import
        // for the reservation.
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(), 10000);
        {
            const ReservaOperacao reserva =
                CoordenadorOperacoes::instancia().reservar(OperacaoDados::importacao);
            QVERIFY(reserva);
            const DesfechoOperacao importado = executarAteFim(executarImportacao(destino + u"/export.lvz"_s));
            QVERIFY2(importado, qPrintable(importado.falha.value_or(QString())));
        }
        // The folders are new ones now (a run may follow for them); a change in them is seen.
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(), 30000);
        // Created only after the import has settled, so a run caused by the import itself is not
        // counted.
        QSignalSpy concluidas(&automatica(), &AtualizacaoAutomatica::execucaoConcluida);
        escreverArquivo(m_dados + u"/images/7891000100400.jpg"_s, jpeg(Qt::yellow));
        QTRY_COMPARE_WITH_TIMEOUT(concluidas.count(), 1, 30000);
        QVERIFY(logDoApp().contains(u"Atualização automática: 1 arquivo alterado em images/\n"_s));
        QVERIFY(lerArquivo(m_dados + u"/csv/listaImagens.csv"_s).contains("7891000100400.jpg;"));
    }

    // The daily time runs the update even when nothing changed, at that time and not before.
    // The setting holds whole minutes: the next one is at most a minute away.
    void horarioDiarioSemMudanca()
    {
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(), 10000);
        const QDateTime agora = QDateTime::currentDateTime();
        // Seconds are dropped before the minute is added: at 14:02:37 the target is 14:03:00, 23
        // seconds away. The wait is never longer than 60 seconds, and the 75-second limit below
        // leaves room for a slow start.
        const QTime horario = QTime(agora.time().hour(), agora.time().minute()).addSecs(60);
        // QTime wraps at midnight: from 23:59 the next minute is 00:00, which belongs to the
        // following day. Without the added day the target would lie almost 24 hours in the past
        // and the "not before" check would prove nothing.
        const QDateTime alvo(horario == QTime(0, 0) ? agora.date().addDays(1) : agora.date(), horario);
        QSignalSpy iniciadas(&automatica(), &AtualizacaoAutomatica::execucaoIniciada);
        QSignalSpy concluidas(&automatica(), &AtualizacaoAutomatica::execucaoConcluida);
        QDateTime iniciadaEm;
        connect(&automatica(), &AtualizacaoAutomatica::execucaoIniciada, this,
                [&] { iniciadaEm = QDateTime::currentDateTime(); });
        ConfiguracaoAtualizacaoAutomatica::gravarHorario(horario);
        automatica().reconsiderar();
        QTRY_COMPARE_WITH_TIMEOUT(iniciadas.count(), 1, 75000);
        disconnect(&automatica(), &AtualizacaoAutomatica::execucaoIniciada, this, nullptr);
        // Cleared before the checks, so that a failed one does not leave the daily time set.
        ConfiguracaoAtualizacaoAutomatica::gravarHorario(std::nullopt);
        automatica().reconsiderar();
        QCOMPARE(iniciadas.first().first().toString(), u"horário "_s + horario.toString(u"HH:mm"_s));
        QVERIFY2(iniciadaEm >= alvo, qPrintable(iniciadaEm.toString(Qt::ISODateWithMs)));
        QTRY_COMPARE_WITH_TIMEOUT(concluidas.count(), 1, 30000);
        QVERIFY(concluidas.first().first().toBool());
        QVERIFY(logDoApp().contains(u"Atualização automática: horário "_s + horario.toString(u"HH:mm"_s) +
                                    u'\n'));
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(), 10000);
        // The same minute must not start a second run once the first is over.
        QCOMPARE(iniciadas.count(), 1);
    }
};

// A core application gives the event loop that timers and signals need; QImage works without a
// display.
QTEST_GUILESS_MAIN(TstAtualizacaoAutomatica)
#include "tst_atualizacaoAutomatica.moc"
