/*
 * Copies the shop's votes and its terminals' records from the local SQLite database to the chain's
 * PostgreSQL. executarEnvio makes one attempt and returns its failure inside the result: the
 * schema is checked, the shop's row is registered, votes go in batches by rising id, and changed
 * terminals go last. The shop's row at the central holds the cursor, the last vote id received, so
 * an interrupted attempt resumes after the last confirmed batch. Rows are built here as COPY text,
 * with a tab between fields and a newline after the row.
 */
#include "central/alimentacaoCentral.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "central/ConexaoCentral.h"
#include "central/esquemaCentral.h"
#include "db/ConexaoLeitura.h"
#include "pacote/pastaDados.h"
#include "satisfacao/leituraVotos.h"
#include "satisfacao/votoDataHora.h"
#include "terminais/estadoTerminal.h"

#include <QCryptographicHash>
#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// COPY reads this bare marker as NULL. A text value with the same two characters is not mistaken
// for it, because acrescentarCampoCopia doubles its backslash.
constexpr char kNulo[] = "\\N";
// An empty table answers 0 instead of NULL, so a shop without votes and a cursor of 0 compare as
// equal.
constexpr const char *kMaiorId = "SELECT coalesce(max(id), 0) FROM satisfacaoEvento";

void campoNulo(QByteArray &linha)
{
    linha += kNulo;
}

void campoTexto(QByteArray &linha, const QString &texto)
{
    const QByteArray utf8 = texto.toUtf8();
    acrescentarCampoCopia(linha, utf8.constData(), utf8.size());
}

void campoInteiro(QByteArray &linha, qint64 v)
{
    linha += QByteArray::number(v);
}

// Milliseconds since 1970 as a UTC timestamp; 0 (never) as NULL.
void campoMomento(QByteArray &linha, qint64 ms)
{
    // Negative values go as NULL too.
    if (ms <= 0)
        return campoNulo(linha);
    linha += QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                 .toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)
                 .toLatin1();
    // The written offset keeps the server's session time zone out of the reading: 1500 ms gives
    // 1970-01-01 00:00:01.500+00.
    linha += "+00";
}

