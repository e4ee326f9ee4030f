#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An icon that bounces for ever: moved by -8 x v units, v going from -0.75 to 0.5 on an
// ease-in circular curve in 600 ms and back. The animation runs only while shown.
class TweenIconUtil : public QWidget
{
    Q_OBJECT
public:
    TweenIconUtil(const QString &icone, const QColor &cor, int tamanhoPx = 24, QWidget *pai = nullptr);

    QSize sizeHint() const override;
    // Current vertical offset of the icon, in units (positive is downwards).
    qreal deslocamento() const { return m_deslocamento; }
    bool animando() const;

    // Offset at a point of the 1200 ms cycle (0..1).
    static qreal deslocamentoNoCiclo(qreal progresso);

protected:
    void paintEvent(QPaintEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void hideEvent(QHideEvent *evento) override;

private:
    QString m_icone;
    QColor m_cor;
    int m_tamanho;
    qreal m_deslocamento = 0;
    QVariantAnimation *m_animacao = nullptr;
};
