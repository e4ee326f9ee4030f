#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"
#include "ServidorX.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

// The real program with its window on a private X server, closed the way a window manager
// closes it.
class TstJanelaProcesso : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    // Opens, visits every navigation tile (each changes the screen), closes with
    // WM_DELETE_WINDOW: exit code 0, nothing reported by the sanitizers, the log complete.
    void abrirNavegarFechar()
    {
        ServidorX x;
        QVERIFY2(x.iniciado(), "Xvfb não iniciou");
        // The first start adopts the sample folder beside the program.
        copiarPasta(QStringLiteral(LUMIVOX_BIN_DIR "/Exemplo"),
                    m_ambiente->caminho(QStringLiteral("Exemplo")));
        ProcessoLumivox lumivox(m_ambiente->raiz(), m_ambiente->localAppData());
        lumivox.definir(QStringLiteral("DISPLAY"), x.nomeDisplay());
        std::unique_ptr<QProcess> processo(lumivox.iniciar({}));
        const auto janela = x.esperarJanela(QStringLiteral("Lumivox"), 60000);
        QVERIFY2(janela, processo->readAllStandardError().constData());
        QTRY_COMPARE_WITH_TIMEOUT(x.geometria(*janela).size(), QSize(800, 600), 20000);

        // Tiles: three at the top of the navigation column (the third is "Terminais"), two at
        // its bottom, 100 pixels each; at 800x600 they fill the column.
        const QRect corpo(120, 120, 660, 460);
        const int alturasTiles[] = {150, 250, 350, 450, 550};
        for (int y : alturasTiles) {
            const QByteArray antes = x.resumoPixels(*janela, corpo);
            x.clicar(*janela, 50, y);
            QTRY_VERIFY_WITH_TIMEOUT(x.resumoPixels(*janela, corpo) != antes, 20000);
            QTest::qWait(300); // let the screen settle before the next click reads it
        }

        x.pedirFechamento(*janela);
        QVERIFY(processo->waitForFinished(60000));
        const QByteArray erro = processo->readAllStandardError();
        QVERIFY2(ProcessoLumivox::semRelatorioDeFalha(erro), erro.constData());
        QCOMPARE(processo->exitStatus(), QProcess::NormalExit);
        QCOMPARE(processo->exitCode(), 0);
        const QByteArray log = lerArquivo(m_ambiente->caminho(QStringLiteral("app.log")));
        QVERIFY(log.contains("Iniciando Lumivox."));
        QVERIFY(log.contains("Servidor avaliado."));
    }
};

QTEST_GUILESS_MAIN(TstJanelaProcesso)
#include "tst_janelaProcesso.moc"
