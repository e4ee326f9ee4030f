#include "AmbienteTeste.h"

#include "logs/LogOutputs.h"
#include "logs/LogPrinterS.h"
#include "logs/loggers.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {
// Microseconds since the epoch of a local date-time plus extra microseconds.
qint64 micros(const QString &local, int extraMicros)
{
    const QDateTime dt = QDateTime::fromString(local, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return dt.toMSecsSinceEpoch() * 1000 + extraMicros;
}
} // namespace

class TstLogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    void linhaImpressa_data()
    {
        QTest::addColumn<qint64>("hora");
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("sem microssegundos")
            << micros(QStringLiteral("2024-03-07T14:05:09.123"), 0) << QString()
            << QStringList{QStringLiteral("2024-03-07T14:05:09.123|error|falhou")};
        QTest::newRow("com microssegundos")
            << micros(QStringLiteral("2024-03-07T14:05:09.123"), 456) << QString()
            << QStringList{QStringLiteral("2024-03-07T14:05:09.123456|error|falhou")};
        QTest::newRow("microssegundos com zeros à esquerda")
            << micros(QStringLiteral("2024-12-31T23:59:59.000"), 7) << QString()
            << QStringList{QStringLiteral("2024-12-31T23:59:59.000007|error|falhou")};
        QTest::newRow("stack como segundo elemento")
            << micros(QStringLiteral("2024-03-07T14:05:09.123"), 0) << QStringLiteral("#0 a\n#1 b")
            << QStringList{QStringLiteral("2024-03-07T14:05:09.123|error|falhou"),
                           QStringLiteral("#0 a\n#1 b")};
    }

    void linhaImpressa()
    {
        QFETCH(qint64, hora);
        QFETCH(QString, stack);
        QFETCH(QStringList, esperado);
        const LogEvento evento{LogNivel::error, QStringLiteral("falhou"), stack, hora};
        QCOMPARE(LogPrinterS().imprimir(evento), esperado);
    }

    void filtroDeProducao()
    {
        const LogFilterS filtro = FiltroDefaultProducao();
        for (LogNivel n : {LogNivel::info, LogNivel::warning, LogNivel::error})
            QVERIFY(filtro.deveRegistrar(LogEvento{n, {}, {}, 0}));
        for (LogNivel n : {LogNivel::verbose, LogNivel::debug})
            QVERIFY(!filtro.deveRegistrar(LogEvento{n, {}, {}, 0}));
    }

    // The application log holds what info/error write, never debug lines, and the error
    // object of a failure is not part of the output.
    void arquivoDaAplicacao()
    {
        logger().d(QStringLiteral("depuração escondida"));
        logger().i(QStringLiteral("linha de info"));
        loggerBanco().e(QStringLiteral("linha de erro"), QStringLiteral("pilha"));
        const QStringList linhas =
            QString::fromUtf8(lerArquivo(QStringLiteral("app.log"))).split(QLatin1Char('\n'));
        QCOMPARE(linhas.size(), 4); // three lines plus the empty text after the last line feed
        QVERIFY(linhas[0].endsWith(QStringLiteral("|info|linha de info")));
        QVERIFY(linhas[1].endsWith(QStringLiteral("|error|linha de erro")));
        QCOMPARE(linhas[2], QStringLiteral("pilha"));
        QVERIFY(!linhas.join(QString()).contains(QStringLiteral("depuração")));
    }

    void clearLogReabreMesmoSemArquivo()
    {
        FileOutputS saida(QStringLiteral("saida.log"));
        saida.init();
        saida.output({QStringLiteral("antes")});
        QVERIFY(QFile::remove(QStringLiteral("saida.log")));
        saida.clearLog();
        QVERIFY(saida.aberto());
        saida.output({QStringLiteral("depois")});
        QCOMPARE(lerArquivo(QStringLiteral("saida.log")), QByteArray("depois\n"));
    }

    void clearLogEsvaziaOArquivo()
    {
        FileOutputS saida(QStringLiteral("limpar.log"));
        saida.init();
        saida.output({QStringLiteral("um"), QStringLiteral("dois")});
        saida.clearLog();
        QCOMPARE(lerArquivo(QStringLiteral("limpar.log")), QByteArray());
        saida.output({QStringLiteral("três")});
        QCOMPARE(lerArquivo(QStringLiteral("limpar.log")), QStringLiteral("três\n").toUtf8());
    }

    // Past its size a log becomes "<name>.1" (the older ones shifted) and a new file is
    // started. Two writers of one file, as two processes are, lose no line and cut none (at a
    // rotation one writer's line may land just before the other's in the older file); each
    // writer's lines stay in order.
    void rotacaoSemPerderNemCortarLinhas()
    {
        constexpr qint64 limite = 2000;
        FileOutputS a(QStringLiteral("rot.log"), limite, 20);
        FileOutputS b(QStringLiteral("rot.log"), limite, 20);
        a.init();
        b.init(false);
        QStringList escritas;
        for (int i = 0; i < 500; ++i) {
            const QString linha =
                QStringLiteral("linha %1 ").arg(i, 4, 10, QLatin1Char('0')) + QString(20, u'x');
            (i % 3 == 0 ? b : a).output({linha});
            escritas << linha;
        }
        QStringList lidas;
        for (int n = 20; n >= 0; --n) {
            const QString nome = n ? QStringLiteral("rot.log.%1").arg(n) : QStringLiteral("rot.log");
            if (!QFile::exists(nome))
                continue;
            QVERIFY2(QFileInfo(nome).size() < limite + 2 * 32, qPrintable(nome));
            QStringList linhas = QString::fromUtf8(lerArquivo(nome)).split(u'\n');
            QCOMPARE(linhas.takeLast(), QString());
            lidas += linhas;
        }
        QVERIFY(QFile::exists(QStringLiteral("rot.log.7")));
        QStringList deB;
        for (const QString &linha : std::as_const(lidas)) {
            if (linha.mid(6, 4).toInt() % 3 == 0)
                deB << linha;
        }
        QVERIFY(std::is_sorted(deB.cbegin(), deB.cend()));
        std::sort(lidas.begin(), lidas.end());
        QCOMPARE(lidas, escritas);
    }

    // Only a few old files are kept: the oldest is dropped, the newest lines always stay.
    void rotacaoGuardaPoucos()
    {
        FileOutputS saida(QStringLiteral("poucos.log"), 1000, 2);
        saida.init();
        QStringList escritas;
        for (int i = 0; i < 300; ++i) {
            escritas << QStringLiteral("linha %1 ").arg(i, 4, 10, QLatin1Char('0')) + QString(20, u'x');
            saida.output({escritas.last()});
        }
        QStringList lidas;
        for (const char *nome : {"poucos.log.2", "poucos.log.1", "poucos.log"}) {
            QStringList linhas = QString::fromUtf8(lerArquivo(QLatin1String(nome))).split(u'\n');
            QCOMPARE(linhas.takeLast(), QString());
            lidas += linhas;
        }
        QVERIFY(!QFile::exists(QStringLiteral("poucos.log.3")));
        QVERIFY(lidas.size() >= 2 * 1000 / 32);
        QCOMPARE(lidas, escritas.mid(escritas.size() - lidas.size()));

        // Emptying the log takes its older files with it.
        saida.clearLog();
        QVERIFY(!QFile::exists(QStringLiteral("poucos.log.1")));
        QVERIFY(!QFile::exists(QStringLiteral("poucos.log.2")));
        QCOMPARE(lerArquivo(QStringLiteral("poucos.log")), QByteArray());
    }

    // The access log keeps the previous run's lines until its logger is first used.
    void logDoServidorSoAbreNoPrimeiroUso()
    {
        escreverArquivo(QStringLiteral("servidorAcesso.log"), "linha da execução anterior\n");
        logger().i(QStringLiteral("qualquer coisa"));
        QCOMPARE(lerArquivo(QStringLiteral("servidorAcesso.log")),
                 QByteArray("linha da execução anterior\n"));
        loggerServidor().i(QStringLiteral("primeiro acesso"));
        const QByteArray conteudo = lerArquivo(getFileServidor());
        QVERIFY(conteudo.endsWith("|info|primeiro acesso\n"));
        QVERIFY(!conteudo.contains("anterior"));
        apagarLogServidor();
        QCOMPARE(lerArquivo(getFileServidor()), QByteArray());
    }

    // Lines of the event loop's thread are written once per loop turn; a worker's line goes
    // through at once, after the held ones, so the order in the file is the order of the calls.
    void linhasEscritasPorVoltaDoLaco()
    {
        const auto bruto = [] {
            QFile f(QStringLiteral("app.log"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        logger().i(QStringLiteral("antes da volta"));
        QVERIFY(!bruto().contains("antes da volta"));
        QEventLoop laco;
        QTimer::singleShot(0, &laco, &QEventLoop::quit);
        laco.exec();
        QVERIFY(bruto().contains("|info|antes da volta\n"));

        logger().i(QStringLiteral("retida"));
        std::unique_ptr<QThread> trabalhador(
            QThread::create([] { logger().i(QStringLiteral("do trabalhador")); }));
        trabalhador->start();
        QVERIFY(trabalhador->wait(5000));
        const QByteArray conteudo = bruto();
        QVERIFY(conteudo.contains("do trabalhador"));
        QVERIFY(conteudo.indexOf("|retida\n") >= 0);
        QVERIFY(conteudo.indexOf("|retida\n") < conteudo.indexOf("|do trabalhador\n"));
    }

private:
    std::unique_ptr<AmbienteTeste> m_ambiente;
};

QTEST_GUILESS_MAIN(TstLogs)
#include "tst_logs.moc"
