#pragma once

#include "screens/JanelasTela.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BotaoLateral;
class QVBoxLayout;
class QHBoxLayout;

// The main window: header with name, version and logo; five navigation tiles at the left, also
// reached with Ctrl+1 to Ctrl+5 from the top; the selected screen filling the rest. Each switch
// creates the new screen from scratch.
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

    // The pending-campaigns flag (true when nothing is pending): the campaign list, unless a test sets
    // another source.
    static void definirFonteIsAllSaved(std::function<bool()> fonte);
    static bool isAllSaved();

private:
    void montarNavegacao();
    // The selection and the pending mark of the tiles, worked out again after each navigation.
    void atualizarNavegacao();
    bool marcadorPendente(JanelasTela janela) const;
    void irPeloAtalho(JanelasTela janela);

    QString m_titulo;
    JanelasTela m_janela;
    QVBoxLayout *m_navegacao = nullptr;
    QWidget *m_colunaNavegacao = nullptr;
    QHBoxLayout *m_linha = nullptr;
    QPointer<QWidget> m_corpo;
};
