/*
 * Maps rows of one SQLite table to records of type T and back, while subclasses supply the table
 * name, the column list and the upgrade statements. The read methods end in one query on the
 * shared connection, whose rows fromList turns into records. A save runs inside a transaction, and
 * that path requires initTable to have succeeded earlier in the process. T has to offer an
 * optional id, setCampo, toMap and valid.
 */
#pragma once

#include "db/DbCore.h"
#include "db/TableTemplate.h"

#include <optional>

// Generic data access over one table; T is the row record. Data-access objects are light:
// callers create one when they need it, the init flag is per table and process-wide.
template <typename T> class Dao
{
public:
    virtual ~Dao() = default;

    virtual QString getNameTable() const = 0;
    virtual QStringList getListNameOfTable() const = 0;
    virtual QList<CreateUpdateCommandTable> getCreateUpdateTableList() const = 0;
    virtual bool isInit() const = 0;
    virtual void setInit(bool valor) = 0;

    QList<T> getList() { return getListColumsAndWhere(getListNameOfTable(), std::nullopt, {}); }

    QList<T> getListWhere(const QString &where, const QVariantList &args)
    {
        return getListColumsAndWhere(getListNameOfTable(), where, args);
    }

    // A missing condition becomes an empty string, for which the executor leaves out WHERE, so the
    // whole table comes back.
    QList<T> getListColumsAndWhere(const QStringList &colunas, const std::optional<QString> &where,
                                   const QVariantList &args)
    {
        Executor &db = DbCore::instance().getDBOrTransaction(nullptr);
        return fromList(db.query(getNameTable(), colunas, where.value_or(QString()), args));
    }

    // The full match list is loaded before its first row is taken, and no order is added to the
    // query.
    std::optional<T> getFirstWhere(const QString &where, const QVariantList &args)
    {
        const QList<T> lista = getListWhere(where, args);
        if (lista.isEmpty())
            return std::nullopt;
        return lista.first();
    }

    static QList<T> fromList(const QList<Linha> &linhas)
    {
        QList<T> registros;
        registros.reserve(linhas.size());
        for (const Linha &linha : linhas) {
            T registro;
            for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
                // The id bypasses setCampo because it is optional: a NULL becomes nullopt, which a
                // later save reads as "not stored yet".
                if (it.key() == QLatin1String("id"))
                    registro.id =
                        it.value().isNull() ? std::nullopt : std::optional<qint64>(it.value().toLongLong());
                else
                    registro.setCampo(it.key(), it.value());
            }
            registros << registro;
        }
        return registros;
    }

    T save(T registro)
    {
        return runTransaction([&](Transacao &t) { return saveTransasional(t, std::move(registro)); });
    }

    // The id picks the statement: without one the row is inserted and takes the new rowid, with id
    // 7 it runs an UPDATE where id = 7. The record is a copy, so only the returned one carries a
    // new id.
    T saveTransasional(Transacao &transacao, T registro)
    {
        registro.valid();
        saveRecursive(registro);
        if (!registro.id) {
            registro.id = transacao.insert(getNameTable(), registro.toMap());
        } else {
            transacao.update(getNameTable(), registro.toMap(), QStringLiteral("id = ?"), {*registro.id});
        }
        // The hook runs again now that the id is known, so an override can store rows that refer
        // to this one. It must therefore tolerate two calls per save.
        saveRecursive(registro);
        return registro;
    }

    template <typename Acao> auto runTransaction(Acao &&acao)
    {
        _needInit();
        return DbCore::instance().transaction(std::forward<Acao>(acao));
    }

    // "delete" of the record: by id when it has one, else nothing.
    void deleteRegistro(const T &registro)
    {
        if (registro.id)
            deleteByID(*registro.id);
    }

    void deleteByID(qint64 id)
    {
        DbCore::instance().getDB().deleteWhere(getNameTable(), QStringLiteral("id = ?"), {id});
    }

    // An empty condition deletes every row of the table.
    void deleteWithWhere(const QString &where, const QVariantList &args, Transacao *transacao = nullptr)
    {
        DbCore::instance().getDBOrTransaction(transacao).deleteWhere(getNameTable(), where, args);
    }

    bool initTable()
    {
        if (isInit())
            return true;
        loggerBanco().d(QStringLiteral("Tabela ") + getNameTable() + QStringLiteral(" Iniciando"));
        DbCore::instance().registerTable(getCreateUpdateTableList());
        // Set only after registration returns, so an exception leaves the table uninitialised and
        // the next call tries again.
        setInit(true);
        loggerBanco().d(QStringLiteral("Tabela ") + getNameTable() + QStringLiteral(" Iniciado, true"));
        return true;
    }

protected:
    virtual void saveRecursive(T &) {}

    void _needInit() const
    {
        if (!isInit())
            throw Excecao(QStringLiteral("Tabela ") + getNameTable() + QStringLiteral(" não iniciada"));
    }
};
