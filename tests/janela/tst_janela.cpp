#include "AmbienteTeste.h"

#include "screens/configurarJanela.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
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
        escreverArquivo(pasta + QStringLiteral("/database"), "not a folder");
        QProcess p;
        p.setWorkingDirectory(pasta);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(ambiente);
        p.start(AmbienteTeste::executavel(), {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(lerArquivo(pasta + QStringLiteral("/app.log")).contains("Falha ao carregar Banco"));
    }
};

QTEST_MAIN(TstJanela)
#include "tst_janela.moc"
