#include "logs/LogOutputs.h"

#include "base/Excecao.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QMutex &travaSaidasLog()
{
    static QMutex trava;
    return trava;
}

FileOutputS::FileOutputS(QString caminho, qint64 limiteBytes, int manter)
    : m_caminho(std::move(caminho))
    , m_limite(limiteBytes)
    , m_manter(manter)
{
}

FileOutputS::~FileOutputS()
{
    fechar();
}

void FileOutputS::fechar()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

void FileOutputS::abrirParaAcrescentar()
{
    // Append mode: another process that empties or rotates the file never leaves us writing
    // past its end.
    m_fd = ::open(QFile::encodeName(m_caminho).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

void FileOutputS::init(bool esvaziar)
{
    fechar();
    if (esvaziar) {
        const int fd =
            ::open(QFile::encodeName(m_caminho).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        ::close(fd);
    }
    abrirParaAcrescentar();
}

void FileOutputS::output(const QStringList &linhas)
{
    if (m_fd < 0)
        return;
    QByteArray bloco;
    for (const QString &linha : linhas) {
        bloco += linha.toUtf8();
        bloco += '\n';
    }
    const char *dados = bloco.constData();
    for (qsizetype resta = bloco.size(); resta > 0;) {
        const ssize_t n = ::write(m_fd, dados, size_t(resta));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a full disk drops the batch; the next one tries again
        dados += n;
        resta -= n;
    }
    rotacionarSePassou();
}

void FileOutputS::rotacionarSePassou()
{
    struct stat meu
    {
    };
    if (m_limite <= 0 || ::fstat(m_fd, &meu) != 0 || meu.st_size < m_limite)
        return;
    // Processes writing the same file take turns on it; whoever comes second finds the name
    // already on a new file and only reopens it.
    ::flock(m_fd, LOCK_EX);
    struct stat atual
    {
    };
    const QByteArray nome = QFile::encodeName(m_caminho);
    if (::stat(nome.constData(), &atual) == 0 && atual.st_ino == meu.st_ino && atual.st_dev == meu.st_dev) {
        const auto numerado = [&](int n) { return nome + '.' + QByteArray::number(n); };
        ::unlink(numerado(m_manter).constData());
        for (int n = m_manter - 1; n >= 1; --n)
            ::rename(numerado(n).constData(), numerado(n + 1).constData());
        ::rename(nome.constData(), numerado(1).constData());
    }
    ::flock(m_fd, LOCK_UN);
    fechar();
    abrirParaAcrescentar();
}

void FileOutputS::flushLog()
{
    // Every batch is written through; only the lines held for the loop turn are pending.
    descarregarLogs();
}

void FileOutputS::clearLog()
{
    fechar();
    QFile::remove(m_caminho);
    // "Apagar Log" means the whole log, the older files it rotated into as well.
    for (int n = 1; n <= m_manter; ++n)
        QFile::remove(m_caminho + QLatin1Char('.') + QString::number(n));
    init();
    if (m_fd < 0)
        throw Excecao(QStringLiteral("Não foi possível recriar o arquivo de log ") + m_caminho);
}

namespace {
std::atomic_bool g_consoleHabilitado{true};
std::atomic<LogNivel> g_nivelMinimoConsole{LogNivel::verbose};
} // namespace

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

void ConsoleOutputS::setNivelMinimo(LogNivel nivel)
{
    g_nivelMinimoConsole = nivel;
}

bool ConsoleOutputS::mostra(LogNivel nivel)
{
    return g_consoleHabilitado && nivel >= g_nivelMinimoConsole.load();
}

namespace {
constexpr qsizetype maxLinhasRetidas = 256;

// Every holding output, for descarregarLogs; guarded by travaSaidasLog().
QList<SaidaPorVoltaS *> &saidasRetendo()
{
    static QList<SaidaPorVoltaS *> *lista = [] {
        travaSaidasLog();                       // built before the exit handler, so it outlives it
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
        QObject::connect(despachante, &QAbstractEventDispatcher::aboutToBlock, despachante,
                         [] { descarregarLogs(); });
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
