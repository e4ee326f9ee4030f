#pragma once

#include "db/Dao.h"

// What the identification headers told about the terminal that sent a vote, kept beside the vote
// (the vote's own table stays as other readers know it). One row per vote that carried any of
// them, keyed by the vote's id and written in the vote's transaction. Values are cleaned header
// texts; empty when the header was missing.
class OrigemVoto : public TableTemplate
{
public:
    qint64 idVoto = 0;
    QString loja;
    QString mac; // normalised
    QString nome;

    bool vazia() const { return loja.isEmpty() && mac.isEmpty() && nome.isEmpty(); }

    ValoresColunas toMap() const override;
    void setCampo(const QString &coluna, const QVariant &valor) override;
};

class DaoOrigemVoto : public Dao<OrigemVoto>
{
public:
    QString getNameTable() const override { return QStringLiteral("votoOrigem"); }
    QStringList getListNameOfTable() const override;
    QList<CreateUpdateCommandTable> getCreateUpdateTableList() const override;
    bool isInit() const override;
    void setInit(bool valor) override;

    // Inserts the row of `origem.idVoto` on the vote's transaction.
    void inserir(Transacao &transacao, const OrigemVoto &origem) const;
};
