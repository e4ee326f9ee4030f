/*
 * Builds one row from a painted disc and a text label, with colour and emphasis fixed at
 * construction. The text is kept in the label alone, so texto() reads it back from there.
 */
#include "widgedsUteis/IndicadorUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
class Ponto : public QWidget
{
public:
    Ponto(const QColor &cor, int diametro, QWidget *pai)
        : QWidget(pai)
        , m_cor(cor)
    {
        setFixedSize(diametro, diametro);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_cor);
        // The fixed size is square, so the ellipse that fills rect() is a circle.
        p.drawEllipse(rect());
    }

private:
    QColor m_cor;
};
} // namespace

IndicadorUtil::IndicadorUtil(const QString &texto, const QColor &cor, bool destacado, QWidget *pai)
    : QWidget(pai)
    , m_cor(cor)
    , m_destacado(destacado)
{
    auto *linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 4, 0, 4);
    linha->setSpacing(10);
    // Stretch 0 keeps the dot at its own size while the label, with stretch 1, takes the rest of
    // the width.
    linha->addWidget(new Ponto(cor, destacado ? 12 : 10, this), 0, Qt::AlignVCenter);
    m_texto = new QLabel(texto, this);
    QFont f = m_texto->font();
    f.setPixelSize(16);
    f.setBold(destacado);
    m_texto->setFont(f);
    linha->addWidget(m_texto, 1);
}

QString IndicadorUtil::texto() const
{
    return m_texto->text();
}
