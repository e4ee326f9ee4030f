#pragma once

#include "model/campanha/ColorsUteis.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A strip in the colours of a message kind: the light colour behind, an accent bar and an icon
// in the strong one, a black text and, optionally, buttons at its right. Painted, not styled,
// so that it costs a campaign card no style of its own.
class FaixaAviso : public QWidget
{
    Q_OBJECT
public:
    // umaLinha: the text is cut with an ellipsis and shown whole in the tooltip; otherwise it wraps.
    FaixaAviso(ColorsUteis cor, const QString &icone, bool umaLinha, QWidget *pai = nullptr);

    void definirTexto(const QString &texto);
    QString texto() const { return m_texto; }
    QPushButton *adicionarBotao(const QString &texto, const QString &nome);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    ColorsUteis m_cor;
    bool m_umaLinha;
    QString m_texto;
    QLabel *m_rotulo;
    QHBoxLayout *m_layout;
};
