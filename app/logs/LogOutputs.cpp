#include "logs/LogOutputs.h"

#include "base/Excecao.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstdio>

QMutex &travaSaidasLog()
{
    static QMutex trava;
    return trava;
}

FileOutputS::FileOutputS(QString caminho)
    : m_caminho(std::move(caminho))
{
}

void FileOutputS::init(bool esvaziar)
{
    if (m_sink) {
        m_sink->flush();
        m_sink.reset();
    }
    if (esvaziar) {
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
    descarregarLogs();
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

namespace {
constexpr qsizetype maxLinhasRetidas = 256;

// Every holding output, for descarregarLogs; guarded by travaSaidasLog().
QList<SaidaPorVoltaS *> &saidasRetendo()
{
    static QList<SaidaPorVoltaS *> *lista = [] {
        travaSaidasLog(); // built before the exit handler, so it outlives it
        std::atexit([] { descarregarLogs(); }); // the last turn's lines when the process ends
        return new QList<SaidaPorVoltaS *>;
    }();
    return *lista;
}
// True on the main thread while its event loop exists; hooks the flush to that loop once,
// for every holding output.
bool agruparNestaThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    QAbstractEventDispatcher *despachante = QAbstractEventDispatcher::instance();
    if (!despachante)
        return false;
    static QPointer<QAbstractEventDispatcher> ligado; // main thread only
    if (ligado != despachante) {
        ligado = despachante;
        // Once per loop turn, whether or not the loop then really waits.
        QObject::connect(despachante, &QAbstractEventDispatcher::aboutToBlock, despachante, [] { descarregarLogs(); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, despachante, [] { descarregarLogs(); });
    }
    return true;
}
} // namespace

void descarregarLogs()
{
    QMutexLocker trava(&travaSaidasLog());
    for (SaidaPorVoltaS *saida : std::as_const(saidasRetendo()))
        saida->descarregar();
}

SaidaPorVoltaS::SaidaPorVoltaS(LogOutputS *destino)
    : m_destino(destino)
{
    QMutexLocker trava(&travaSaidasLog());
    saidasRetendo().append(this);
}

void SaidaPorVoltaS::output(const QStringList &linhas)
{
    if (!agruparNestaThread()) {
        descarregar();
        m_destino->output(linhas);
        return;
    }
    m_retidas += linhas;
    if (m_retidas.size() >= maxLinhasRetidas)
        descarregar();
}

void SaidaPorVoltaS::descarregar()
{
    if (m_retidas.isEmpty())
        return;
    const QStringList linhas = std::exchange(m_retidas, {});
    m_destino->output(linhas);
}
