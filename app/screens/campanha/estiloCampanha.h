#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QScrollArea;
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
// A plain widget with a painted rounded background: painted, not styled, because a style
// sheet per widget costs a style of its own for each, and the window's style sheet keeps a
// palette from reaching the children.
QWidget *fundoArredondado(const QColor &cor, qreal raio, QWidget *pai);
// The grey italic text of a rule without items.
QLabel *textoVazio(const QString &texto, const QString &dica, QWidget *pai);
void definirCorTexto(QWidget *widget, const QColor &cor);
// A rule line that scrolls sideways, one line high with room for its scroll bar, the card
// showing through it.
void prepararLinhaLateral(QScrollArea *linha);
// Sets the line's content, keeping it see-through (setWidget turns filling on).
void definirConteudoLinha(QScrollArea *linha, QWidget *conteudo);
} // namespace EstiloCampanha
