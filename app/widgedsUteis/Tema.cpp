/*
 * Computes the theme's opaque background, its style sheet and readable text colours.
 * textoLegivelSobre() tries candidates through contraste(), which compares the relative luminance
 * of two colours.
 */
#include "widgedsUteis/Tema.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace Tema {

QColor fundoOpaco()
{
    const QColor base = QGuiApplication::palette().color(QPalette::Window);
    const QColor cor = fundo();
    const float a = cor.alphaF();
    // Plain alpha blending per channel. With alpha 30 of 255 over a white window colour, red is
    // (255 x 225 + 68 x 30) / 255 = 233, and the result is about (233, 241, 255).
    return QColor::fromRgbF(base.redF() * (1 - a) + cor.redF() * a,
                            base.greenF() * (1 - a) + cor.greenF() * a,
                            base.blueF() * (1 - a) + cor.blueF() * a);
}

QString folhaEstilo()
{
    // Raised buttons with an icon before the label; the flat text buttons of dialogs set their own.
    return QStringLiteral("QPushButton[elevado=\"true\"] { background: #ECEFF1; color: #263238; border: "
                          "none; border-radius: 4px;"
                          " padding: 8px 16px; font-weight: 500; }"
                          "QPushButton[elevado=\"true\"]:hover { background: #CFD8DC; }"
                          "QPushButton[elevado=\"true\"]:pressed { background: #B0BEC5; }"
                          "QPushButton[elevado=\"true\"]:disabled { background: #E0E0E0; color: #9E9E9E; }"
                          "QToolTip { color: white; background: #616161; border: none; padding: 4px; }");
}

namespace {
double luminancia(const QColor &cor)
{
    // Undoes the sRGB curve, since the weights below apply to linear light. They add up to 1, so
    // white gives 1 and black 0.
    const auto canal = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(cor.redF()) + 0.7152 * canal(cor.greenF()) + 0.0722 * canal(cor.blueF());
}
} // namespace

double contraste(const QColor &a, const QColor &b)
{
    const double la = luminancia(a), lb = luminancia(b);
    // Lighter over darker, so the argument order does not matter. White against black gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textoLegivelSobre(const QColor &fundo)
{
    QColor melhor;
    // The order is the preference: the first colour to reach 4.5 is returned even if a later one
    // contrasts more. On primaria(), white gives about 4.4, the dark text 3.7 and black 4.8, so
    // black is chosen.
    for (const QColor &cor : {QColor(Qt::white), textoEscuro(), QColor(Qt::black)}) {
        if (contraste(cor, fundo) >= 4.5)
            return cor;
        if (!melhor.isValid() || contraste(cor, fundo) > contraste(melhor, fundo))
            melhor = cor;
    }
    return melhor;
}

} // namespace Tema
