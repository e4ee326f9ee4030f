#pragma once

#include "db/TerminalRegistrado.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <list>
#include <optional>

// What a request told about the terminal that sent it, already cleaned (estadoTerminal.h).
struct IdentificacaoTerminal
{
    QString nome;
    QString loja;
    QString mac; // normalised
    QString versaoFirmware;
    QString ip;

    // Normalised MAC, else name and shop; none when the request identified nothing usable.
    std::optional<QString> chave() const;
    // From the raw header values (absent headers as nullopt).
    static IdentificacaoTerminal de(const std::optional<QString> &nome, const std::optional<QString> &loja,
                                    const std::optional<QString> &mac, const std::optional<QString> &versao,
                                    const QString &ip);
};

// What happened besides being seen.
struct OcorrenciaTerminal
{
    enum class Tipo { Contato, Status, Download, Firmware, Voto };
    Tipo tipo = Tipo::Contato;
    PacoteTerminal pacote = PacoteTerminal::Geral; // Download
    QString versao;                                // Download: the stamp; Firmware: the version served
    int nota = 0;                                  // Voto
};

// Every terminal that talks to the server, held in memory on the event loop. Changes are
// written at most once a second in one transaction through the write queue, and at a clean stop
// (FilaEscrita::descarregar). The register is capped: a new terminal beyond the cap makes the
// one seen longest ago forgotten.
class RegistroTerminais : public QObject
{
    Q_OBJECT
public:
    static RegistroTerminais &instancia();

    static constexpr int kLimitePadrao = 10000;
    static constexpr int kIntervaloGravacaoMs = 1000;

    // Records the request; answers false when it carried nothing to key it by.
    bool registrar(const IdentificacaoTerminal &id, const OcorrenciaTerminal &ocorrencia, qint64 agoraMs);

    // Most recently seen first.
    QList<TerminalRegistrado> terminais() const;
    std::optional<TerminalRegistrado> terminal(const QString &chave) const;
    qsizetype quantidade() const { return m_entradas.size(); }

    // Removes the record whose MAC (any form) or name matches; answers the names removed
    // (several terminals may share a name in different shops).
    QStringList esquecer(const QString &macOuNome);
    // Removes the record of that key; false when there is none.
    bool esquecerChave(const QString &chave);

    // Reads the stored records again (another process serves the terminals); changes not yet
    // written are kept over what is read.
    void recarregar();
    // Hands pending changes to the write queue now; false when the write failed at once.
    bool gravarAgora();

    void setLimite(int limite) { m_limite = limite; }
    // Drops everything in memory (tests start a new run).
    void reiniciarParaTestes();

signals:
    // A key never seen before (in this run's memory) was recorded.
    void terminalNovo(const QString &chave);
    // Records were removed or reloaded.
    void listaAlterada();

private:
    RegistroTerminais();
    void carregarSeNecessario();
    void marcar(const QString &chave);
    void inserir(TerminalRegistrado terminal);
    void remover(QString chave);

    struct Entrada
    {
        TerminalRegistrado terminal;
        std::list<QString>::iterator posicao; // in m_ordem
    };
    QHash<QString, Entrada> m_entradas;
    std::list<QString> m_ordem; // least recently seen first
    QSet<QString> m_alterados;
    QSet<QString> m_removidos;
    QTimer m_gravacao;
    int m_limite = kLimitePadrao;
    bool m_carregado = false;
};
