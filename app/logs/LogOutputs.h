#pragma once

#include "logs/LogNivel.h"

#include <QFile>
#include <QMutex>
#include <QStringList>

// Serialises every write to the log outputs (workers log too).
QMutex &travaSaidasLog();
// Writes every line still held for the end of the current loop turn. Not under the lock.
void descarregarLogs();

class LogOutputS
{
public:
    virtual ~LogOutputS() = default;
    virtual void output(const QStringList &linhas) = 0;
};

// One log file. Each batch of lines is written through at once, in one append, so that nothing
// is lost when the process ends without an orderly exit and processes that share the file never
// cut each other's lines. Past `limiteBytes` the file is renamed "<name>.1" (older ones shifted
// up to "<name>.<manter>", the oldest dropped) and a new one is started; a process that finds
// its file renamed by another simply reopens the name.
class FileOutputS : public LogOutputS
{
public:
    static constexpr qint64 kLimiteBytes = 50LL * 1024 * 1024;
    static constexpr int kManter = 3;

    explicit FileOutputS(QString caminho, qint64 limiteBytes = kLimiteBytes, int manter = kManter);
    ~FileOutputS() override;
    FileOutputS(const FileOutputS &) = delete;
    FileOutputS &operator=(const FileOutputS &) = delete;

    const QString &caminho() const { return m_caminho; }
    // Opens a new sink on the file, emptying it unless `esvaziar` is false; an open sink is
    // closed first.
    void init(bool esvaziar = true);
    void output(const QStringList &linhas) override;
    // Writes the held lines of every output first. Not under travaSaidasLog().
    void flushLog();
    // Empties the file, removes the older files it rotated into, and leaves the output open
    // on it, also when the file was missing.
    void clearLog();
    bool aberto() const { return m_fd >= 0; }

private:
    void fechar();
    void abrirParaAcrescentar();
    void rotacionarSePassou();

    QString m_caminho;
    qint64 m_limite;
    int m_manter;
    int m_fd = -1;
};

// Standard output. The loggers hand it the entries of nivelMinimo and above: everything by
// default (the window), warnings and errors for the headless server, whose full record is its
// rotated app.log (a redirect of its output must not grow without bound).
class ConsoleOutputS : public LogOutputS
{
public:
    void output(const QStringList &linhas) override;
    static void setHabilitado(bool habilitado);
    static bool habilitado();
    static void setNivelMinimo(LogNivel nivel);
    static bool mostra(LogNivel nivel);
};

// Holds the lines logged on the main thread until its event loop is about to wait, then
// passes them on in one batch: a busy device server logs several requests per loop turn, and
// one write per turn instead of one per line keeps it serving. Lines from other threads, or
// without a running loop, go through at once (after the held ones, to keep the order).
class SaidaPorVoltaS : public LogOutputS
{
public:
    explicit SaidaPorVoltaS(LogOutputS *destino);
    void output(const QStringList &linhas) override;
    // Passes on the held lines; the caller holds travaSaidasLog().
    void descarregar();

private:
    LogOutputS *m_destino;
    QStringList m_retidas;
};
