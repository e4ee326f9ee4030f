#pragma once

#include "db/Dao.h"

#include <QDateTime>

// One satisfaction vote received from a terminal.
class SatisfacaoEvento : public TableTemplate
{
public:
    std::optional<QString> codigoBarra;
    int notaAvaliada = 0;
    QString dataEmitida; // "yyyy-MM-dd HH:mm:ss", local time
    int horaCheia = 0;
    // The stored hour is NULL or no integer: the vote has no hour (the hour report skips it).
    bool horaAusente = false;
    QString terminalEmitida;

    ValoresColunas toMap() const override;
    void setCampo(const QString &coluna, const QVariant &valor) override;
};

class DaoSatisfacaoEvento : public Dao<SatisfacaoEvento>
{
public:
    QString getNameTable() const override { return QStringLiteral("satisfacaoEvento"); }
    QStringList getListNameOfTable() const override;
    QList<CreateUpdateCommandTable> getCreateUpdateTableList() const override;
    bool isInit() const override;
    void setInit(bool valor) override;

    QList<SatisfacaoEvento> getListFilteredByDate(const QDateTime &inicio, const QDateTime &fim);
};
