#pragma once

#include <QList>

class QWidget;

// Tab follows the layouts, not the order in which widgets happened to be created: a part drawn
// again later (the folder selector, a card's media lines) would otherwise be visited last.

// The controls Tab visits under raiz, in the order its layouts place them: a vertical layout top
// to bottom, a horizontal one left to right, a grid row by row. A control that hands its focus to
// a part of itself (a spin box, a calendar) counts once; a scroll area that holds controls is
// passed through to them. Hidden and disabled controls are left out.
QList<QWidget *> ordemTabulacao(QWidget *raiz);

// Moves the focus to the next (or previous) control of that order, wrapping at the ends, and
// scrolls it into view. For the focusNextPrevChild of the roots of the program's windows.
bool moverFocoPorLayout(QWidget *raiz, bool proximo);

// The first control of that order, or none.
QWidget *primeiroControle(QWidget *raiz);
