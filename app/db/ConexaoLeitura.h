#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// Opens a connection of its own to an existing database file (never creates one), read-only or
// read-write, waiting on a busy lock up to esperaOcupadoMs. Failures are FalhaBanco.
sqlite3 *abrirConexaoPropria(const QString &caminho, bool escrita, int esperaOcupadoMs);

// A read-only connection of its own to the database file, for a worker that reads while the
// event loop's connection keeps writing: WAL gives it a consistent snapshot beside the writer.
// Open, use and close it on one thread. Failures are FalhaBanco.
class ConexaoLeitura
{
public:
    // The file of the running program's database ("./database/dbLumivox.db", made absolute).
    static QString caminhoBanco();

    explicit ConexaoLeitura(const QString &caminho = caminhoBanco());
    ~ConexaoLeitura();
    ConexaoLeitura(const ConexaoLeitura &) = delete;
    ConexaoLeitura &operator=(const ConexaoLeitura &) = delete;

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// One prepared statement of a ConexaoLeitura; every value is bound, never written into the SQL.
class ConsultaLeitura
{
public:
    ConsultaLeitura(ConexaoLeitura &conexao, const char *sql);
    ~ConsultaLeitura();
    ConsultaLeitura(const ConsultaLeitura &) = delete;
    ConsultaLeitura &operator=(const ConsultaLeitura &) = delete;

    void bindTexto(int posicao, const QString &texto);
    // Steps once; true while a row is available.
    bool passo();
    sqlite3_stmt *stmt() const { return m_stmt; }

private:
    [[noreturn]] void falhar() const;

    sqlite3 *m_db;
    const char *m_sql;
    sqlite3_stmt *m_stmt = nullptr;
};