// The n bytes must be readable; the caller checks the text's length first.
bool digitos(const char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

// Checks nothing itself, so digitos must have accepted the same bytes. With at most four digits
// here, the int cannot overflow.
int numero(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// The vote's local date-time ("yyyy-MM-dd HH:mm:ss") and the shop's UTC offset at that moment.
// The offset is computed once per local hour: time zones change offsets on the hour.
class LeitorDataVoto
{
public:
    // Appends data_local and fuso_minutos (two fields, tab between).
    void acrescentar(QByteArray &linha, const char *texto, int tamanho)
    {
        // The common form is recognised by position and copied as it stands. The length test comes
        // first and stops the chain, so the fixed positions are within the text; digits, '-', ':'
        // and space need no COPY escaping.
        if (tamanho == 19 && digitos(texto, 4) && texto[4] == '-' && digitos(texto + 5, 2) &&
            texto[7] == '-' && digitos(texto + 8, 2) && texto[10] == ' ' && digitos(texto + 11, 2) &&
            texto[13] == ':' && digitos(texto + 14, 2) && texto[16] == ':' && digitos(texto + 17, 2)) {
            const int hora = numero(texto + 11, 2);
            // Digits in the right places are not yet a date: "2024-02-30 10:00:00" fails here and
            // goes on to the slower reading below. Sent as it is, it would make PostgreSQL refuse
            // the whole COPY.
            if (QDate::isValid(numero(texto, 4), numero(texto + 5, 2), numero(texto + 8, 2)) && hora < 24 &&
                numero(texto + 14, 2) < 60 && numero(texto + 17, 2) < 60) {
                linha.append(texto, 19);
                linha += '\t';
                // The first 13 bytes, such as "2024-05-03 14", are the cache key shared by the
                // votes of that hour.
                campoInteiro(linha, fuso(QByteArray(texto, 13)));
                return;
            }
        }
        // Rows written by older programs may use another accepted form; the shop's reports read
        // them with the same list of forms.
        SatisfacaoEvento voto;
        voto.dataEmitida = QString::fromUtf8(texto, tamanho);
        const auto dt = getDateTime(voto);
        // A vote with an unreadable date is still sent. Both fields must be written even so, or
        // the columns after them would shift.
        if (!dt) {
            campoNulo(linha);
            linha += '\t';
            return campoNulo(linha);
        }
        linha += dt->toString(u"yyyy-MM-dd HH:mm:ss"_s).toLatin1();
        linha += '\t';
        // Qt gives the offset in seconds: -10800 becomes -180 minutes.
        campoInteiro(linha, dt->offsetFromUtc() / 60);
    }

private:
    // Expects a key whose digits and date were already checked. The date-time is built in this
    // machine's local zone, so the offset is the one in force at that hour, daylight saving
    // included.
    int fuso(const QByteArray &horaLocal)
    {
        const auto it = m_fusos.constFind(horaLocal);
        if (it != m_fusos.cend())
            return *it;
        const QDateTime dt(QDate(numero(horaLocal.constData(), 4), numero(horaLocal.constData() + 5, 2),
                                 numero(horaLocal.constData() + 8, 2)),
                           QTime(numero(horaLocal.constData() + 11, 2), 0));
        const int minutos = dt.offsetFromUtc() / 60;
        m_fusos.insert(horaLocal, minutos);
        return minutos;
    }

    // Lives as long as the reader, which enviarVotos keeps for all the batches of one send.
    QHash<QByteArray, int> m_fusos;
};

// An integer column as PostgreSQL's integer; anything else (text, out of range) as NULL.
void campoInteiroSqlite(QByteArray &linha, sqlite3_stmt *stmt, int coluna)
{
    // The type is tested first because SQLite would convert on reading, and a text such as "abc"
    // would arrive as 0.
    if (sqlite3_column_type(stmt, coluna) != SQLITE_INTEGER)
        return campoNulo(linha);
    const qint64 v = sqlite3_column_int64(stmt, coluna);
    // The central's column has 32 bits: 3000000000 goes as NULL instead of failing the COPY.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return campoNulo(linha);
    campoInteiro(linha, v);
}

// A grade read as the shop's reports read it (a grade stored as text or real counts there too),
// so the central's reports count the same votes; what reads as no grade is NULL.
void campoNota(QByteArray &linha, sqlite3_stmt *stmt, int coluna)
{
    // A stored integer is sent even outside 1 to 5, so a 9 arrives as 9.
    if (sqlite3_column_type(stmt, coluna) == SQLITE_INTEGER)
        return campoInteiroSqlite(linha, stmt, coluna);
    // The reports take the converted value even when the conversion says it rounded (4.5
    // counts as 5 there).
    bool ok = false;
    const int nota = inteiroDaColuna(stmt, coluna, &ok);
    // Dropped only when the conversion reports failure and the number is also outside 1 to 5; a
    // failed conversion that left 0 becomes NULL.
    if (!ok && (nota < 1 || nota > 5))
        return campoNulo(linha);
    campoInteiro(linha, nota);
}

// With nuloComoVazio a NULL writes nothing between the tabs, which COPY reads as an empty string;
// otherwise it stays NULL. lerLote uses the first for the terminal and the second for the bar
// code.
void campoTextoSqlite(QByteArray &linha, sqlite3_stmt *stmt, int coluna, bool nuloComoVazio)
{
    const char *texto = reinterpret_cast<const char *>(sqlite3_column_text(stmt, coluna));
    if (!texto) {
        if (nuloComoVazio)
            return;
        return campoNulo(linha);
    }
    // The byte count is asked for after sqlite3_column_text, so it measures the UTF-8 text that
    // call produced. The pointer holds only until the statement moves on, and the bytes are copied
    // at once.
    acrescentarCampoCopia(linha, texto, sqlite3_column_bytes(stmt, coluna));
}

// One batch of local votes after `depois`, in COPY text form; answers the last id read (or depois
// when there was none).
qint64 lerLote(ConexaoLeitura &local, qint64 depois, int limite, QByteArray &copia, LeitorDataVoto &datas)
{
    // ORDER BY is what makes LIMIT safe to resume from: the last row has the highest id of the
    // batch, and no lower unread id is left behind. Gaps do no harm; after 100, ids 101 and 105
    // make the next cursor 105.
    ConsultaLeitura consulta(local,
                             "SELECT id, codigoBarra, notaAvaliada, dataEmitida, horaCheia, terminalEmitida "
                             "FROM satisfacaoEvento WHERE id > ? ORDER BY id LIMIT ?");
    sqlite3_bind_int64(consulta.stmt(), 1, depois);
    sqlite3_bind_int(consulta.stmt(), 2, limite);
    qint64 ultimo = depois;
    // enviarVotos reuses the buffer, so rows of the previous batch must go before new ones are
    // added.
    copia.clear();
    while (consulta.passo()) {
        sqlite3_stmt *s = consulta.stmt();
        ultimo = sqlite3_column_int64(s, 0);
        campoInteiro(copia, ultimo);
        copia += '\t';
        campoTextoSqlite(copia, s, 1, false);
        copia += '\t';
        campoNota(copia, s, 2);
        copia += '\t';
        // The one date column fills two fields, so the six columns read here become the seven of
        // lote_voto, in that table's order.
        if (const char *data = reinterpret_cast<const char *>(sqlite3_column_text(s, 3)))
            datas.acrescentar(copia, data, sqlite3_column_bytes(s, 3));
        else
            copia += "\\N\t\\N";
        copia += '\t';
        campoInteiroSqlite(copia, s, 4);
        copia += '\t';
        campoTextoSqlite(copia, s, 5, true);
        copia += '\n';
    }
    return ultimo;
}

// Answers 0 when the query gives no row. The parameter, when given, is bound to the statement's
// first placeholder.
qint64 umInteiro(ConexaoLeitura &local, const char *sql, std::optional<qint64> parametro = std::nullopt)
{
    ConsultaLeitura consulta(local, sql);
    if (parametro)
        sqlite3_bind_int64(consulta.stmt(), 1, *parametro);
    return consulta.passo() ? sqlite3_column_int64(consulta.stmt(), 0) : 0;
}

// The register's record in the central's column order, without the shop; its MD5 tells a
// changed record from one the central already has.
QByteArray linhaTerminal(const TerminalRegistrado &t)
{
    // The field order must match lote_terminal up to dia_votos, since the COPY names no columns.
    // Changing the order or the format changes the signatures, and the terminals already at the
    // central are then sent again.
    QByteArray l;
    for (const QString *texto : {&t.chave, &t.nome, &t.loja, &t.mac, &t.versaoFirmware, &t.ip}) {
        campoTexto(l, *texto);
        l += '\t';
    }
    for (qint64 ms : {t.primeiroContato, t.ultimoContato, t.ultimoStatus}) {
        campoMomento(l, ms);
        l += '\t';
    }
    // The table has four package columns at this place: geral, propaganda, imagem and produto.
    for (const QString &pacote : t.pacotes) {
        campoTexto(l, pacote);
        l += '\t';
    }
    campoTexto(l, t.firmwareServido);
    l += '\t';
    campoMomento(l, t.firmwareServidoEm);
    l += '\t';
    // A grade outside 1 to 5 means there is no last vote to show.
    if (t.ultimoVoto >= 1 && t.ultimoVoto <= 5)
        campoInteiro(l, t.ultimoVoto);
    else
        campoNulo(l);
    l += '\t';
    campoMomento(l, t.ultimoVotoEm);
    l += '\t';
    campoInteiro(l, t.votosHoje);
    l += '\t';
    // dia_votos is a date column, where a text that is no date would make the COPY fail for the
    // other terminals as well.
    if (QDate::fromString(t.diaVotos, Qt::ISODate).isValid())
        campoTexto(l, t.diaVotos);
    else
        campoNulo(l);
    return l;
}

// A text[] literal: every element quoted, backslash and quote escaped.
QString arrayTexto(const QStringList &itens)
{
    QStringList partes;
    // The loop copies the item because replace changes it in place. Backslashes are doubled before
    // quotes are escaped; the other way round, the backslash added for a quote would be doubled
    // too. The item a"b ends as {"a\"b"}.
    for (QString item : itens)
        partes << u'"' + item.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s) + u'"';
    return u'{' + partes.join(u',') + u'}';
}

// One send, used once. It keeps references to the request and the result, which must outlive it,
// and fills the result as steps are confirmed, so what was achieved survives an exception.
class Alimentacao
{
public:
    Alimentacao(const PedidoEnvio &pedido, ResultadoEnvio &resultado)
        : m_pedido(pedido)
        , m_r(resultado)
        , m_loja(pedido.configuracao.loja)
    {
    }

    void executar()
    {
        ConexaoCentral central(m_pedido.configuracao.conexao, u"Lumivox loja "_s + m_loja,
                               m_pedido.cancelador);
        // Comes before the first statement on the lumivox tables, which the rest of the send
        // relies on.
        exigirEsquemaParaEnvio(central);
        ConexaoLeitura local(m_pedido.caminhoBanco);
        m_r.cursor = registrarLoja(central);
        const qint64 maiorLocal = umInteiro(local, kMaiorId);
        // With a cursor of 500 and a highest local id of 300, a new vote numbered 301 would not be
        // found by "id > 500" and would be skipped silently. Equal numbers are the normal state of
        // a shop that is up to date.
        if (maiorLocal < m_r.cursor)
            throw FalhaCentral(
                FalhaCentral::Tipo::Servidor,
                u"A central já recebeu desta instalação votos até o número %1, mas o banco desta loja vai só "
                u"até %2: votos foram apagados aqui. Para não perder os próximos, o envio parou; peça à "
                u"matriz "
                u"que confira os votos da loja %3."_s.arg(m_r.cursor)
                    .arg(maiorLocal)
                    .arg(m_loja));
        // Votes go first; if they fail, the exception leaves the terminals for the next send.
        enviarVotos(central, local);
        enviarTerminais(central, local);
    }

private:
    // The shop's row, made or renamed; answers its cursor. A row of the same code made by another
    // installation is never taken over.
    qint64 registrarLoja(ConexaoCentral &central)
    {
        const ConfiguracaoCentral &c = m_pedido.configuracao;
        // Declared outside the lambda so that the answer outlives the transaction.
        ResultadoPg r;
        central.transacao([&] {
            r = central.executar(
                "INSERT INTO lumivox.loja AS l (codigo, nome, instalacao, versao_programa, fuso_minutos) "
                "VALUES ($1, $2, $3, $4, $5) "
                "ON CONFLICT (codigo) DO UPDATE SET nome = EXCLUDED.nome, versao_programa = "
                "EXCLUDED.versao_programa, "
                "fuso_minutos = EXCLUDED.fuso_minutos WHERE l.instalacao = EXCLUDED.instalacao "
                "RETURNING ultimo_id_voto",
                ParametrosPg() << m_loja << c.nomeEfetivo() << c.instalacao << m_pedido.versaoPrograma
                               << qint64(QDateTime::currentDateTime().offsetFromUtc() / 60));
        });
        // When the code belongs to another installation, the WHERE of the upsert is false: nothing
        // is updated and RETURNING gives no row. That empty answer is the sign of the conflict.
        if (r.linhas() == 1)
            return r.inteiro(0, 0);
        // Asked just to name the other shop in the message; the row may have gone in the meantime,
        // and then the name is left empty.
        const ResultadoPg outra =
            central.executar("SELECT nome FROM lumivox.loja WHERE codigo = $1", ParametrosPg() << m_loja);
        throw FalhaCentral(FalhaCentral::Tipo::Servidor,
                           u"O código de loja \"%1\" já é usado na central por outra instalação do Lumivox "
                           u"(\"%2\"). Configure nesta loja um código próprio."_s.arg(
                               m_loja, outra.linhas() ? outra.texto(0, 0) : QString()));
    }

    // Sends batches until a read finds nothing new, each in its own transaction. With cursor 100,
    // a batch size of 2 and ids 101, 105 and 110, the cursor goes to 105, then 110, and a third,
    // empty read ends the loop.
    void enviarVotos(ConexaoCentral &central, ConexaoLeitura &local)
    {
        LeitorDataVoto datas;
        QByteArray copia;
        for (int lote = 1;; ++lote) {
            central.verificarCancelamento();
            // Read before BEGIN, so no transaction stays open at the server while SQLite works.
            const qint64 ultimo = lerLote(local, m_r.cursor, m_pedido.tamanhoLote, copia, datas);
            if (ultimo == m_r.cursor)
                return;
            central.transacao([&] {
                // COPY cannot skip rows that already exist, so the batch lands in a temporary
                // table first. ON COMMIT DROP frees the name for the next batch, and a rollback
                // removes the table as well.
                central.executar(
                    "CREATE TEMP TABLE lote_voto (id_local bigint, codigo_barra text, nota integer, "
                    "data_local timestamp, fuso_minutos smallint, hora integer, terminal text) "
                    "ON COMMIT DROP");
                central.copiar("COPY lote_voto FROM STDIN", copia);
                const ResultadoPg inseridos =
                    central.executar("INSERT INTO lumivox.voto (loja, id_local, codigo_barra, nota, "
                                     "data_local, fuso_minutos, hora, "
                                     "terminal) SELECT $1, id_local, codigo_barra, nota, data_local, "
                                     "fuso_minutos, hora, terminal "
                                     "FROM lote_voto ON CONFLICT (loja, id_local) DO NOTHING",
                                     ParametrosPg() << m_loja);
                // Counts just the rows really inserted; votes the central already had are skipped
                // by DO NOTHING. It waits in a member until the commit succeeds.
                m_inseridosLote = inseridos.afetadas();
                // The cursor moves in the same transaction as the rows: both or neither.
                central.executar("UPDATE lumivox.loja SET ultimo_id_voto = greatest(ultimo_id_voto, $2), "
                                 "ultimo_envio = now() WHERE codigo = $1",
                                 ParametrosPg() << m_loja << ultimo);
                // Runs before COMMIT, so an exception thrown by this callback rolls the batch
                // back.
                if (m_pedido.aoPasso)
                    m_pedido.aoPasso("lote-copiado", lote);
            });
            // Moved only after COMMIT. If the transaction throws, the result keeps the cursor of
            // the last confirmed batch, and executarEnvio counts the pending votes from there.
            m_r.cursor = ultimo;
            m_r.votosEnviados += m_inseridosLote;
            ++m_r.lotes;
            if (m_pedido.aoPasso)
                m_pedido.aoPasso("lote-confirmado", lote);
        }
    }

    // Brings the central's terminals in line with the local register by comparing signatures:
    // changed or new records are upserted, unchanged ones are left alone, and those no longer
    // registered are deleted, in one transaction.
    void enviarTerminais(ConexaoCentral &central, ConexaoLeitura &local)
    {
        const QList<TerminalRegistrado> registros = DaoTerminalRegistrado().lerTodos(local);
        const qint64 agoraLoja = QDateTime::currentMSecsSinceEpoch();
        central.transacao([&] {
            const ResultadoPg enviados = central.executar(
                "SELECT chave, assinatura FROM lumivox.terminal WHERE loja = $1", ParametrosPg() << m_loja);
            QHash<QString, QString> naCentral;
            for (int i = 0; i < enviados.linhas(); ++i)
                naCentral.insert(enviados.texto(i, 0), enviados.texto(i, 1));
            QByteArray copia;
            int alterados = 0;
            for (const TerminalRegistrado &t : registros) {
                const QByteArray linha = linhaTerminal(t);
                const QString assinatura =
                    QString::fromLatin1(QCryptographicHash::hash(linha, QCryptographicHash::Md5).toHex());
                // take removes the key whether or not the signature matches, which leaves in the
                // map the terminals absent from the register. A terminal new to the central yields
                // an empty string, which differs from any MD5 text.
                if (naCentral.take(t.chave) == assinatura)
                    continue;
                copia += linha;
                copia += '\t';
                // Added after hashing, as the last column, so the signature does not cover itself.
                copia += assinatura.toLatin1();
                copia += '\n';
                ++alterados;
            }
            if (alterados > 0) {
                central.executar(
                    "CREATE TEMP TABLE lote_terminal (chave text, nome text, loja_terminal text, "
                    "mac text, versao_firmware text, ip text, primeiro_contato timestamptz, "
                    "ultimo_contato timestamptz, ultimo_status timestamptz, pacote_geral text, "
                    "pacote_propaganda text, pacote_imagem text, pacote_produto text, firmware_servido text, "
                    "firmware_servido_em timestamptz, ultimo_voto smallint, ultimo_voto_em timestamptz, "
                    "votos_hoje integer, dia_votos date, assinatura text) ON COMMIT DROP");
                central.copiar("COPY lote_terminal FROM STDIN", copia);
                // The target names no columns, so the SELECT must follow the column order of
                // lumivox.terminal, beginning with the shop. The signature is updated with the
                // data; left old, it would make the terminal go again on each send.
                central.executar(
                    "INSERT INTO lumivox.terminal SELECT $1, chave, nome, loja_terminal, mac, "
                    "versao_firmware, ip, "
                    "primeiro_contato, ultimo_contato, ultimo_status, pacote_geral, pacote_propaganda, "
                    "pacote_imagem, pacote_produto, firmware_servido, firmware_servido_em, ultimo_voto, "
                    "ultimo_voto_em, votos_hoje, dia_votos, assinatura FROM lote_terminal "
                    "ON CONFLICT (loja, chave) DO UPDATE SET nome = EXCLUDED.nome, "
                    "loja_terminal = EXCLUDED.loja_terminal, mac = EXCLUDED.mac, "
                    "versao_firmware = EXCLUDED.versao_firmware, ip = EXCLUDED.ip, "
                    "primeiro_contato = EXCLUDED.primeiro_contato, ultimo_contato = EXCLUDED.ultimo_contato, "
                    "ultimo_status = EXCLUDED.ultimo_status, pacote_geral = EXCLUDED.pacote_geral, "
                    "pacote_propaganda = EXCLUDED.pacote_propaganda, pacote_imagem = EXCLUDED.pacote_imagem, "
                    "pacote_produto = EXCLUDED.pacote_produto, firmware_servido = EXCLUDED.firmware_servido, "
                    "firmware_servido_em = EXCLUDED.firmware_servido_em, ultimo_voto = EXCLUDED.ultimo_voto, "
                    "ultimo_voto_em = EXCLUDED.ultimo_voto_em, votos_hoje = EXCLUDED.votos_hoje, "
                    "dia_votos = EXCLUDED.dia_votos, assinatura = EXCLUDED.assinatura",
                    ParametrosPg() << m_loja);
            }
            // What is left was forgotten by the shop's register.
            const QStringList removidos = naCentral.keys();
            // The keys travel as one bound text parameter that the server casts to an array, so
            // their number does not change the statement.
            if (!removidos.isEmpty())
                central.executar("DELETE FROM lumivox.terminal WHERE loja = $1 AND chave = ANY ($2::text[])",
                                 ParametrosPg() << m_loja << arrayTexto(removidos));
            const auto &p = m_pedido.pacotes;
            // Runs even when no terminal changed, so ultimo_envio also moves on a send with
            // nothing new. enviado_em_loja takes the shop's clock, in milliseconds divided down to
            // seconds, while now() is the server's.
            central.executar(
                "UPDATE lumivox.loja SET pacote_geral = $2, pacote_propaganda = $3, pacote_imagem = $4, "
                "pacote_produto = $5, firmware_ativo = $6, enviado_em_loja = to_timestamp($7 / 1000.0), "
                "ultimo_envio = now() WHERE codigo = $1",
                ParametrosPg() << m_loja << p[0] << p[1] << p[2] << p[3]
                               << (m_pedido.firmwareAtivo.isEmpty()
                                       ? std::optional<QString>()
                                       : std::optional<QString>(m_pedido.firmwareAtivo))
                               << agoraLoja);
            // Held in members until the commit, so a rolled-back transaction reports no terminals
            // as sent or removed.
            m_terminaisEnviados = alterados;
            m_terminaisRemovidos = int(removidos.size());
        });
        m_r.terminaisEnviados = m_terminaisEnviados;
        m_r.terminaisRemovidos = m_terminaisRemovidos;
    }

    const PedidoEnvio &m_pedido;
    ResultadoEnvio &m_r;
    const QString m_loja;
    qint64 m_inseridosLote = 0;
    int m_terminaisEnviados = 0;
    int m_terminaisRemovidos = 0;
};

} // namespace

