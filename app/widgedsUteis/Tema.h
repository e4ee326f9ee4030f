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

// Contrast ratio of two opaque colours as WCAG 2 defines it (1 to 21).
double contraste(const QColor &a, const QColor &b);
// The text colour for a background the layout fixes: white when it reaches 4.5:1 there (WCAG
// AA for normal text), else the theme's dark text, else black; the best of them when none does.
QColor textoLegivelSobre(const QColor &fundo);
// Dark text of the theme (on light backgrounds).
inline QColor textoEscuro()
{
    return QColor(0x21, 0x21, 0x21);
}
} // namespace Tema
