#pragma once

#include <QList>
#include <QString>

class ConexaoCentral;

// The tables of the chain's central database, in the PostgreSQL schema "lumivox", versioned
// (docs/central.md). A new version only adds (tables, columns with defaults, indexes), so a shop
// whose program knows an older version keeps feeding a newer schema.
inline constexpr int kVersaoEsquemaCentral = 2;

struct PassoEsquemaCentral
{
    int versao;
    QString descricao;
    QList<const char *> comandos;
};
const QList<PassoEsquemaCentral> &passosEsquemaCentral();

// The version recorded in the database; 0 when the schema was never prepared.
int versaoEsquemaCentral(ConexaoCentral &conexao);

struct PreparoEsquema
{
    int antes = 0;
    int depois = 0;
};
// Creates or upgrades the schema up to version ate, in one transaction under a lock (two shops
// preparing at once wait for each other). Every statement is "IF NOT EXISTS".
PreparoEsquema prepararEsquemaCentral(ConexaoCentral &conexao, int ate = kVersaoEsquemaCentral);

// Throws (FalhaCentral) unless the schema can take a feed, saying what to run.
void exigirEsquemaParaEnvio(ConexaoCentral &conexao);