// Appends one text value escaped for COPY: a raw tab would end the field and a raw newline the
// row. Working byte by byte is sound in UTF-8, since the bytes of a multi-byte character are 0x80
// or higher and match none of the cases.
void acrescentarCampoCopia(QByteArray &linha, const char *texto, qsizetype tamanho)
{
    // Pure ASCII is valid UTF-8 already, so such values skip the conversion.
    bool ascii = true;
    for (qsizetype i = 0; i < tamanho && ascii; ++i)
        ascii = static_cast<unsigned char>(texto[i]) < 0x80;
    // Declared outside the block because texto points into it during the loop below.
    QByteArray valido;
    if (!ascii) {
        // Invalid sequences become U+FFFD: PostgreSQL refuses a whole COPY for one bad byte.
        valido = QString::fromUtf8(texto, tamanho).toUtf8();
        texto = valido.constData();
        tamanho = valido.size();
    }
    for (qsizetype i = 0; i < tamanho; ++i) {
        const char c = texto[i];
        switch (c) {
        case '\0':
            // Dropped, because PostgreSQL text cannot hold a zero byte.
            break;
        case '\\':
            linha += "\\\\";
            break;
        case '\t':
            linha += "\\t";
            break;
        case '\n':
            linha += "\\n";
            break;
        case '\r':
            linha += "\\r";
            break;
        default:
            linha += c;
        }
    }
}

