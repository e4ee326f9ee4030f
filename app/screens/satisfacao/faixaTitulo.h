#pragma once

#include <QString>

class QLabel;
class QWidget;

// The title band of a report page (white text on the theme's blue-grey, rounded top corners), as
// the weekday and hour tables have it.
QLabel *faixaTitulo(const QString &titulo, QWidget *pai);

// A line of small grey text under a page's title (the period, the rule of the ranking).
QLabel *textoExplicativo(QWidget *pai);

// The style that shows where the keyboard focus is on the report pages' own controls.
QString estiloFocoPaginas();
