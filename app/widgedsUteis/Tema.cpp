#include "widgedsUteis/Tema.h"

#include <QGuiApplication>
#include <QPalette>

namespace Tema {

QColor fundoOpaco()
{
    const QColor base = QGuiApplication::palette().color(QPalette::Window);
    const QColor cor = fundo();
    const float a = cor.alphaF();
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

} // namespace Tema
