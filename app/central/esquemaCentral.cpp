/*
 * Holds the central database's schema as a list of numbered steps and brings a database up to a
 * chosen version by running the steps it lacks. Each applied step leaves a row in
 * lumivox.versao_esquema, and the highest number there is the database's version. The preparation
 * uses that number to choose its steps, and the check before a feed uses it to refuse a database
 * without tables.
 */
#include "central/esquemaCentral.h"

#include "central/ConexaoCentral.h"
#include "central/FalhaCentral.h"

using namespace Qt::StringLiterals;

namespace {

// pg_advisory_xact_lock key of the schema's preparation ("Lumivox" in ASCII).
constexpr const char *kTravaPreparo = "SELECT pg_advisory_xact_lock(21479404424914808)";

} // namespace

// Steps must stay in ascending order, since prepararEsquemaCentral runs them as listed and reports
// the last one applied. A step already recorded in a database is not run there again, so a change
// to the tables belongs in a new step, not in an old one. A new step 3 also needs
// kVersaoEsquemaCentral raised to 3, or the default limit skips it.
const QList<PassoEsquemaCentral> &passosEsquemaCentral()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QList<PassoEsquemaCentral> passos{
        {1,
         u"lojas, votos e terminais"_s,
         {"CREATE SCHEMA IF NOT EXISTS lumivox",
          "CREATE TABLE IF NOT EXISTS lumivox.loja ("
          " codigo text PRIMARY KEY,"
          " nome text NOT NULL,"
          " instalacao text NOT NULL,"
          " ultimo_id_voto bigint NOT NULL DEFAULT 0,"
          " ultimo_envio timestamptz,"
          " enviado_em_loja timestamptz,"
          " fuso_minutos smallint,"
          " versao_programa text,"
          " pacote_geral text NOT NULL DEFAULT '',"
          " pacote_propaganda text NOT NULL DEFAULT '',"
          " pacote_imagem text NOT NULL DEFAULT '',"
          " pacote_produto text NOT NULL DEFAULT '',"
          " firmware_ativo text)",
          // No foreign key to loja: the feed writes the shop's row in the same transaction, and a
          // per-row check would slow the bulk copy.
          "CREATE TABLE IF NOT EXISTS lumivox.voto ("
          " loja text NOT NULL,"
          " id_local bigint NOT NULL,"
          " codigo_barra text,"
          " nota integer,"
          " data_local timestamp,"
          " fuso_minutos smallint,"
          " hora integer,"
          " terminal text NOT NULL DEFAULT '',"
          " PRIMARY KEY (loja, id_local))",
          "CREATE TABLE IF NOT EXISTS lumivox.terminal ("
          " loja text NOT NULL REFERENCES lumivox.loja (codigo),"
          " chave text NOT NULL,"
          " nome text NOT NULL DEFAULT '',"
          " loja_terminal text NOT NULL DEFAULT '',"
          " mac text NOT NULL DEFAULT '',"
          " versao_firmware text NOT NULL DEFAULT '',"
          " ip text NOT NULL DEFAULT '',"
          " primeiro_contato timestamptz,"
          " ultimo_contato timestamptz,"
          " ultimo_status timestamptz,"
          " pacote_geral text NOT NULL DEFAULT '',"
          " pacote_propaganda text NOT NULL DEFAULT '',"
          " pacote_imagem text NOT NULL DEFAULT '',"
          " pacote_produto text NOT NULL DEFAULT '',"
          " firmware_servido text NOT NULL DEFAULT '',"
          " firmware_servido_em timestamptz,"
          " ultimo_voto smallint,"
          " ultimo_voto_em timestamptz,"
          " votos_hoje integer NOT NULL DEFAULT 0,"
          " dia_votos date,"
          " assinatura text NOT NULL,"
          " PRIMARY KEY (loja, chave))"}},
        // The head office's questions: a period of the whole chain by shop, product, terminal or
        // day (and the period before it), and one shop, product or terminal over a period.
        {2,
         u"índices das consultas da rede"_s,
         {"CREATE INDEX IF NOT EXISTS voto_data ON lumivox.voto (data_local)",
          "CREATE INDEX IF NOT EXISTS voto_loja_data ON lumivox.voto (loja, data_local)",
          "CREATE INDEX IF NOT EXISTS voto_produto_data ON lumivox.voto (codigo_barra, data_local)",
          "CREATE INDEX IF NOT EXISTS voto_terminal_data ON lumivox.voto (loja, terminal, data_local)"}},
    };
    return passos;
}

// Reads only, so it also works for a user who may not create tables.
int versaoEsquemaCentral(ConexaoCentral &conexao)
{
    // to_regclass gives NULL for a table that does not exist instead of an error. Selecting from
    // the missing table directly would fail, and inside a transaction it would abort everything
    // after it.
    const ResultadoPg existe = conexao.executar("SELECT to_regclass('lumivox.versao_esquema') IS NOT NULL");
    if (existe.texto(0, 0) != "t"_L1)
        return 0;
    // The table can exist with no row yet, as it does during a first preparation; max is then NULL
    // and coalesce makes it 0.
    const ResultadoPg versao =
        conexao.executar("SELECT coalesce(max(versao), 0) FROM lumivox.versao_esquema");
    return int(versao.inteiro(0, 0));
}

// With the database at 0 and ate = 2, steps 1 and 2 run and the result is antes 0, depois 2. With
// ate = 1 only step 1 runs. A database already at 2 gets no step, and both numbers are 2.
PreparoEsquema prepararEsquemaCentral(ConexaoCentral &conexao, int ate)
{
    PreparoEsquema r;
    conexao.transacao([&] {
        // Taken before the version is read, so a second preparer waits here and then sees the
        // steps the first one committed. PostgreSQL releases the lock when the transaction ends,
        // whether by commit or rollback, so there is no unlock.
        conexao.executar(kTravaPreparo);
        // The schema and the version table are created outside the numbered steps because
        // recording step 1 already needs them.
        conexao.executar("CREATE SCHEMA IF NOT EXISTS lumivox");
        conexao.executar("CREATE TABLE IF NOT EXISTS lumivox.versao_esquema ("
                         " versao integer PRIMARY KEY,"
                         " descricao text NOT NULL,"
                         " aplicada_em timestamptz NOT NULL DEFAULT now())");
        r.antes = versaoEsquemaCentral(conexao);
        r.depois = r.antes;
        for (const PassoEsquemaCentral &passo : passosEsquemaCentral()) {
            if (passo.versao <= r.antes || passo.versao > ate)
                continue;
            for (const char *comando : passo.comandos)
                conexao.executar(comando);
            // Recorded in the same transaction as the step's commands, so a failure leaves neither
            // the tables nor the version row behind.
            conexao.executar("INSERT INTO lumivox.versao_esquema (versao, descricao) VALUES ($1, $2)",
                             ParametrosPg() << qint64(passo.versao) << passo.descricao);
            r.depois = passo.versao;
        }
    });
    return r;
}

void exigirEsquemaParaEnvio(ConexaoCentral &conexao)
{
    // Version 1 is enough because it holds every table; step 2 only adds indexes for the queries,
    // which a feed does not need.
    if (versaoEsquemaCentral(conexao) < 1)
        throw FalhaCentral(
            FalhaCentral::Tipo::Servidor,
            u"A central ainda não tem as tabelas do Lumivox: execute \"Lumivox central preparar\" "
            u"com um usuário que possa criá-las."_s);
}