// Gathers the shop's current state into one value, so the send works from that copy without asking
// ControleAtualizacaoKVN42 itself. With no update selected, firmwareAtivo stays empty and reaches
// the central as NULL.
PedidoEnvio pedidoDestaLoja(const ConfiguracaoCentral &configuracao)
{
    PedidoEnvio pedido;
    pedido.configuracao = configuracao;
    pedido.caminhoBanco = ConexaoLeitura::caminhoBanco();
    pedido.pacotes = versoesPacotesAtuais();
    if (const auto &ativa = ControleAtualizacaoKVN42::instancia().atualizacaoSelecionada())
        pedido.firmwareAtivo = ativa->versao;
    pedido.versaoPrograma = PastaDados::kVersao;
    return pedido;
}

// Failures derived from std::exception come back in the result. The count and the end time are
// filled in after a failure too, so the caller can still tell how many votes wait.
ResultadoEnvio executarEnvio(const PedidoEnvio &pedido)
{
    ResultadoEnvio r;
    try {
        Alimentacao(pedido, r).executar();
    } catch (const FalhaCentral &falha) {
        r.falha = falha;
    } catch (const std::exception &falha) {
        // The shop's own database (a read that failed) or anything else: not an outage.
        r.falha = FalhaCentral(FalhaCentral::Tipo::Servidor, textoDaFalha(falha));
    }
    try {
        // A negative cursor means the central did not answer with one, and the count then uses the
        // cursor the caller already knew.
        r.pendentes =
            contarVotosPendentes(pedido.caminhoBanco, r.cursor >= 0 ? r.cursor : pedido.cursorConhecido);
    } catch (const std::exception &) {
        // A failed count is marked as not counted and does not replace the outcome of the send.
        r.pendentes = -1;
    }
    r.fim = QDateTime::currentDateTime();
    return r;
}

qint64 contarVotosPendentes(const QString &caminhoBanco, qint64 cursor)
{
    ConexaoLeitura local(caminhoBanco);
    // A negative, unknown cursor is taken as 0, which counts the votes from the first id on.
    return umInteiro(local, "SELECT count(*) FROM satisfacaoEvento WHERE id > ?", qMax<qint64>(cursor, 0));
}

// Opens its own read connection for one query; a shop without votes gives 0.
qint64 maiorIdVotoLocal(const QString &caminhoBanco)
{
    ConexaoLeitura local(caminhoBanco);
    return umInteiro(local, kMaiorId);
}
