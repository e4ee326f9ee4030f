#pragma once

#include <QString>

#include <sqlite3.h>

#include <stdexcept>

// Another connection to a database file that takes its write lock, as a second Lumivox process
// does while it writes.
class TravaBanco
{
public:
    explicit TravaBanco(const QString &arquivo)
    {
        if (sqlite3_open_v2(arquivo.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database");
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~TravaBanco()
    {
        liberar();
        sqlite3_close_v2(m_db);
    }
    TravaBanco(const TravaBanco &) = delete;
    TravaBanco &operator=(const TravaBanco &) = delete;

    void travar()
    {
        if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot take the write lock");
        m_travado = true;
    }
    // Commits a change, so readers of other connections see that something was written.
    void liberar()
    {
        if (m_travado)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_travado = false;
    }
    void executar(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
    bool m_travado = false;
};
