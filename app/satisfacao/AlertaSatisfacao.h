#pragma once

#include "satisfacao/AjustesSatisfacao.h"
#include "satisfacao/ContagemNotas.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <array>
#include <deque>
#include <optional>

// One firing of the alert.
struct DisparoAlerta
{
    bool geral = false; // all terminals together
    QString terminal;   // the terminal's name (empty: one that sent none); empty when geral
    QString mac;        // of the terminal's last vote, when it sent one
    ContagemNotas contagem;
    double indice = 0;
    RegraAlerta regra;
    qint64 momentoMs = 0;

    // "o terminal Caixa 2", "todos os terminais".
    QString quem() const;
    // The notice's and the log's text: who, the index, the votes and the rule.
    QString texto() const;
    // What the operator's command reads on its standard input.
    QByteArray json() const;
};

// The satisfaction alert, fed by the vote endpoint as votes arrive: per terminal and for all
// terminals, rolling counters of the last N minutes (one bucket of five grade counts per minute),
// so a vote costs a few additions and never a query. When a vote leaves a window with at least M
// votes and an index below X, and that terminal (or the whole) has not alerted in the last hour,
// the alert fires: a log line, disparou() for the window's notice, and the operator's command.
// A terminal stays "em alerta" (the tile's and the register's mark) while its window holds the
// rule; a timer re-checks the windows once a minute as old votes leave them.
// Event loop only.
class AlertaSatisfacao : public QObject
{
    Q_OBJECT
public:
    static AlertaSatisfacao &instancia();

    static constexpr qint64 kIntervaloAvisoMs = 60 * 60 * 1000;
    // Terminals followed at most; a new one beyond it drops the one that voted longest ago.
    static constexpr int kMaximoTerminais = 10000;

    // The rule in use; read from the settings at the first vote and again once a minute.
    const RegraAlerta &regra() const { return m_regra; }
    void definirRegra(const RegraAlerta &regra);
    // Reads the rule from the settings now (the screen saved it, or another process did).
    void recarregarRegra();

    void registrarVoto(const QString &terminal, const QString &mac, int nota, qint64 agoraMs);

    bool algumEmAlerta() const { return m_geral.emAlerta || !m_emAlerta.isEmpty(); }
    // The window's figures of a terminal in alert (geral: all terminals), else none.
    std::optional<DisparoAlerta> emAlerta(const QString &terminal) const;
    std::optional<DisparoAlerta> emAlertaGeral() const;
    // The terminal in alert whose last vote came with this MAC, else none.
    std::optional<DisparoAlerta> emAlertaPorMac(const QString &mac) const;
    // The alert of a register's terminal, matched by the MAC its votes came with, else by name
    // (when the alert knows no other MAC for it): "Satisfação em alerta: índice −40 em 60 min
    // (12 votos)". None when it is not in alert.
    std::optional<QString> textoAlertaTerminal(const QString &nome, const QString &mac) const;
    // Every alert in force, all terminals first.
    QList<DisparoAlerta> alertas() const;

    // Re-checks every window at that moment (the minute timer; tests pass their own clock).
    void verificar(qint64 agoraMs);
    // Forgets every window and firing (tests start a new run).
    void reiniciar();

signals:
    void disparou(const DisparoAlerta &disparo);
    // A terminal entered or left the alert.
    void estadoMudou();

private:
    AlertaSatisfacao();

    struct Balde
    {
        qint64 minuto = 0;
        std::array<int, 5> notas{};
    };
    struct Janela
    {
        std::deque<Balde> baldes;
        ContagemNotas soma;
        QString mac;
        qint64 ultimoVotoMs = 0;
        qint64 ultimoAvisoMs = -1;
        bool emAlerta = false;

        void descartarAte(qint64 minutoMaisAntigo);
    };

    void aplicar(Janela &janela, bool geral, const QString &terminal, qint64 agoraMs, bool porVoto);
    bool regraVale(const Janela &janela) const;
    DisparoAlerta disparoDe(const Janela &janela, bool geral, const QString &terminal, qint64 agoraMs) const;
    void limitarTerminais();

    RegraAlerta m_regra;
    bool m_regraLida = false;
    Janela m_geral;
    QHash<QString, Janela> m_terminais;
    // Keys of the terminals in alert ("" for all terminals is kept apart in m_geral).
    QSet<QString> m_emAlerta;
    QTimer m_minuto;
};

Q_DECLARE_METATYPE(DisparoAlerta)
