#pragma once

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

template <typename T> class QPromise;

// The database writes of a process. A process whose event loop serves others (the window, the
// device server) runs without waiting: its loop never blocks on a lock that another process
// holds. There a write is tried at once and, when the database is busy, kept in memory in order
// with every later write and retried until the lock is free; nothing kept is lost while the
// process runs, and a clean stop writes it before exit (descarregar). In waiting mode (command
// lines, tests) a write runs at once, waits on a busy lock up to the connection's busy timeout,
// and its failure reaches the caller as before.
class FilaEscrita : public QObject
{
    Q_OBJECT
public:
    static FilaEscrita &instancia();

    void setSemEspera(bool semEspera);
    bool semEspera() const { return m_semEspera; }

    // `escrita` runs one whole transaction. Answers a finished future when it was written at
    // once; a failure other than a busy database is thrown to the caller then. A kept write
    // finishes its future when written; if it then fails other than busy, `textoFalha` and the
    // failure are logged, the write is dropped and the future carries the failure.
    QFuture<void> escrever(const QString &textoFalha, std::function<void()> escrita);

    qsizetype pendentes() const { return qsizetype(m_itens.size()); }
    // Writes everything kept, waiting on the lock for up to limiteMs in all. Answers true when
    // nothing is left. For a clean stop and for tests; blocks the caller.
    bool descarregar(int limiteMs = 30000);
    // Runs first at every descarregar: whoever holds writes back in memory hands them over.
    void aoDescarregar(std::function<void()> antes) { m_antesDeDescarregar.push_back(std::move(antes)); }

    // Most writes kept at once; beyond it a write fails as if the database had refused it.
    static constexpr qsizetype kLimitePendentes = 200000;

signals:
    void pendentesAlterado(qsizetype pendentes);

private:
    FilaEscrita();
    struct Item
    {
        QString textoFalha;
        std::function<void()> escrita;
        std::shared_ptr<QPromise<void>> promessa;
    };
    // Writes kept items in order until the database is busy again; answers false then.
    bool tentarPendentes();
    void agendar();

    std::deque<Item> m_itens;
    QTimer m_tentativa;
    bool m_semEspera = false;
    std::vector<std::function<void()>> m_antesDeDescarregar;
};
