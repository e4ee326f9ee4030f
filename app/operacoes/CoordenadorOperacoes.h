#pragma once

#include <QString>

#include <memory>
#include <optional>

// The data operations that read or replace the data folder, the resized pictures of the per-user
// folder and the packages: at most one runs at a time, in this process or in any other process
// of the same user (the window, a headless server, a scheduled command).
enum class OperacaoDados { atualizacao, exportacao, importacao };

struct RecusaOperacao
{
    QString titulo;   // e.g. "Exportação em andamento"
    QString mensagem; // what to wait for, naming the operation under way
    bool outroProcesso = false;
};

// The right to run one operation, held until destroyed (or liberar()). An empty reservation
// carries the refusal instead.
class ReservaOperacao
{
public:
    ReservaOperacao() = default;
    ReservaOperacao(ReservaOperacao &&outra) noexcept;
    ReservaOperacao &operator=(ReservaOperacao &&outra) noexcept;
    ReservaOperacao(const ReservaOperacao &) = delete;
    ReservaOperacao &operator=(const ReservaOperacao &) = delete;
    ~ReservaOperacao();

    explicit operator bool() const { return m_ativa; }
    const std::optional<RecusaOperacao> &recusa() const { return m_recusa; }
    void liberar();

private:
    friend class CoordenadorOperacoes;
    bool m_ativa = false;
    int m_arquivoTrava = -1;
    std::optional<RecusaOperacao> m_recusa;
};

class CoordenadorOperacoes
{
public:
    static CoordenadorOperacoes &instancia();

    // Reserves the data for `operacao`, or answers why not (the operation under way here or in
    // another process, or a lock file that cannot be used: a link, a folder, no rights... never
    // followed and never run without). A granted reservation first reads the parameters again,
    // so a data folder chosen by another process meanwhile is the one used.
    ReservaOperacao reservar(OperacaoDados operacao);

    // At start: when no process runs a data operation, removes what dead runs left and finishes
    // or rolls back an interrupted import (as a granted reservation does).
    void limparRestosSeLivre();

    // The refusal that reservar() would answer now, without reserving anything (to refuse before a
    // picker or a question rather than after).
    std::optional<RecusaOperacao> verificar(OperacaoDados operacao) const;

    std::optional<OperacaoDados> emAndamento() const { return m_emAndamento; }
    // The operation another live process runs now, with its process id, if any.
    struct OperacaoExterna
    {
        qint64 pid = 0;
        std::optional<OperacaoDados> operacao;
    };
    std::optional<OperacaoExterna> emOutroProcesso() const;

    // The lock file of the current user (in the per-user folder).
    static QString caminhoTrava();

    static QString nome(OperacaoDados operacao);

    // Who runs the automatic updates of a data folder: one process at a time, the one holding
    // the folder's lock of the per-user folder while it watches. Answers the open lock (close it
    // to give the right up), or -1 with the holder's process id (0 when unknown) or the reason
    // the lock cannot be used.
    struct VigiaAutomatica
    {
        int arquivo = -1;
        qint64 titularPid = 0;
        QString motivo;
    };
    static VigiaAutomatica reservarVigiaAutomatica(const QString &pastaDados);
    static QString caminhoTravaVigia(const QString &pastaDados);

private:
    friend class ReservaOperacao;
    CoordenadorOperacoes() = default;
    void liberar(int arquivoTrava);
    static RecusaOperacao recusaLocal(OperacaoDados atual, OperacaoDados pedida);
    static RecusaOperacao recusaExterna(const OperacaoExterna &titular, OperacaoDados pedida);

    std::optional<OperacaoDados> m_emAndamento;
};
