/*
 * Checks the main window's setup from two sides. One test hands a plain QWidget to
 * configurarJanela and reads back its title, size limits and position; the other runs the program
 * through ProcessoLumivox with an unusable database path and reads its exit code and log. Both
 * rely on the environment made in initTestCase.
 */
#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"

#include "screens/configurarJanela.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

class TstJanela : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;

private slots:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    void configuracaoDaJanela()
    {
        QWidget janela;
        janela.setWindowTitle(QStringLiteral("ConfiguradorKVN_42"));
        janela.setGeometry(10, 10, 1280, 720);
        janela.show();
        configurarJanela(&janela);
        QCOMPARE(janela.windowTitle(), QStringLiteral("Lumivox"));
        QCOMPARE(janela.size(), QSize(800, 600));
        QCOMPARE(janela.minimumSize(), QSize(800, 600));
        QVERIFY(janela.isVisible());
        const QRect area = janela.screen()->availableGeometry();
        // QRect::center() rounds to whole pixels, so an even width has no exact middle: 800 pixels
        // starting at 0 give 399. Hence the one pixel of slack.
        QVERIFY(qAbs(janela.frameGeometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(janela.frameGeometry().center().y() - area.center().y()) <= 1);
        // It cannot be made smaller afterwards.
        janela.resize(300, 200);
        QCOMPARE(janela.size(), QSize(800, 600));
    }

    void semBancoNaoAbreJanela()
    {
        // A database that cannot be opened ends the start before any window is made.
        const QString pasta = m_ambiente->caminho(QStringLiteral("semBanco"));
        QDir().mkpath(pasta);
        // A plain file holding this name keeps a folder of the same name from being created or
        // entered.
        escreverArquivo(pasta + QStringLiteral("/database"), "not a folder");
        ProcessoLumivox lumivox(pasta, m_ambiente->localAppData());
        lumivox.definir(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const auto r = lumivox.executar({}, 60000);
        // Checked first, because an exit code means something only after a normal exit.
        QVERIFY(r.terminouNormalmente);
        QCOMPARE(r.codigo, 1);
        QVERIFY(lerArquivo(pasta + QStringLiteral("/app.log")).contains("Falha ao carregar Banco"));
    }
};

QTEST_MAIN(TstJanela)
#include "tst_janela.moc"
