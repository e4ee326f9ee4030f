#pragma once

#include <QLabel>

// One-line label that cuts its text with an ellipsis to the width it gets.
class RotuloElidido : public QLabel
{
    Q_OBJECT
public:
    explicit RotuloElidido(const QString &texto, QWidget *pai = nullptr);
    QString textoCompleto() const { return m_texto; }
    void definirTexto(const QString &texto);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    void elidir();
    QString m_texto;
};
