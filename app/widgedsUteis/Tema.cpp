#include "widgedsUteis/Tema.h"

namespace Tema {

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
