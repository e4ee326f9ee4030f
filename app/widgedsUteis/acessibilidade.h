#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

// What a screen reader and a keyboard need from every window, in one place so that every screen
// gets it, the ones added later included.
namespace Acessibilidade {

// Installs once per application:
// - a button that shows only an icon takes its tooltip as its accessible name (Qt would leave
//   it unnamed and give the tooltip as a description only);
// - while the keyboard is in use (from a key press until the next mouse press) the control that
//   holds the focus wears the focus ring (AnelFoco);
// - the accessible roles and states the program's own elements ask for (definirPapel).
void instalar();

// The role a screen reader should announce for an element that Qt would expose as a bare panel
// or a plain button: a navigation tile is a page tab, a notice a notification, a day of the
// timeline a list item. Set before the element is first shown. A button keeps its press action.
void definirPapel(QWidget *elemento, QAccessible::Role papel);
// The element is the selected one of its group (exposed as "selected"); notifies a change.
void definirSelecionado(QWidget *elemento, bool selecionado);
// The element's on/off state for a check box that draws its state itself (an icon, not Qt's box).
void definirMarcado(QWidget *elemento, bool marcado);
// The key that activates the element ("Ctrl+1"), exposed as the key binding of its action.
void definirAtalho(QWidget *elemento, const QString &atalho);

// The focus ring now drawn, or none (the keyboard is not in use, or nothing holds the focus).
QWidget *anelFocoAtual();
// Whether the last input was the keyboard's.
bool tecladoEmUso();

} // namespace Acessibilidade
