#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

// Glyphs of the Material Icons font, addressed by their ligature names ("settings", "folder").
namespace IconeMaterial {
// Loads the font once; answers its family, or an empty text when it is not installed.
QString familia();
QFont fonte(int tamanhoPx);
QLabel *rotulo(const QString &nome, const QColor &cor, int tamanhoPx, QWidget *pai = nullptr);
// For buttons: the glyph drawn into a pixmap.
QIcon icone(const QString &nome, const QColor &cor, int tamanhoPx = 20);
} // namespace IconeMaterial
