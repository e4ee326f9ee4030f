#pragma once

#include <QColor>

// Palette of message kinds shared by the notices and the media warnings: each kind is a pair
// of opaque colours, a strong one (icon, accent bar) and a light one (background).
enum class ColorsUteis { COLOR_WARNING, COLOR_SUCESS, COLOR_ERROR, COLOR_INFO };

QColor corForte(ColorsUteis cor);
QColor corClara(ColorsUteis cor);
