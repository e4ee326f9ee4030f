// Times the server log view on the configuration screen inside the real main window: from the
// click on "Verificar Registros" to the first paint of the log's text, the longest the event loop
// was kept busy meanwhile, and the process's memory. Runs in the current directory, whose
// servidorAcesso.log is the log shown (rodar.sh makes one). Prints the median of each figure.
// Usage: bench_logView [runs] (offscreen or Xvfb).

#include "db/iniciarTabelas.h"
#include "screens/KVNRetaguarda.h"
#include "screens/TelaConfiguracao.h"
#include "screens/TelaPrincipal.h"
#include "widgedsUteis/LogViewTV.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Resident and peak resident memory of this process, in MB.
double memoriaMb(const char *campo)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : status.readAll().split('\n')) {
        if (linha.startsWith(campo))
            return linha.mid(qstrlen(campo)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double mediana(std::vector<double> valores)
{
    std::sort(valores.begin(), valores.end());
    const size_t n = valores.size();
    return n % 2 ? valores[n / 2] : (valores[n / 2 - 1] + valores[n / 2]) / 2;
}

// Notes the first paint of the log's text after it has content.
class VigiaPintura : public QObject
{
public:
    QElapsedTimer *relogio = nullptr;
    QPlainTextEdit *texto = nullptr;
    double pintadoEm = -1;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint && texto && objeto == texto->viewport() && pintadoEm < 0 &&
            !texto->toPlainText().isEmpty())
            pintadoEm = double(relogio->nsecsElapsed()) / 1e6;
        return QObject::eventFilter(objeto, evento);
    }
};

void semRuido(QtMsgType tipo, const QMessageLogContext &, const QString &texto)
{
    if (tipo != QtDebugMsg && !texto.contains(QLatin1String("propagateSizeHints")))
        std::fprintf(stderr, "%s\n", qPrintable(texto));
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(semRuido);
    QApplication app(argc, argv);
    const int execucoes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (!QFile::exists(QStringLiteral("servidorAcesso.log"))) {
        std::fprintf(stderr, "servidorAcesso.log missing in the current directory\n");
        return 1;
    }
    QStandardPaths::setTestModeEnabled(true);
    iniciarTabelas();

    KVNRetaguarda janela;
    janela.resize(1280, 800);
    janela.show();
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    auto *tela = qobject_cast<TelaConfiguracao *>(janela.telaPrincipal()->corpo());
    QPushButton *registros = tela->findChild<QPushButton *>(QStringLiteral("botaoRegistros"));
    QPushButton *voltar = tela->findChild<QPushButton *>(QStringLiteral("botaoVoltar"));
    const double antes = memoriaMb("VmRSS:");
    const double picoAntes = memoriaMb("VmHWM:");

    std::vector<double> naTela, completo, clique, travado, memoria;
    VigiaPintura vigia;
    for (int r = 0; r < execucoes; ++r) {
        QElapsedTimer relogio;
        vigia.relogio = &relogio;
        vigia.texto = nullptr;
        vigia.pintadoEm = -1;
        // The loop's longest turn: a 1 ms timer that notes how late each tick is.
        double maiorVolta = 0;
        QElapsedTimer volta;
        QTimer sonda;
        sonda.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sonda, &QTimer::timeout, [&] {
            maiorVolta = std::max(maiorVolta, double(volta.nsecsElapsed()) / 1e6);
            volta.start();
        });
        relogio.start();
        volta.start();
        sonda.start(1);
        registros->click();
        clique.push_back(double(volta.nsecsElapsed()) / 1e6);
        volta.start();
        LogViewTV *log = tela->findChild<LogViewTV *>();
        vigia.texto = log->caixaTexto();
        vigia.texto->viewport()->installEventFilter(&vigia);
        double tudo = -1;
        while ((vigia.pintadoEm < 0 || tudo < 0) && relogio.elapsed() < 120'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (tudo < 0 && log->carregado())
                tudo = double(relogio.nsecsElapsed()) / 1e6;
        }
        sonda.stop();
        naTela.push_back(vigia.pintadoEm);
        completo.push_back(tudo);
        travado.push_back(maiorVolta);
        memoria.push_back(memoriaMb("VmRSS:"));
        if (qEnvironmentVariableIsSet("BENCH_DETALHE"))
            std::printf("  execucao %d: pintado %.1f ms, rss %.1f MB, pico %.1f MB\n", r, vigia.pintadoEm,
                        memoria.back(), memoriaMb("VmHWM:"));
        voltar->click();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // Without a running event loop, deleteLater() would keep every closed view alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("log: %.1f MB, %d execucoes\n",
                QFile(QStringLiteral("servidorAcesso.log")).size() / 1048576.0, execucoes);
    std::printf("  clique ate o texto pintado (ms)       %10.1f\n", mediana(naTela));
    std::printf("  clique ate todas as linhas na caixa   %10.1f\n", mediana(completo));
    std::printf("  o clique em si (ms)                   %10.1f\n", mediana(clique));
    std::printf("  maior volta do laco depois (ms)       %10.1f\n", mediana(travado));
    std::printf("  memoria residente antes (MB)          %10.1f\n", antes);
    std::printf("  memoria residente com o log (MB)      %10.1f\n", mediana(memoria));
    std::printf("  pico antes do primeiro clique (MB)    %10.1f\n", picoAntes);
    std::printf("  pico de memoria do processo (MB)      %10.1f\n", memoriaMb("VmHWM:"));
    return 0;
}
