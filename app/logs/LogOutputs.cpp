#include "logs/LogOutputs.h"

#include "utils/Excecao.h"

#include <atomic>
#include <cstdio>

FileOutputS::FileOutputS(QString caminho)
    : m_caminho(std::move(caminho))
{
}

void FileOutputS::init()
{
    if (m_sink) {
        m_sink->flush();
        m_sink.reset();
    }
    {
        QFile vazio(m_caminho);
        if (!vazio.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
    }
    // Append mode: another process that empties the file never leaves us writing past its end.
    auto sink = std::make_unique<QFile>(m_caminho);
    if (sink->open(QIODevice::WriteOnly | QIODevice::Append))
        m_sink = std::move(sink);
}

void FileOutputS::output(const QStringList &linhas)
{
    if (!m_sink)
        return;
    QByteArray bloco;
    for (const QString &linha : linhas) {
        bloco += linha.toUtf8();
        bloco += '\n';
    }
    m_sink->write(bloco);
    m_sink->flush();
}

void FileOutputS::flushLog()
{
    if (m_sink)
        m_sink->flush();
}

void FileOutputS::clearLog()
{
    if (m_sink) {
        m_sink->flush();
        m_sink.reset();
    }
    QFile::remove(m_caminho);
    init();
    if (!m_sink)
        throw Excecao(QStringLiteral("Não foi possível recriar o arquivo de log ") + m_caminho);
}

namespace {
std::atomic_bool g_consoleHabilitado{true};
}

void ConsoleOutputS::output(const QStringList &linhas)
{
    if (!g_consoleHabilitado)
        return;
    for (const QString &linha : linhas) {
        const QByteArray bytes = linha.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

void ConsoleOutputS::setHabilitado(bool habilitado)
{
    g_consoleHabilitado = habilitado;
}

bool ConsoleOutputS::habilitado()
{
    return g_consoleHabilitado;
}

MultiOutputS::MultiOutputS(QList<LogOutputS *> saidas)
    : m_saidas(std::move(saidas))
{
}

void MultiOutputS::output(const QStringList &linhas)
{
    for (LogOutputS *saida : m_saidas)
        saida->output(linhas);
}
