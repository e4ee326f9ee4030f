#include "ServidorPostgres.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kPorta = 5432; // only names the socket file inside the test's own folder

std::runtime_error falha(const QString &texto)
{
    return std::runtime_error(texto.toStdString());
}

bool comoRoot()
{
    return ::geteuid() == 0;
}

void entregarAoNobody(const QString &caminho)
{
    const passwd *p = ::getpwnam("nobody");
    if (!p || ::chown(QFile::encodeName(caminho).constData(), p->pw_uid, p->pw_gid) != 0)
        throw falha(QStringLiteral("cannot hand ") + caminho + QStringLiteral(" to nobody"));
}

} // namespace

QString ServidorPostgres::pastaBinarios()
{
    const QString env = qEnvironmentVariable("LUMIVOX_PG_BIN");
    return env.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : env;
}

QStringList ServidorPostgres::comoServidor(const QString &programa, const QStringList &argumentos) const
{
    // setpriv drops root for the server's own user and ties the server's life to ours.
    QStringList cmd{QStringLiteral("--pdeathsig"), QStringLiteral("KILL")};
    if (comoRoot())
        cmd << QStringLiteral("--reuid=nobody") << QStringLiteral("--regid=nogroup")
            << QStringLiteral("--clear-groups") << QStringLiteral("--reset-env");
    cmd << QStringLiteral("--") << pastaBinarios() + QLatin1Char('/') + programa;
    return cmd + argumentos;
}

void ServidorPostgres::rodarAteFim(const QString &programa, const QStringList &argumentos) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("setpriv"), comoServidor(programa, argumentos));
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw falha(programa + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()));
}

ServidorPostgres::ServidorPostgres()
{
    if (!m_dir.isValid())
        throw falha(QStringLiteral("temporary folder"));
    QDir().mkpath(pastaSocket());
    if (comoRoot()) {
        entregarAoNobody(m_dir.path());
        entregarAoNobody(pastaSocket());
    }
    rodarAteFim(QStringLiteral("initdb"),
                {QStringLiteral("-D"), m_dir.path() + QStringLiteral("/dados"), QStringLiteral("-U"),
                 QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"),
                 QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                 QStringLiteral("--no-locale")});
    QFile hba(m_dir.path() + QStringLiteral("/dados/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write("local all postgres trust\nlocal all all scram-sha-256\n") < 0)
        throw falha(QStringLiteral("pg_hba.conf"));
    hba.close();
    iniciar();
}

ServidorPostgres::~ServidorPostgres()
{
    try {
        parar();
    } catch (...) {
    }
}

void ServidorPostgres::iniciar()
{
    if (rodando())
        return;
    // Backends of a killed server notice their parent's death within moments; until then the
    // cluster's shared memory is still in use and a new server refuses to start.
    const QDeadlineTimer prazo(60000);
    while (true) {
        m_postgres = std::make_unique<QProcess>();
        m_postgres->setStandardOutputFile(m_dir.path() + QStringLiteral("/postgres.log"), QIODevice::Append);
        m_postgres->setStandardErrorFile(m_dir.path() + QStringLiteral("/postgres.log"), QIODevice::Append);
        m_postgres->start(
            QStringLiteral("setpriv"),
            comoServidor(QStringLiteral("postgres"),
                         {QStringLiteral("-D"), m_dir.path() + QStringLiteral("/dados"), QStringLiteral("-k"),
                          pastaSocket(), QStringLiteral("-p"), QString::number(kPorta), QStringLiteral("-c"),
                          QStringLiteral("listen_addresses="), QStringLiteral("-c"),
                          QStringLiteral("fsync=off"), QStringLiteral("-c"),
                          QStringLiteral("max_connections=40"), QStringLiteral("-c"),
                          QStringLiteral("shared_buffers=32MB")}));
        if (!m_postgres->waitForStarted(30000))
            throw falha(QStringLiteral("postgres did not start"));
        try {
            aguardarPronto();
            return;
        } catch (const std::runtime_error &) {
            if (m_postgres->state() == QProcess::Running || prazo.hasExpired())
                throw;
            QThread::msleep(200);
        }
    }
}

void ServidorPostgres::aguardarPronto()
{
    const QDeadlineTimer prazo(120000);
    while (!prazo.hasExpired()) {
        if (m_postgres->state() != QProcess::Running)
            throw falha(QStringLiteral("postgres ended while starting"));
        QProcess p;
        p.start(pastaBinarios() + QStringLiteral("/pg_isready"),
                {QStringLiteral("-q"), QStringLiteral("-h"), pastaSocket(), QStringLiteral("-p"),
                 QString::number(kPorta), QStringLiteral("-U"), QStringLiteral("postgres")});
        p.waitForFinished(30000);
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return;
        m_postgres->waitForFinished(100);
    }
    throw falha(QStringLiteral("postgres not ready"));
}

void ServidorPostgres::matar()
{
    if (!rodando())
        return;
    // Its backends too, at once: one left running a moment longer could still commit what the
    // client sends next, and the test would not know which side of the crash it landed on.
    const pid_t principal = pid_t(m_postgres->processId());
    QList<pid_t> filhos;
    for (const QString &entrada : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = pid_t(entrada.toInt(&ok));
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …"; the name may hold blanks, so read after its ')'.
        const QByteArray linha = stat.readAll();
        const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
        if (campos.size() > 1 && campos[1].toInt() == principal)
            filhos << pid;
    }
    ::kill(principal, SIGKILL);
    for (pid_t filho : filhos)
        ::kill(filho, SIGKILL);
    m_postgres->waitForFinished(30000);
}

void ServidorPostgres::parar()
{
    if (!rodando())
        return;
    // SIGINT: fast shutdown (clients are disconnected, nothing is waited for).
    ::kill(pid_t(m_postgres->processId()), SIGINT);
    if (!m_postgres->waitForFinished(60000))
        matar();
}

bool ServidorPostgres::rodando() const
{
    return m_postgres && m_postgres->state() == QProcess::Running;
}

QString ServidorPostgres::conexao(const QString &banco, const QString &usuario) const
{
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(pastaSocket())
        .arg(kPorta)
        .arg(banco, usuario);
}

QString ServidorPostgres::consultar(const QString &sql, const QString &banco) const
{
    QProcess p;
    p.start(pastaBinarios() + QStringLiteral("/psql"),
            {QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-q"),
             QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
             conexao(banco, QStringLiteral("postgres")), QStringLiteral("-c"), sql});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw falha(QStringLiteral("psql failed: ") + QString::fromUtf8(p.readAllStandardError()) +
                    QStringLiteral(" [") + sql + QLatin1Char(']'));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void ServidorPostgres::executar(const QString &sql, const QString &banco) const
{
    consultar(sql, banco);
}
