#pragma once

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

// A round raised button with an icon; a press turns it once clockwise in 280 ms and starts the
// action without waiting for it.
class RotateButtonUtil : public QAbstractButton
{
    Q_OBJECT
public:
    RotateButtonUtil(const QString &icone, std::function<void()> acao, QWidget *pai = nullptr);
    QSize sizeHint() const override;
    qreal angulo() const { return m_angulo; }
    bool girando() const;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QString m_icone;
    std::function<void()> m_acao;
    qreal m_angulo = 0;
    QVariantAnimation *m_giro;
};
