/*
 * Sizes and places the window before showing it, so that a hidden one first appears in place.
 */
#include "screens/configurarJanela.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void configurarJanela(QWidget *janela)
{
    janela->setMinimumSize(800, 600);
    janela->resize(800, 600);
    if (QScreen *tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        // The frame is what gets centred, because move() positions the frame's top-left corner.
        QRect moldura = janela->frameGeometry();
        moldura.moveCenter(area.center());
        janela->move(moldura.topLeft());
    }
    janela->setWindowTitle(QStringLiteral("Lumivox"));
    janela->show();
    janela->raise();
    janela->activateWindow();
}
