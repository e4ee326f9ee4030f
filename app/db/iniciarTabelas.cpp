/*
 * Opens the database and then sets up each table through a temporary DAO, once per run; the test
 * reset undoes both levels of that state, the flag here and the one kept for each table.
 */
#include "db/iniciarTabelas.h"

#include "db/AtualizacaoDisponivel.h"
#include "db/OrigemVoto.h"
#include "db/Parametros.h"
#include "db/SatisfacaoEvento.h"
#include "db/TerminalRegistrado.h"

namespace {
bool g_tabelasProntas = false;

template <typename D> void iniciar(D dao)
{
    dao.initTable();
    loggerBanco().d(QStringLiteral("Tabela ") + dao.getNameTable() + QStringLiteral(" Inicializada."));
}
} // namespace

void iniciarTabelas()
{
    if (g_tabelasProntas)
        return;
    DbCore::instance().initDB();
    loggerBanco().d(QStringLiteral("DbCore Inicializado."));
    // getListaDeDao order.
    iniciar(DaoParametros());
    iniciar(DaoAtualizacaoDisponivel());
    iniciar(DaoSatisfacaoEvento());
    iniciar(DaoTerminalRegistrado());
    iniciar(DaoOrigemVoto());
    // Set last: when a step above throws, the flag stays false and the next call goes through the
    // whole set-up again.
    g_tabelasProntas = true;
    loggerBanco().d(QStringLiteral("Banco de dados Inicializado."));
}

void reiniciarBancoParaTestes()
{
    g_tabelasProntas = false;
    // A temporary is enough, as setInit writes a flag shared by all objects of that DAO.
    DaoParametros().setInit(false);
    DaoAtualizacaoDisponivel().setInit(false);
    DaoSatisfacaoEvento().setInit(false);
    DaoTerminalRegistrado().setInit(false);
    DaoOrigemVoto().setInit(false);
    DbCore::instance().ffiDb().fecharParaTestes();
}
