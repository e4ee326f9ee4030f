#pragma once

#include "screens/JanelasTela.h"

#include <QAbstractButton>
#include <QColor>

class QLabel;

// One navigation tile: 100 by 100 units, icon above a label that shrinks to fit and may put
// each word on its own line.
class BotaoLateral : public QAbstractButton
{
    Q_OBJECT
public:
    BotaoLateral(JanelasTela janela, const QString &icone, const QString &texto, bool selecionado,
                 bool marcadorPendente, QWidget *pai = nullptr);

    JanelasTela janela() const { return m_janela; }
    QColor corFundo() const;
    bool marcadorPendente() const { return m_marcador; }
    void definirMarcadorPendente(bool marcador);
    QString rotulo() const { return m_texto; }
    int tamanhoFonte() const { return m_tamanhoFonte; }
    QStringList linhas() const { return m_linhas; }
    QSize sizeHint() const override { return QSize(100, 100); }

    // Largest size from 16 down to 2 at which the words fit the box, one line per word at most.
    static int tamanhoQueCabe(const QString &texto, const QFont &base, const QSize &caixa,
                              QStringList *linhas);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    JanelasTela m_janela;
    QString m_icone;
    QString m_texto;
    bool m_selecionado;
    bool m_marcador;
    int m_tamanhoFonte = 16;
    QStringList m_linhas;
};
