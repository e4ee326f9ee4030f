#pragma once

#include "db/TerminalRegistrado.h"

#include <QFrame>

class QLabel;
class QToolButton;

// One terminal on the terminals screen. Header values are shown as plain text only. The
// details (MAC, first contact, packages, votes) open under the row with "Detalhes", so that the
// keyboard and a screen reader reach them, not only the pointer through the tooltip.
class TerminalLinha : public QFrame
{
    Q_OBJECT
public:
    explicit TerminalLinha(QWidget *pai = nullptr);

    struct Textos
    {
        QString chave;
        QString nome;
        QString loja;
        QString estado; // "online", "sem contato", "offline"
        QColor cor;     // of the state dot
        QString firmware;
        QString ip;
        QString vistoHa;
        QString dados;
        bool dadosEmDia = false;
        QString detalhes;         // MAC, first contact, packages, votes; one per line
        QString alertaSatisfacao; // empty unless its satisfaction alert is in force
    };
    // Changes only what differs, so a redraw every few seconds does not flicker.
    void mostrar(const Textos &textos);

    const QString &chave() const { return m_textos.chave; }
    const Textos &textos() const { return m_textos; }
    QToolButton *botaoEsquecer() const { return m_esquecer; }
    QToolButton *botaoDetalhes() const { return m_botaoDetalhes; }
    QLabel *detalhes() const { return m_detalhes; }
    // What a screen reader says for the row: name, shop, state and data state.
    QString resumoAcessivel() const;

signals:
    void esquecerPedido(const QString &chave, const QString &nome);

protected:
    // Painted rather than styled: a style sheet of its own per row made each new terminal cost
    // a restyle of its whole row.
    void paintEvent(QPaintEvent *evento) override;

private:
    void abrirDetalhes(bool aberto);

    Textos m_textos;
    QLabel *m_ponto = nullptr;
    QLabel *m_nome = nullptr;
    QLabel *m_loja = nullptr;
    QLabel *m_firmware = nullptr;
    QLabel *m_ip = nullptr;
    QLabel *m_visto = nullptr;
    QLabel *m_dados = nullptr;
    QLabel *m_alerta = nullptr;
    QToolButton *m_botaoDetalhes = nullptr;
    QLabel *m_detalhes = nullptr;
    QToolButton *m_esquecer = nullptr;
};
