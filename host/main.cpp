// Owns the process, the application object and the top-level window; loads data/app.so from
// the executable's own folder and hands control to its entry point. With a command on the
// command line no window is made and the run stays headless.
#include "LumivoxEntrada.h"
#include "TemaJanelaLinux.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibrary>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

LumivoxEntradaFn carregarEntrada(QLibrary &biblioteca)
{
    biblioteca.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/data/app.so"));
    if (!biblioteca.load()) {
        std::fprintf(stderr, "Lumivox: não foi possível carregar data/app.so: %s\n",
                     qPrintable(biblioteca.errorString()));
        return nullptr;
    }
    auto entrada = reinterpret_cast<LumivoxEntradaFn>(biblioteca.resolve(kLumivoxEntrada));
    if (!entrada)
        std::fprintf(stderr, "Lumivox: data/app.so não tem o ponto de entrada %s\n", kLumivoxEntrada);
    return entrada;
}

int executarComando(int argc, char **argv)
{
    QCoreApplication aplicacao(argc, argv);
    QLibrary biblioteca;
    const LumivoxEntradaFn entrada = carregarEntrada(biblioteca);
    if (!entrada)
        return 1;
    LumivoxHost host{argc, argv, nullptr};
    const int codigo = entrada(&host);
    if (codigo != kLumivoxContinuar)
        return codigo;
    return QCoreApplication::exec();
}

int executarJanela(int argc, char **argv)
{
    QApplication aplicacao(argc, argv);
    if (!QGuiApplication::primaryScreen()) {
        std::fprintf(stderr, "Lumivox: não foi possível criar a janela (nenhuma tela disponível).\n");
        return 1;
    }
    QLibrary biblioteca;
    const LumivoxEntradaFn entrada = carregarEntrada(biblioteca);
    if (!entrada)
        return 1;

    // Created hidden at its requested place and size; the application settles it once its first
    // screen exists.
    auto janela = std::make_unique<QWidget>();
    janela->setWindowTitle(QStringLiteral("ConfiguradorKVN_42"));
    janela->setGeometry(10, 10, 1280, 720);
    // A child of the window, so it is freed with it (never on the stack: the window deletes
    // its children).
    new TemaJanelaLinux(janela.get());

    LumivoxHost host{argc, argv, janela.get()};
    const int codigo = entrada(&host);
    if (codigo != kLumivoxContinuar)
        return codigo;
    janela->show();
    const int fim = QApplication::exec();
    // The window and everything the application placed in it go before the library is unloaded.
    janela.reset();
    return fim;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        return executarComando(argc, argv);
    return executarJanela(argc, argv);
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: libdbus keeps one block for the whole process when no session bus
// answers (Xvfb, a bare session); not ours, and leak checking would turn a clean close into
// exit code 1.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif
