#include "LumivoxEntrada.h"

#include "cli/Comandos.h"
#include "controller/recarregarCampanhas.h"
#include "logs/loggers.h"
#include "main.h"
#include "screens/KVNRetaguarda.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Once the first screen has been drawn: minimum and size 800 by 600, centred in the work area,
// titled "Lumivox", raised and shown.
void configurarJanela(QWidget *janela)
{
    janela->setMinimumSize(800, 600);
    janela->resize(800, 600);
    if (QScreen *tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        QRect moldura = janela->frameGeometry();
        moldura.moveCenter(area.center());
        janela->move(moldura.topLeft());
    }
    janela->setWindowTitle(QStringLiteral("Lumivox"));
    janela->show();
    janela->raise();
    janela->activateWindow();
}

int iniciarJanela(QWidget *janela)
{
    const int codigo = lumivoxMain();
    if (codigo != 0)
        return codigo;
    try {
        recarregarListaCampanhas();
    } catch (const std::exception &) {
        logger().e(QStringLiteral("Falha ao recarregar campanhas"));
    }
    KVNRetaguarda::instalarIdioma();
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
    if (host->janela)
        return iniciarJanela(host->janela);
    QStringList argumentos;
    for (int i = 1; i < host->argc; ++i)
        argumentos << QString::fromLocal8Bit(host->argv[i]);
    return executarComandos(argumentos);
}
