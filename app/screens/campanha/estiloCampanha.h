#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// The small pieces the campaign cards are made of. Every piece is created inside its parent:
// a widget built apart and then put into the window has its whole subtree restyled.
namespace EstiloCampanha {
QColor corIcone();
// The media box: dark, with light names and icons.
QColor corFundoMidias();
QColor corIconeMidia();
// A flat icon button; the icon pixmaps are drawn once per name and colour.
QToolButton *botaoIcone(const QString &icone, const QString &dica, const QString &nome, QWidget *pai,
                        const QColor &cor = corIcone());
QFrame *divisor(QFrame::Shape forma, QWidget *pai);
// The grey italic text of a rule without items.
QLabel *textoVazio(const QString &texto, const QString &dica, QWidget *pai);
void definirCorTexto(QWidget *widget, const QColor &cor);
} // namespace EstiloCampanha
