/*
 * Reads the chain's terminal register from the central database in a single query and turns each
 * row into a TerminalCentral, joining the terminal's own data with what its shop's row says.
 * Moments leave PostgreSQL as whole milliseconds since 1970, so no time zone or date text has to
 * be interpreted here. The fields are picked by column position, which ties the SELECT list and
 * the reading loop to each other.
 */
#include "central/consultasCentral.h"

#include "central/ConexaoCentral.h"

using namespace Qt::StringLiterals;

namespace {

// A NULL moment becomes 0, the value the records use for "never".
qint64 msOuZero(const ResultadoPg &r, int linha, int coluna)
{
    return r.nulo(linha, coluna) ? 0 : r.inteiro(linha, coluna);
}

} // namespace

QList<TerminalCentral> terminaisCentral(ConexaoCentral &conexao)
{
    // The loop below reads these 27 columns by number, 0 to 26, so a column added or moved here
    // shifts every index after it. The inner join gives a shop without terminals no row.
    const ResultadoPg r = conexao.executar(
        "SELECT t.loja, l.nome, t.chave, t.nome, t.loja_terminal, t.mac, t.versao_firmware, t.ip, "
        "(extract(epoch FROM t.primeiro_contato) * 1000)::bigint, (extract(epoch FROM t.ultimo_contato) * "
        "1000)::bigint, "
        "(extract(epoch FROM t.ultimo_status) * 1000)::bigint, t.pacote_geral, t.pacote_propaganda, "
        "t.pacote_imagem, "
        "t.pacote_produto, t.firmware_servido, (extract(epoch FROM t.firmware_servido_em) * 1000)::bigint, "
        "coalesce(t.ultimo_voto, 0), (extract(epoch FROM t.ultimo_voto_em) * 1000)::bigint, t.votos_hoje, "
        "coalesce(t.dia_votos::text, ''), l.pacote_geral, l.pacote_propaganda, l.pacote_imagem, "
        "l.pacote_produto, "
        "l.firmware_ativo, (extract(epoch FROM l.enviado_em_loja) * 1000)::bigint "
        "FROM lumivox.terminal t JOIN lumivox.loja l ON l.codigo = t.loja ORDER BY t.loja, t.nome, t.chave");
    QList<TerminalCentral> lista;
    lista.reserve(r.linhas());
    for (int i = 0; i < r.linhas(); ++i) {
        TerminalCentral c;
        c.loja = r.texto(i, 0);
        c.nomeLoja = r.texto(i, 1);
        TerminalRegistrado &t = c.registro;
        t.chave = r.texto(i, 2);
        t.nome = r.texto(i, 3);
        t.loja = r.texto(i, 4);
        t.mac = r.texto(i, 5);
        t.versaoFirmware = r.texto(i, 6);
        t.ip = r.texto(i, 7);
        t.primeiroContato = msOuZero(r, i, 8);
        t.ultimoContato = msOuZero(r, i, 9);
        t.ultimoStatus = msOuZero(r, i, 10);
        // The four package columns follow each other as geral, propaganda, imagem, produto: index
        // p = 2 reads column 13, the image stamp. The shop's stamps further down repeat that order
        // from column 21.
        for (int p = 0; p < kQuantidadePacotes; ++p)
            t.pacotes[size_t(p)] = r.texto(i, 11 + p);
        t.firmwareServido = r.texto(i, 15);
        t.firmwareServidoEm = msOuZero(r, i, 16);
        t.ultimoVoto = int(r.inteiro(i, 17));
        t.ultimoVotoEm = msOuZero(r, i, 18);
        t.votosHoje = int(r.inteiro(i, 19));
        t.diaVotos = r.texto(i, 20);
        for (int p = 0; p < kQuantidadePacotes; ++p)
            c.pacotesLoja[size_t(p)] = r.texto(i, 21 + p);
        // Left without a value for NULL, so a shop that gave no active firmware stays distinct
        // from one with an empty text.
        if (!r.nulo(i, 25))
            c.firmwareAtivo = r.texto(i, 25);
        c.informadoEm = msOuZero(r, i, 26);
        lista << std::move(c);
    }
    return lista;
}
