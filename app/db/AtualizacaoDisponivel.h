/*
 * Declares the record of an update file and the DAO that finds or deletes such records by version.
 */
#pragma once

#include "db/Dao.h"

// One registered firmware update file.
class AtualizacaoDisponivel : public TableTemplate
{
public:
    QString versao;
    // These three may be absent, unlike versao, which is a plain string; a new column must also be
    // added to toMap, setCampo, the column list and the table's creation command.
    std::optional<QString> path;
    std::optional<QString> dataImport;
    std::optional<QString> hash;

    ValoresColunas toMap() const override;
    void setCampo(const QString &coluna, const QVariant &valor) override;
};

class DaoAtualizacaoDisponivel : public Dao<AtualizacaoDisponivel>
{
public:
    QString getNameTable() const override { return QStringLiteral("atualizacaocarregada"); }
    QStringList getListNameOfTable() const override;
    QList<CreateUpdateCommandTable> getCreateUpdateTableList() const override;
    bool isInit() const override;
    void setInit(bool valor) override;

    std::optional<AtualizacaoDisponivel> getFirstForVersao(const QString &versao);
    void deleteForVersao(const QString &versao, Transacao *transacao);
};
