#pragma once

#include "db/TerminalRegistrado.h"

#include <QFrame>

class QLabel;
class QToolButton;

// One terminal on the terminals screen. Header values are shown as plain text only.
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
        QString detalhes;         // tooltip: MAC, first contact, packages, votes
        QString alertaSatisfacao; // empty unless its satisfaction alert is in force
    };
    // Changes only what differs, so a redraw every few seconds does not flicker.
    void mostrar(const Textos &textos);

    const QString &chave() const { return m_textos.chave; }
    const Textos &textos() const { return m_textos; }
    QToolButton *botaoEsquecer() const { return m_esquecer; }

signals:
    void esquecerPedido(const QString &chave, const QString &nome);

private:
    Textos m_textos;
    QLabel *m_ponto = nullptr;
    QLabel *m_nome = nullptr;
    QLabel *m_loja = nullptr;
    QLabel *m_firmware = nullptr;
    QLabel *m_ip = nullptr;
    QLabel *m_visto = nullptr;
    QLabel *m_dados = nullptr;
    QLabel *m_alerta = nullptr;
    QToolButton *m_esquecer = nullptr;
};
