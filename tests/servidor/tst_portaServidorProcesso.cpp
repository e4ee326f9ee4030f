// The real executable with a mistyped server port: "Lumivox servidor" refuses it with a clear
// message and code 1 before it touches anything, never serving on the terminals' port.
#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"

#include <QDir>
#include <QtTest>

class TstPortaServidorProcesso : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase() { m_amb = std::make_unique<AmbienteTeste>(); }

    void portaInvalidaRecusada_data()
    {
        QTest::addColumn<QString>("valor");
        for (const char *v : {"abc", "-1", "70000", "8000x", ""})
            QTest::addRow("'%s'", v) << QString::fromLatin1(v);
    }

    void portaInvalidaRecusada()
    {
        QFETCH(QString, valor);
        const QString pasta = m_amb->caminho(QStringLiteral("programa"));
        QVERIFY(QDir().mkpath(pasta));
        ProcessoLumivox lumivox(pasta, m_amb->localAppData());
        lumivox.definir(QStringLiteral("LUMIVOX_PORTA_SERVIDOR"), valor);
        const ProcessoLumivox::Resultado r = lumivox.executar({QStringLiteral("servidor")}, 60000);
        QVERIFY2(ProcessoLumivox::semRelatorioDeFalha(r.erro), r.erro.constData());
        QVERIFY(r.terminouNormalmente);
        QCOMPARE(r.codigo, 1);
        QVERIFY2(QString::fromUtf8(r.erro).contains(QStringLiteral("LUMIVOX_PORTA_SERVIDOR inválida: \"") +
                                                    valor + QLatin1Char('"')),
                 r.erro.constData());
        QCOMPARE(arvore(pasta), QStringList()); // no log, no database
    }
};

QTEST_GUILESS_MAIN(TstPortaServidorProcesso)
#include "tst_portaServidorProcesso.moc"
