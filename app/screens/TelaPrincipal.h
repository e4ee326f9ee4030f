#pragma once

#include "screens/JanelasTela.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BotaoLateral;
class QVBoxLayout;
class QHBoxLayout;

// The main window: header with name, version and logo; four navigation tiles at the left;
// the selected screen filling the rest. Each switch creates the new screen from scratch.
class TelaPrincipal : public QWidget
{
    Q_OBJECT
public:
    explicit TelaPrincipal(const QString &titulo = QStringLiteral("Lumivox"),
                           JanelasTela janela = JanelasTela::configuracao, QWidget *pai = nullptr);

    JanelasTela janela() const { return m_janela; }
    QWidget *corpo() const { return m_corpo; }
    BotaoLateral *botao(JanelasTela janela) const;
    void selecionar(JanelasTela janela);

    // The screen element for a value.
    static QWidget *getBody(JanelasTela janela);
    BotaoLateral *_getBotaoLateral(JanelasTela janela, const QString &icone, const QString &texto);

    // Where the pending-campaigns flag comes from (true when nothing is pending); tests set it.
    static void definirFonteIsAllSaved(std::function<bool()> fonte);
    static bool isAllSaved();

private:
    void montarNavegacao();

    QString m_titulo;
    JanelasTela m_janela;
    QVBoxLayout *m_navegacao = nullptr;
    QWidget *m_colunaNavegacao = nullptr;
    QHBoxLayout *m_linha = nullptr;
    QPointer<QWidget> m_corpo;
};
