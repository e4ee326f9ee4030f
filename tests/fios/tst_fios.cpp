/*
 * Proves that calls made from the wrong thread end the process, by running each one in a child
 * process and looking at how it died. The same executable plays both parts: main() runs a single
 * case when the environment variable names one, and the QtTest suite otherwise. The suite starts
 * the child, waits for it, then checks its exit status and its error output. The case names in
 * casos() and in the test's data rows must match, as they are the only link between the two.
 */
#include "AmbienteTeste.h"

#include "base/fioPrincipal.h"
#include "db/FilaEscrita.h"
#include "db/iniciarTabelas.h"
#include "inicio/inicializacao.h"
#include "satisfacao/AlertaSatisfacao.h"
#include "terminais/RegistroTerminais.h"

#include <QProcess>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

// A call from a worker thread into an object that only the event loop may touch aborts the
// process in this build, naming the place. Each case runs in a child: this executable started
// again with the case's name in LUMIVOX_CASO_FIO.

namespace {

const char *const kVariavelCaso = "LUMIVOX_CASO_FIO";

// One scenario for the child. The preparation finishes before the call starts, so a worker never
// runs beside it.
struct Caso
{
    const char *nome;
    std::function<void()> preparo; // on the main thread
    std::function<void()> chamada; // on a worker, unless noPrincipal
    bool noPrincipal = false;
};

// Creates the objects on the main thread beforehand, so that in the cases using it the worker's
// call itself is what gets caught, not the creation of an object.
void prepararBanco()
{
    iniciarTabelas();
    Inicializacao::criarObjetosDoLaco();
}

void registrar()
{
    const IdentificacaoTerminal id = IdentificacaoTerminal::de(
        QStringLiteral("caixa 1"), QStringLiteral("loja"), QStringLiteral("00:11:22:33:44:55"),
        QStringLiteral("1.0"), QStringLiteral("127.0.0.1"));
    RegistroTerminais::instancia().registrar(id, OcorrenciaTerminal{}, QDateTime::currentMSecsSinceEpoch());
}

// The job is empty because only the thread that calls escrever matters here.
void escrever()
{
    FilaEscrita::instancia().escrever(QStringLiteral("nada"), [] {});
}

// The first two cases prepare nothing, so the worker is the first to ask for the objects and their
// creation is what must abort.
const QList<Caso> &casos()
{
    static const QList<Caso> lista{
        {"criadoPorTrabalhador", [] {}, [] { AlertaSatisfacao::instancia(); }},
        {"objetosCriadosPorTrabalhador", [] {}, [] { Inicializacao::criarObjetosDoLaco(); }},
        {"registroPorTrabalhador", prepararBanco, registrar},
        {"filaPorTrabalhador", prepararBanco, escrever},
        // The same calls on the main thread: the child itself works and ends cleanly.
        {"noFioPrincipal", prepararBanco,
         [] {
             registrar();
             escrever();
             AlertaSatisfacao::instancia().reiniciar();
         },
         true},
    };
    return lista;
}

// Ends with 0 when the call returned and 2 when the name is unknown. A worker call that fails to
// abort therefore ends normally, which the parent reports as a failure because it expects a crash.
int executarCaso(int argc, char **argv, const QByteArray &nome)
{
    QCoreApplication aplicacao(argc, argv);
    for (const Caso &caso : casos()) {
        if (nome != caso.nome)
            continue;
        caso.preparo();
        if (caso.noPrincipal) {
            caso.chamada();
        } else {
            std::unique_ptr<QThread> trabalhador(QThread::create(caso.chamada));
            trabalhador->start();
            // The main thread must wait: returning at once could end the child before the worker
            // made its call, and destroying a QThread that still runs is fatal in itself.
            trabalhador->wait();
        }
        return 0;
    }
    return 2;
}

} // namespace

class TstFios : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
#if !defined(LUMIVOX_AFIRMAR_FIOS)
        // A skip in initTestCase() skips the whole suite, since without the checks the children
        // would not abort.
        QSKIP("thread checks are compiled out of this build");
#endif
        m_ambiente = std::make_unique<AmbienteTeste>();
    }

    void chamadaForaDoLaco_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("lugar"); // empty: the child ends with 0
        QTest::newRow("criado por um trabalhador")
            << u"criadoPorTrabalhador"_s << u"AlertaSatisfacao::instancia"_s;
        QTest::newRow("objetos do laço criados por um trabalhador")
            << u"objetosCriadosPorTrabalhador"_s << u"Inicializacao::criarObjetosDoLaco"_s;
        QTest::newRow("registro chamado por um trabalhador")
            << u"registroPorTrabalhador"_s << u"RegistroTerminais::registrar"_s;
        QTest::newRow("fila chamada por um trabalhador")
            << u"filaPorTrabalhador"_s << u"FilaEscrita::escrever"_s;
        QTest::newRow("no fio principal") << u"noFioPrincipal"_s << QString();
    }

    void chamadaForaDoLaco()
    {
        QFETCH(QString, caso);
        QFETCH(QString, lugar);
        // Each child starts in a folder of its own: a database made by one never reaches another.
        const QString pasta = m_ambiente->caminho(caso);
        QVERIFY(QDir().mkpath(pasta));
        QProcess filho;
        filho.setWorkingDirectory(pasta);
        // The child's environment is replaced as a whole, so it starts from a copy of this one and
        // only the case name is added.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QString::fromLatin1(kVariavelCaso), caso);
        filho.setProcessEnvironment(ambiente);
        filho.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(filho.waitForFinished(120000));
        const QString erro = QString::fromUtf8(filho.readAllStandardError());
        if (lugar.isEmpty()) {
            QCOMPARE(filho.exitStatus(), QProcess::NormalExit);
            QVERIFY2(filho.exitCode() == 0, qPrintable(erro));
            QVERIFY2(!erro.contains(u"Wrong thread"_s), qPrintable(erro));
            return;
        }
        // An abort ends the child by a signal, which Qt reports as CrashExit. The text is checked
        // too, so a crash for another reason, or in another place, does not pass.
        QCOMPARE(filho.exitStatus(), QProcess::CrashExit);
        QVERIFY2(erro.contains(u"Wrong thread: "_s) && erro.contains(lugar), qPrintable(erro));
    }

private:
    std::unique_ptr<AmbienteTeste> m_ambiente;
};

int main(int argc, char **argv)
{
    // Decided before an application object exists, because executarCaso() makes its own and a
    // process may have only one.
    const QByteArray caso = qgetenv(kVariavelCaso);
    if (!caso.isEmpty())
        return executarCaso(argc, argv, caso);
    QCoreApplication aplicacao(argc, argv);
    TstFios teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_fios.moc"
