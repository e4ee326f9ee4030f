#pragma once

#include <QFile>
#include <QStringList>

#include <memory>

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
    // Opens a new sink on the file, emptying it; an open sink is closed first.
    void init();
    void output(const QStringList &linhas) override;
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
