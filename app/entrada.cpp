#include "LumivoxEntrada.h"

#include "base/trabalhosProcesso.h"
#include "central/AlimentadorCentral.h"
#include "cli/Comandos.h"
#include "db/FilaEscrita.h"
#include "inicio/inicializacao.h"
#include "logs/LogOutputs.h"
#include "screens/KVNRetaguarda.h"
#include "screens/configurarJanela.h"
#include "widgedsUteis/acessibilidade.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

int iniciarJanela(QWidget *janela)
{
    const int codigo = lumivoxMain();
    if (codigo != 0)
        return codigo;
    // The window's loop also serves the terminals: it never waits on another process's lock.
    FilaEscrita::instancia().setSemEspera(true);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        // Closing the window ends the process: what runs on the workers is waited for (queued
        // work dropped) and kept database writes are stored before the objects they use go. The
        // feed to the central database goes first, as it bounds its own wait.
        AlimentadorCentral::instancia().encerrar();
        encerrarTrabalhosDoProcesso();
        FilaEscrita::instancia().descarregar();
        descarregarLogs();
    });
    KVNRetaguarda::instalarIdioma();
    // The host makes a plain widget: a screen reader should hear the program's main window.
    Acessibilidade::definirPapel(janela, QAccessible::Window);
    auto *layout = new QVBoxLayout(janela);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KVNRetaguarda(janela));
    // The host shows the window when this returns; the set-up follows the first drawing.
    QPointer<QWidget> alvo(janela);
    QTimer::singleShot(0, janela, [alvo] {
        if (alvo)
            configurarJanela(alvo);
    });
    return kLumivoxContinuar;
}

} // namespace

extern "C" Q_DECL_EXPORT int lumivoxEntrada(LumivoxHost *host)
{
    Inicializacao::criarObjetosDoLaco();
    if (host->janela)
        return iniciarJanela(host->janela);
    QStringList argumentos;
    for (int i = 1; i < host->argc; ++i)
        argumentos << QString::fromLocal8Bit(host->argv[i]);
    return executarComandos(argumentos);
}
