/*
 * Draws icons as text in a Material Icons font: the icon's name is the string, and the font turns
 * it into a glyph. familia finds and loads the font, fonte sizes it, and rotulo and icone build a
 * label or a QIcon on top of that.
 */
#include "widgedsUteis/IconeMaterial.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace IconeMaterial {

QString familia()
{
    // The search runs on the first call only and its result is kept, even when nothing was found,
    // so the font is not loaded again for each icon.
    static const QString nome = [] {
        // Debian's fonts-material-design-icons-iconfont; searched so another layout still works.
        const QStringList candidatos{
            QStringLiteral(
                "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/material-icons/MaterialIcons-Regular.ttf")};
        for (const QString &arquivo : candidatos) {
            const int id = QFontDatabase::addApplicationFont(arquivo);
            // A negative id means the file could not be loaded; the next candidate is tried.
            if (id >= 0) {
                const QStringList familias = QFontDatabase::applicationFontFamilies(id);
                if (!familias.isEmpty())
                    return familias.first();
            }
        }
        return QString();
    }();
    return nome;
}

QFont fonte(int tamanhoPx)
{
    QFont f(familia());
    f.setPixelSize(tamanhoPx);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QLabel *rotulo(const QString &nome, const QColor &cor, int tamanhoPx, QWidget *pai)
{
    auto *label = new QLabel(nome, pai);
    label->setFont(fonte(tamanhoPx));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, cor);
    label->setPalette(p);
    // HexArgb keeps the colour's alpha, which the plain name() would drop.
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cor.name(QColor::HexArgb)));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(tamanhoPx, tamanhoPx);
    return label;
}

QIcon icone(const QString &nome, const QColor &cor, int tamanhoPx)
{
    QIcon resultado;
    for (const qreal escala : {1.0, 2.0}) {
        // Renders for normal and double density: at size 24 the pixmaps are 24 and 48 pixels wide,
        // and the device pixel ratio lets both be drawn in the same 24-unit coordinates.
        QPixmap pixmap(int(tamanhoPx * escala), int(tamanhoPx * escala));
        pixmap.setDevicePixelRatio(escala);
        pixmap.fill(Qt::transparent);
        QPainter pintor(&pixmap);
        pintor.setRenderHint(QPainter::TextAntialiasing);
        pintor.setFont(fonte(tamanhoPx));
        pintor.setPen(cor);
        pintor.drawText(QRect(0, 0, tamanhoPx, tamanhoPx), Qt::AlignCenter, nome);
        // Painting has to end before the pixmap is handed to the icon.
        pintor.end();
        resultado.addPixmap(pixmap);
    }
    return resultado;
}

} // namespace IconeMaterial
