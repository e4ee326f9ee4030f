#pragma once

#include <QColor>
#include <QString>

// The colours of the look of the whole program.
namespace Tema {
// Blue-grey primary colour: section titles, card shadows.
inline QColor primaria()
{
    return QColor(0x60, 0x7D, 0x8B);
}
// Blue accent at alpha 30 of 255: the background of every screen body.
inline QColor fundo()
{
    return QColor(0x44, 0x8A, 0xFF, 30);
}
// fundo() laid over the application palette's window colour, as one opaque colour: screen
// bodies look the same whatever lies under them.
QColor fundoOpaco();
// Canvas of dialogs and the window.
inline QColor tela()
{
    return QColor(0xFA, 0xFA, 0xFA);
}
QString folhaEstilo();
} // namespace Tema
