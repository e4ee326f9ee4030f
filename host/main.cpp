// Owns the process and the application object, loads data/app.so from the executable's own
// folder and hands control to its entry point.
#include "LumivoxEntrada.h"

#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> aplicacao = std::make_unique<QCoreApplication>(argc, argv);

    QLibrary biblioteca(QCoreApplication::applicationDirPath() + QStringLiteral("/data/app.so"));
    if (!biblioteca.load()) {
        std::fprintf(stderr, "Lumivox: não foi possível carregar data/app.so: %s\n",
                     qPrintable(biblioteca.errorString()));
        return 1;
    }
    auto entrada = reinterpret_cast<LumivoxEntradaFn>(biblioteca.resolve(kLumivoxEntrada));
    if (!entrada) {
        std::fprintf(stderr, "Lumivox: data/app.so não tem o ponto de entrada %s\n", kLumivoxEntrada);
        return 1;
    }
    LumivoxHost host{argc, argv, nullptr};
    const int codigo = entrada(&host);
    if (codigo != kLumivoxContinuar)
        return codigo;
    return QCoreApplication::exec();
}
