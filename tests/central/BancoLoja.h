/*
 * Creates an SQLite file holding the vote and terminal tables and offers short calls that fill it.
 * The constructor makes the tables over a plain connection and closes it again. Each later call
 * opens its own ConexaoEscrita on the same path and drops it on return, so the object keeps
 * nothing but the path and other code can open the file between calls.
 */
#pragma once

// A shop's own SQLite file, made with the program's own table statements, for feeding a central
// database without the process-wide connection.
#include "db/ConexaoEscrita.h"
#include "db/SatisfacaoEvento.h"
#include "db/TerminalRegistrado.h"

#include <QString>
#include <QVariant>

#include <sqlite3.h>
#include <stdexcept>

struct VotoLoja
{
    QVariant codigo; // null: no product code
    // Variants let a test store a value of the wrong type, such as a text in the hour.
    QVariant nota;
    QVariant data;
    QVariant hora;
    QString terminal;
};

class BancoLoja
{
public:
    explicit BancoLoja(QString caminho)
        : m_caminho(std::move(caminho))
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open(m_caminho.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("sqlite open");
        for (const auto &c : DaoSatisfacaoEvento().getCreateUpdateTableList())
            sqlite3_exec(db, c.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        for (const auto &c : DaoTerminalRegistrado().getCreateUpdateTableList())
            sqlite3_exec(db, c.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    const QString &caminho() const { return m_caminho; }

    void votos(const QList<VotoLoja> &lista) const
    {
        ConexaoEscrita c(m_caminho, 5000);
        // One transaction for the whole list, so thousands of votes do not each pay for a commit.
        c.executar("BEGIN");
        ComandoEscrita inserir(c,
                               QStringLiteral("INSERT INTO satisfacaoEvento (codigoBarra, notaAvaliada, "
                                              "dataEmitida, horaCheia, terminalEmitida) VALUES (?,?,?,?,?)"));
        for (const VotoLoja &v : lista)
            inserir.executar({v.codigo, v.nota, v.data, v.hora, v.terminal});
        c.executar("COMMIT");
    }

    // n ordinary votes: codes P0..P9, grades 1..5, one a minute from the given day at 10:00.
    void votosEmSerie(int n, const QString &dia = QStringLiteral("2024-05-06"),
                      const QString &terminal = QStringLiteral("T1")) const
    {
        QList<VotoLoja> lista;
        const QDateTime inicio =
            QDateTime::fromString(dia + QStringLiteral(" 10:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (int i = 0; i < n; ++i) {
            const QDateTime m = inicio.addSecs(60LL * i);
            // For i = 12 this gives code P2, grade 3 and 10:12. Long series run past midnight into
            // the next day.
            lista << VotoLoja{QStringLiteral("P%1").arg(i % 10), 1 + i % 5,
                              m.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), m.time().hour(), terminal};
        }
        votos(lista);
    }

    // Entries in removidos are terminal keys, not names.
    void terminais(const QList<TerminalRegistrado> &registros, const QStringList &removidos = {}) const
    {
        ConexaoEscrita c(m_caminho, 5000);
        DaoTerminalRegistrado().gravar(c, registros, removidos);
    }

    void executar(const char *sql) const
    {
        ConexaoEscrita c(m_caminho, 5000);
        c.executar(sql);
    }

private:
    QString m_caminho;
};
