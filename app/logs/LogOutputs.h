#pragma once

#include <QFile>
#include <QMutex>
#include <QStringList>

#include <memory>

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

// One log file. Each batch of lines is written through at once so that nothing is lost when
// the process ends without an orderly exit.
class FileOutputS : public LogOutputS
{
public:
    explicit FileOutputS(QString caminho);

    const QString &caminho() const { return m_caminho; }
    // Opens a new sink on the file, emptying it unless `esvaziar` is false; an open sink is
    // closed first.
    void init(bool esvaziar = true);
    void output(const QStringList &linhas) override;
    // Writes the held lines of every output first. Not under travaSaidasLog().
    void flushLog();
    // Empties the file and leaves the output open on it, also when the file was missing.
    void clearLog();
    bool aberto() const { return m_sink != nullptr; }

private:
    QString m_caminho;
    std::unique_ptr<QFile> m_sink;
};

class ConsoleOutputS : public LogOutputS
{
public:
    void output(const QStringList &linhas) override;
    static void setHabilitado(bool habilitado);
    static bool habilitado();
};

class MultiOutputS : public LogOutputS
{
public:
    explicit MultiOutputS(QList<LogOutputS *> saidas);
    void output(const QStringList &linhas) override;

private:
    QList<LogOutputS *> m_saidas;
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
