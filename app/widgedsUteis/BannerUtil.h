#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// A rounded card in corFundo with an accent bar in corDestaque at its left, an icon and a
// column with a bold title and a message. Used by the notices and by screens.
class BannerUtil : public QWidget
{
    Q_OBJECT
public:
    struct Config
    {
        QString titulo;
        QString mensagem;
        QString icone;
        QColor corDestaque;
        QColor corFundo;
        bool useAnimatedIcon = false;
        bool useMaxSize = false;
        qreal verticalRowPadding = 16.0;
    };

    explicit BannerUtil(Config config, QWidget *pai = nullptr);

    const Config &config() const { return m_config; }
    QString textoTitulo() const;
    QString textoMensagem() const;
    // Applies the width limits relative to the window's current width.
    void ajustarLargura(int larguraJanela);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    Config m_config;
    QLabel *m_titulo = nullptr;
    QLabel *m_mensagem = nullptr;
};
