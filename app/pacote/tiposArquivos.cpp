/*
 * Holds the fixed CSV names for products and campaigns; each list is built on its function's first
 * call and then shared, so callers may keep the reference.
 */
#include "pacote/tiposArquivos.h"

const QStringList &listaCSVProdutos()
{
    static const QStringList lista{QStringLiteral("produto.csv"), QStringLiteral("cadastroSugestao.csv"),
                                   QStringLiteral("defaultSugestao.csv"), QStringLiteral("listaImagens.csv")};
    return lista;
}

const QStringList &listaCSVCampanha()
{
    static const QStringList lista{QStringLiteral("CampanhaAgendamento.csv"),
                                   QStringLiteral("CampanhaArquivos.csv")};
    return lista;
}
