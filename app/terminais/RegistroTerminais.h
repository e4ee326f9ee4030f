#pragma once

#include "db/TerminalRegistrado.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <list>
#include <map>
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

// The identification headers as they arrived (absent: null) and the client's address: what a
// terminal sends on every poll, compared byte for byte before anything is decoded or cleaned.
struct IdentificacaoBruta
{
    QByteArray nome;
    QByteArray loja;
    QByteArray mac;
    QByteArray versaoFirmware;
    QString ip;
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
// written at most once a second in one transaction by a worker thread on a connection of its own
// (it may wait on a lock another process holds; the loop never does), and at a clean stop
// (FilaEscrita::descarregar). A batch that fails is marked again and retried with the next one.
// The register is capped: a new terminal beyond the cap makes the one seen longest ago
// forgotten.
class RegistroTerminais : public QObject
{
    Q_OBJECT
public:
    static RegistroTerminais &instancia();

    static constexpr int kLimitePadrao = 10000;
    static constexpr int kIntervaloGravacaoMs = 1000;
    // How long the writer waits on a lock held by another process before trying again later.
    static constexpr int kEsperaOcupadoMs = 5000;

    // Records the request; answers false when it carried nothing to key it by. With the raw
    // headers it came from, a terminal keyed by its MAC is remembered for registrarSeIgual.
    bool registrar(const IdentificacaoTerminal &id, const OcorrenciaTerminal &ocorrencia, qint64 agoraMs,
                   const IdentificacaoBruta *bruta = nullptr);
    // The poll path: a terminal that sends exactly what it sent last time is recorded without
    // decoding or cleaning anything. False when the caller must take registrar.
    bool registrarSeIgual(const IdentificacaoBruta &bruta, const OcorrenciaTerminal &ocorrencia,
                          qint64 agoraMs);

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
    // The same with the reading on the register's worker (a big register takes a while to
    // read); the result replaces memory on the loop and listaAlterada follows.
    void recarregarEmSegundoPlano();
    // Hands the changes made so far to the writer now, without waiting.
    void gravarAgora();
    // Writes the changes made so far and waits for the writer (a command, a clean stop, tests);
    // false when they could not be written.
    bool gravarEsperando();

    void setLimite(int limite) { m_limite = limite; }
    void setEsperaOcupadoMs(int ms) { m_esperaOcupadoMs = ms; }
    // Drops everything in memory (tests start a new run).
    void reiniciarParaTestes();

signals:
    // A key never seen before (in this run's memory) was recorded.
    void terminalNovo(const QString &chave);
    // Records were removed or reloaded.
    void listaAlterada();

private:
    RegistroTerminais();
    struct Lote
    {
        QList<TerminalRegistrado> registros;
        QStringList removidos;
    };
    // Takes the marked changes into a batch in flight; nullopt when there are none.
    std::optional<quint64> tirarLote();
    // Every stored record, read on a connection of the calling thread; none (logged) on failure.
    static std::optional<QList<TerminalRegistrado>> lerGravados(const QString &caminho);
    // Writes a batch on a connection of the calling thread; the failure text, none when written.
    static std::optional<QString> escreverLote(const Lote &lote, const QString &caminho, int esperaOcupadoMs);
    // Main thread: takes the writer's results; failed batches (and, once the writer is idle,
    // batches it dropped) are marked again.
    void recolherResultados(bool escritorParado);
    void concluirLote(quint64 id, const std::optional<QString> &falha);
    void carregarSeNecessario();
    void aplicarLidos(QList<TerminalRegistrado> lidos);
    void marcar(const QString &chave);
    struct Entrada;
    void aplicar(const QString &chave, Entrada &entrada, const OcorrenciaTerminal &ocorrencia,
                 qint64 agoraMs);
    void inserir(TerminalRegistrado terminal);
    void remover(QString chave);

    struct Entrada
    {
        TerminalRegistrado terminal;
        std::list<QString>::iterator posicao;    // in m_ordem
        std::optional<IdentificacaoBruta> bruta; // what it sent last, when keyed by its MAC
    };
    QHash<QString, Entrada> m_entradas;
    // Raw MAC header → key; bounded, a miss only costs the full path.
    QHash<QByteArray, QString> m_chavePorMacBruto;
    std::list<QString> m_ordem; // least recently seen first
    QSet<QString> m_alterados;
    QSet<QString> m_removidos;
    // Batches handed to the writer and not yet known written, by number: a reload keeps their
    // records in memory over the older stored ones.
    std::map<quint64, Lote> m_emVoo;
    quint64 m_proximoLote = 1;
    quint64 m_ultimoLoteGravado = 0;
    QMutex m_mutexResultados;
    QList<QPair<quint64, std::optional<QString>>> m_resultados; // appended by the writer thread
    bool m_falhando = false;
    bool m_lendo = false;
    // One thread: the batches, and the window's re-reads, in the order they were handed over.
    QThreadPool m_trabalhador;
    QTimer m_gravacao;
    int m_limite = kLimitePadrao;
    int m_esperaOcupadoMs = kEsperaOcupadoMs;
    bool m_carregado = false;
};
