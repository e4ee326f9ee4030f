/*
 * Checks the state behind a progress bar: how stages and files add up to a fraction, when change
 * signals fire, and when and how the remaining time is estimated. Each test builds its own
 * controllers, so counters do not leak between tests. The start time of the file count is kept
 * outside them, so iniciarContagemArquivos has to be called before each timed run of
 * atualizarUiProgressBar.
 */
#include "base/dataHora.h"
#include "utils/progresso/PercentBarController.h"
#include "utils/progresso/tempoEstimado.h"

#include <QSignalSpy>
#include <QTest>

class TstProgresso : public QObject
{
    Q_OBJECT

private slots:
    void etapasEPercentual()
    {
        PercentBarController c;
        QSignalSpy etapas(&c, &PercentBarController::contadorEtapasChanged);
        QSignalSpy descricao(&c, &PercentBarController::descricaoEtapaChanged);
        c.initialSettingsBarraDeProgresso(7, QStringLiteral("Atualizando"));
        QCOMPARE(etapas.count(), 0); // already 0: nobody notified
        c.progredirEtapa(QStringLiteral("Preparando dados..."));
        QCOMPARE(c.getDescricaoEtapa(), std::optional<QString>(QStringLiteral("(1/7) Preparando dados...")));
        QCOMPARE(etapas.count(), 1);
        QCOMPARE(descricao.count(), 1);
        c.progredirEtapa(QStringLiteral("b"));
        c.progredirEtapa(QStringLiteral("c"));
        c.setTotalArquivos(160);
        // The value returned is the count before the increment: 0 for the first file and 39 for
        // the last, leaving 40 counted.
        for (int i = 0; i < 40; ++i)
            QCOMPARE(c.incrementar(), i);
        // Stages and files weigh the same: 3 stages plus 40 files done, out of 7 stages plus 160
        // files, gives 43/167, about 0.26.
        QVERIFY(qAbs(c.getCurrentPercent() - 43.0 / 167.0) < 1e-12);

        // A new run resets everything but the visibility flag.
        c.setShowPercentBar(true);
        c.initialSettingsBarraDeProgresso(3, QStringLiteral("Exportando"));
        QCOMPARE(c.getContadorArquivos(), 0);
        QCOMPARE(c.getContadorEtapas(), 0);
        QCOMPARE(c.getDescricaoEtapa(), std::nullopt);
        QCOMPARE(c.getTitulo(), QStringLiteral("Exportando"));
        QVERIFY(c.getShowPercentBar());
    }

    void notificaSoNaMudanca()
    {
        PercentBarController c;
        QSignalSpy mostrar(&c, &PercentBarController::showPercentBarChanged);
        QSignalSpy tempo(&c, &PercentBarController::tempoEstimadoChanged);
        c.setShowPercentBar(false);
        QCOMPARE(mostrar.count(), 0);
        c.setShowPercentBar(true);
        c.setShowPercentBar(true);
        QCOMPARE(mostrar.count(), 1);
        c.setTempoEstimado(5);
        c.setTempoEstimado(5);
        c.setTempoEstimado(std::nullopt);
        // One signal for the change to 5, none for the repeat, and one for clearing the value.
        QCOMPARE(tempo.count(), 2);
    }

    // Below 120 the text stays in seconds; from there it splits into minutes and unpadded seconds.
    // Hours are not used: 3725 = 62 * 60 + 5 gives "62min5s".
    void textoEstimativa_data()
    {
        QTest::addColumn<int>("s");
        QTest::addColumn<QString>("texto");
        QTest::newRow("95") << 95 << "Tempo estimado: 95 segundos";
        QTest::newRow("119") << 119 << "Tempo estimado: 119 segundos";
        QTest::newRow("120") << 120 << "Tempo estimado: 2min0s";
        QTest::newRow("150") << 150 << "Tempo estimado: 2min30s";
        QTest::newRow("177") << 177 << "Tempo estimado: 2min57s";
        QTest::newRow("3725") << 3725 << "Tempo estimado: 62min5s";
    }
    void textoEstimativa()
    {
        QFETCH(int, s);
        QFETCH(QString, texto);
        QCOMPARE(calculateTempoEstimado(s), texto);
    }

    // 250 files, 120 s elapsed: the first estimate comes after the 101st file, the next after
    // the 202nd, none in between.
    void estimativaACada101()
    {
        PercentBarController c;
        c.initialSettingsBarraDeProgresso(7, QStringLiteral("Atualizando"));
        c.setTotalArquivos(250);
        QSignalSpy tempo(&c, &PercentBarController::tempoEstimadoChanged);
        // The start is put 120.5 s in the past, in microseconds. Both 120 and 120.5 truncate to
        // 177 at file 101, but 121 would give 178, so the loop must run quickly.
        iniciarContagemArquivos(agoraMicros() - 120LL * 1000000 - 500000);
        for (int i = 1; i <= 250; ++i) {
            atualizarUiProgressBar(c);
            if (i == 100)
                QCOMPARE(c.getTempoEstimado(), std::nullopt);
            if (i == 101)
                QCOMPARE(c.getTempoEstimado(), std::optional<int>(177)); // trunc(120 / 101 * 149)
        }
        QCOMPARE(tempo.count(), 2); // set after the 101st and changed after the 202nd
        // 48 files remain after the 202nd, so 120 / 202 * 48 = 28.5 is cut to 28. The literal
        // 120.0 matters, as integer division would give 0.
        QCOMPARE(c.getTempoEstimado(), std::optional<int>(static_cast<int>(120.0 / 202 * 48)));

        PercentBarController d;
        d.setTotalArquivos(100);
        // Restarts the shared count for the second controller. With 100 files the 101st is not
        // reached, so no estimate appears.
        iniciarContagemArquivos(agoraMicros());
        for (int i = 0; i < 100; ++i)
            atualizarUiProgressBar(d);
        QCOMPARE(d.getTempoEstimado(), std::nullopt);
    }

    void controladoresDoProcesso()
    {
        // Compares addresses: the two accessors must refer to different objects, and repeated
        // calls to the same accessor must give the same one.
        QVERIFY(&progressAtualizacaoController() != &progressImportOrExportController());
        QCOMPARE(&progressAtualizacaoController(), &progressAtualizacaoController());
    }
};

QTEST_GUILESS_MAIN(TstProgresso)
#include "tst_progresso.moc"
