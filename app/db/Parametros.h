/*
 * Declares a named parameter record and the data access object that keeps it in the parametros
 * table.
 */
#pragma once

#include "db/Dao.h"

class Parametros : public TableTemplate
{
public:
    /* Optional, so that an unset field is saved as NULL and not as an empty text. */
    std::optional<QString> nome;
    std::optional<QString> buffer;

    ValoresColunas toMap() const override;
    void setCampo(const QString &coluna, const QVariant &valor) override;
    void valid() const override;
};

class DaoParametros : public Dao<Parametros>
{
public:
    QString getNameTable() const override { return QStringLiteral("parametros"); }
    QStringList getListNameOfTable() const override;
    QList<CreateUpdateCommandTable> getCreateUpdateTableList() const override;
    bool isInit() const override;
    void setInit(bool valor) override;

    std::optional<Parametros> getFirstForNome(const QString &nome);
};
