#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL server of the test's own: a new cluster (initdb) in a temporary folder, reached
// only through a Unix socket in that folder, and ended with the test (or killed by it). The
// server dies with the test process too (parent-death signal), so a crashed test leaves none
// behind. PostgreSQL refuses to run as root: under root (CI) it runs as "nobody", which then owns
// the folder. Local connections of the user "postgres" need no password; every other role
// authenticates with SCRAM.
class ServidorPostgres
{
public:
    // Throws std::runtime_error when the cluster cannot be made or started.
    ServidorPostgres();
    ~ServidorPostgres();

    // A libpq connection string to a database of this server.
    QString conexao(const QString &banco = QStringLiteral("postgres"),
                    const QString &usuario = QStringLiteral("postgres")) const;
    QString pastaSocket() const { return m_dir.path() + QStringLiteral("/s"); }
    QString pasta() const { return m_dir.path(); }

    // Runs SQL with psql as "postgres" (an independent client); throws on an error.
    void executar(const QString &sql, const QString &banco = QStringLiteral("postgres")) const;
    // Rows of a query as psql prints them unaligned: fields joined by '|', one row a line.
    QString consultar(const QString &sql, const QString &banco = QStringLiteral("postgres")) const;

    // SIGKILL to the server process, as a crash or a pulled cable would look to a client.
    void matar();
    // Starts the same cluster again (after matar or parar) and waits until it takes connections.
    void iniciar();
    void parar();
    bool rodando() const;

    // The folder of the server binaries (Debian's, or $LUMIVOX_PG_BIN).
    static QString pastaBinarios();

private:
    QStringList comoServidor(const QString &programa, const QStringList &argumentos) const;
    void rodarAteFim(const QString &programa, const QStringList &argumentos) const;
    void aguardarPronto();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_postgres;
};
