#pragma once

#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QVBoxLayout;
class TerminalLinha;

// The terminals that talk to the server: one row each with its state, firmware, address, when it
// was last seen and whether it holds the current packages, with an action to forget it. Redrawn
// every few seconds while shown, and at once when a new terminal appears.
class TelaTerminais : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIntervaloAtualizacaoMs = 5000;
    // Rows drawn at most; the summary still counts every terminal.
    static constexpr int kMaximoLinhas = 500;
    // Rows made per turn of the event loop: with 8 the screen opened on 50 terminals held the
    // loop 58 ms in its worst turn, with 4 it held it 25 ms (bench/janela).
    static constexpr int kLinhasPorVolta = 4;

    explicit TelaTerminais(QWidget *pai = nullptr);

    QLabel *resumo() const { return m_resumo; }
    QLabel *dicaListaVazia() const { return m_dicaVazia; }
    QComboBox *filtroLoja() const { return m_filtroLoja; }
    // Rows of the current drawing, most recently seen first.
    QList<TerminalLinha *> linhas() const;

    void atualizar();
    static QString textoDicaVazia(quint16 porta);
    // Asks for confirmation, then removes the terminal from the register.
    void esquecer(const QString &chave, const QString &nome);

private:
    void agendarAtualizacao();

    QLabel *m_resumo = nullptr;
    QComboBox *m_filtroLoja = nullptr;
    QVBoxLayout *m_lista = nullptr;
    QLabel *m_dicaVazia = nullptr;
    QLabel *m_excedente = nullptr;
    QHash<QString, TerminalLinha *> m_linhas;
    QTimer m_relogio;
    QTimer m_imediato;
};
