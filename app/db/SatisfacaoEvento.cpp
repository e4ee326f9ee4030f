/*
 * Moves satisfaction votes between memory and the satisfacaoEvento table and reads them back by
 * period. The hour needs two fields for its one column: horaAusente decides whether toMap writes
 * horaCheia or NULL, and setCampo sets both again from what it reads. The date is kept as text
 * whose alphabetical order is also its order in time, which is what lets the period query compare
 * it and use the index.
 */
#include "db/SatisfacaoEvento.h"

#include "base/dataHora.h"

namespace {
bool g_init = false;
}

ValoresColunas SatisfacaoEvento::toMap() const
{
    return {{QStringLiteral("codigoBarra"), paraColuna(codigoBarra)},
            {QStringLiteral("notaAvaliada"), notaAvaliada},
            {QStringLiteral("dataEmitida"), dataEmitida},
            {QStringLiteral("horaCheia"), horaAusente ? QVariant() : QVariant(horaCheia)},
            {QStringLiteral("terminalEmitida"), terminalEmitida}};
}

void SatisfacaoEvento::setCampo(const QString &coluna, const QVariant &valor)
{
    if (coluna == QLatin1String("codigoBarra"))
        codigoBarra = textoOpcional(valor);
    else if (coluna == QLatin1String("notaAvaliada"))
        notaAvaliada = valor.toInt();
    else if (coluna == QLatin1String("dataEmitida"))
        dataEmitida = valor.toString();
    else if (coluna == QLatin1String("horaCheia")) {
        // The number alone cannot show a missing hour, as 0 is also a valid one. A stored 0 gives
        // horaCheia 0 with horaAusente false; a text such as "abc" gives horaCheia 0 too, but ok
        // comes back false and horaAusente becomes true.
        bool ok = false;
        horaCheia = valor.toInt(&ok);
        horaAusente = !ok;
    } else if (coluna == QLatin1String("terminalEmitida"))
        terminalEmitida = valor.toString();
}

QStringList DaoSatisfacaoEvento::getListNameOfTable() const
{
    return {QStringLiteral("id"),          QStringLiteral("codigoBarra"), QStringLiteral("notaAvaliada"),
            QStringLiteral("dataEmitida"), QStringLiteral("horaCheia"),   QStringLiteral("terminalEmitida")};
}

QList<CreateUpdateCommandTable> DaoSatisfacaoEvento::getCreateUpdateTableList() const
{
    return {{1,
             QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS satisfacaoEvento(id INTEGER PRIMARY KEY, codigoBarra TEXT, "
                 "notaAvaliada INT, dataEmitida DATETIME, horaCheia INT, terminalEmitida TEXT )"),
             getNameTable()},
            // The period query reads a few days out of years of votes; version 2 brings the
            // index to databases made before it.
            {2,
             QStringLiteral(
                 "CREATE INDEX IF NOT EXISTS satisfacaoEvento_dataEmitida ON satisfacaoEvento(dataEmitida)"),
             getNameTable()}};
}

bool DaoSatisfacaoEvento::isInit() const
{
    return g_init;
}
void DaoSatisfacaoEvento::setInit(bool valor)
{
    g_init = valor;
}

// BETWEEN takes in both ends: with an end of 23:59:59, a vote stamped 23:59:59 is still answered.
// An end before the start answers no rows.
QList<SatisfacaoEvento> DaoSatisfacaoEvento::getListFilteredByDate(const QDateTime &inicio,
                                                                   const QDateTime &fim)
{
    // Through the index rows would come in date order; callers expect the table's id order.
    return getListWhere(QStringLiteral("dataEmitida BETWEEN datetime(?) AND datetime(?) ORDER BY id"),
                        {textoDataHoraSql(inicio), textoDataHoraSql(fim)});
}
