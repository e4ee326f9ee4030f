/*
 * Parses one HTTP/1.x request from a buffer that may arrive in pieces. `continuarAnalise` runs
 * request line, header fields and body in turn, and `EstadoAnalise` remembers the stage and the
 * offsets reached, so a later call resumes instead of starting over. Those offsets index the
 * buffer: each call must pass the same bytes from the same start, with new ones only appended. A
 * step answers with `Passo`: more bytes needed, done, or an error already written into the result.
 * A completed request is moved out of the state, so the next request needs a fresh one.
 */
#include "servidor/http/analisarRequisicao.h"

#include <QUrl>
#include <cstring>

namespace {

using Tipo = ResultadoAnalise::Tipo;
using Etapa = EstadoAnalise::Etapa;
using FaseParte = EstadoAnalise::FaseParte;

// What one step made of the bytes it was given.
enum class Passo { Falta, Pronto, Erro };

// Resets the whole result, so nothing a step had filled in survives. The connection is not kept,
// since after a malformed request the start of the next one is unknown. Returning `Passo::Erro`
// lets a step fail in a single statement.
Passo erro(ResultadoAnalise &r, int status, const QString &motivo)
{
    r = ResultadoAnalise();
    r.tipo = Tipo::Erro;
    r.status = status;
    r.motivo = motivo;
    r.manterAberta = false;
    return Passo::Erro;
}

// Serves the method, header names and trailer names. Controls, blanks, separators and bytes from
// 127 up are refused, so "Host " with a blank before the colon fails.
bool tokenValido(QByteArrayView t)
{
    if (t.isEmpty())
        return false;
    for (char c : t) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    }
    return true;
}

// Whether a comma-separated list holds the token (case-insensitive).
bool temToken(QByteArrayView lista, QByteArrayView token)
{
    // The `<=` gives an empty list one empty element. "close, TE" is tried as "close" and then as
    // "TE".
    qsizetype pos = 0;
    while (pos <= lista.size()) {
        qsizetype virgula = lista.indexOf(',', pos);
        if (virgula < 0)
            virgula = lista.size();
        if (lista.sliced(pos, virgula - pos).trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
        pos = virgula + 1;
    }
    return false;
}

// Stricter than the number conversion that follows, which would also take a sign or surrounding
// blanks, as in "+5".
bool somenteDigitos(QByteArrayView v)
{
    if (v.isEmpty())
        return false;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The -1 for anything that is not a hex digit is what ends the chunk size loop.
int valorHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One line of the input: content in [inicio, fim), the next line at `proxima`.
struct Linha
{
    // Offsets into the whole buffer. For "GET" and CRLF at offset 10 they are 10, 13 and 15:
    // `tamanho` gives 3, while `proxima - inicio` gives 5 with the line end.
    qsizetype inicio = 0;
    qsizetype fim = 0;
    qsizetype proxima = 0;
    qsizetype tamanho() const { return fim - inicio; }
};

// With `CrSolto` the line's offsets are filled in as with `Ok`, so callers can still check its
// length first.
enum class EstadoLinha { Ok, Falta, CrSolto };

// The line that starts at `e.linha`. Its LF is searched from `e.busca` on, so a line arriving in
// pieces is scanned once. A line ends at LF, with or without a CR before it; a CR anywhere else
// is refused, since parsers that differ on it can be made to see different requests.
EstadoLinha lerLinha(QByteArrayView d, EstadoAnalise &e, Linha &l)
{
    const qsizetype lf = d.indexOf('\n', e.busca);
    if (lf < 0) {
        // Everything so far holds no LF, so the next call searches only the new bytes.
        e.busca = d.size();
        return EstadoLinha::Falta;
    }
    l.inicio = e.linha;
    // The first test keeps the look-back for a CR inside this line. A CR that came in an earlier
    // piece is still found, because the buffer keeps it.
    l.fim = (lf > e.linha && d[lf - 1] == '\r') ? lf - 1 : lf;
    l.proxima = lf + 1;
    if (d.sliced(l.inicio, l.tamanho()).contains('\r'))
        return EstadoLinha::CrSolto;
    return EstadoLinha::Ok;
}

// Both offsets move together; a search position left on an older line would find the wrong LF.
void irParaLinha(EstadoAnalise &e, qsizetype pos)
{
    e.linha = pos;
    e.busca = pos;
}

// Bytes that have arrived without their LF yet: how long the line is at least.
qsizetype linhaParcial(QByteArrayView d, qsizetype pos)
{
    // A final CR may be the first half of a CRLF, so it is not counted yet: "abc" and CR count as
    // 3 bytes. This keeps a line exactly at its limit from being refused between the two bytes.
    const qsizetype resto = d.size() - pos;
    return resto > 0 && d.back() == '\r' ? resto - 1 : resto;
}

// Step 1: blank lines, then "method SP target SP version".
Passo lerLinhaRequisicao(QByteArrayView d, EstadoAnalise &e, const LimitesHttp &limites, ResultadoAnalise &r)
{
    // `inicio` stays negative until the first byte that is not CR or LF. Skipped blank lines
    // therefore count toward neither the line limit nor the head limit, and `busca` remembers how
    // far the skipping got.
    if (e.inicio < 0) {
        qsizetype i = e.busca;
        while (i < d.size() && (d[i] == '\r' || d[i] == '\n'))
            ++i;
        e.busca = i;
        if (i == d.size())
            return Passo::Falta;
        e.inicio = i;
        irParaLinha(e, i);
    }
    const auto longa = [&] {
        return erro(r, 414,
                    QStringLiteral("linha de requisição maior que %1 bytes").arg(limites.maxLinhaRequisicao));
    };
    Linha l;
    const EstadoLinha estado = lerLinha(d, e, l);
    // The limit also applies to an unfinished line, so a line that never ends is refused instead
    // of being waited for.
    if (estado == EstadoLinha::Falta)
        return linhaParcial(d, e.linha) > limites.maxLinhaRequisicao ? longa() : Passo::Falta;
    if (l.tamanho() > limites.maxLinhaRequisicao)
        return longa();
    if (estado == EstadoLinha::CrSolto)
        return erro(r, 400, QStringLiteral("CR solto na linha de requisição"));
    // Exactly one space between the parts: a doubled space yields an empty fourth part and a 400.
    const QList<QByteArray> partes = d.sliced(l.inicio, l.tamanho()).toByteArray().trimmed().split(' ');
    if (partes.size() != 3 || !tokenValido(partes[0]) || partes[1].isEmpty())
        return erro(r, 400, QStringLiteral("linha de requisição inválida"));
    // "HTTP/2.0" gets 505 and "FTP/1.0" gets 400. Any version starting with "HTTP/1." passes, and
    // only the exact text "HTTP/1.0" is later treated differently.
    if (!partes[2].startsWith("HTTP/1."))
        return erro(r, partes[2].startsWith("HTTP/") ? 505 : 400,
                    QStringLiteral("versão de HTTP não suportada"));
    RequisicaoHttp &req = e.requisicao;
    req.metodo = partes[0];
    req.versao = partes[2];
    QByteArray alvo = partes[1];
    if (!alvo.startsWith('/')) {
        // Absolute form ("http://host/path"): only the path and query count.
        const QUrl url(QString::fromLatin1(alvo));
        // A target such as "*" has no scheme and is refused here.
        if (!url.isValid() || url.scheme().isEmpty())
            return erro(r, 400, QStringLiteral("alvo da requisição inválido"));
        alvo = url.path(QUrl::FullyEncoded).toLatin1();
        if (alvo.isEmpty())
            alvo = "/";
        if (url.hasQuery())
            alvo += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    // Only the first "?" splits: "/a?b=1?c" gives the path "/a" and the query "b=1?c".
    // Percent-encoding is left as it is in both.
    const qsizetype interrogacao = alvo.indexOf('?');
    req.path = QString::fromLatin1(interrogacao < 0 ? alvo : alvo.left(interrogacao));
    req.query = interrogacao < 0 ? QString() : QString::fromLatin1(alvo.mid(interrogacao + 1));
    irParaLinha(e, l.proxima);
    e.etapa = Etapa::Cabecalhos;
    return Passo::Pronto;
}

// Step 3a, once the head is complete: how the body is framed and what the connection does after.
Passo definirEnquadramento(EstadoAnalise &e, const LimitesHttp &limites, ResultadoAnalise &r)
{
    // Collects the framing fields in one pass and decides afterwards, because their order in the
    // head is free and some may be repeated.
    const RequisicaoHttp &req = e.requisicao;
    QByteArray conexao;
    QByteArray codificacoes;
    bool temTamanho = false;
    bool temCodificacao = false;
    bool esperaContinuar = false;
    qint64 tamanhoCorpo = 0;
    for (const auto &par : req.cabecalhos) {
        const QByteArray &nome = par.first;
        if (nome.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // 1*DIGIT; repeated only with the same value.
            if (!somenteDigitos(par.second) || par.second.size() > 18)
                return erro(r, 400, QStringLiteral("Content-Length inválido"));
            // The 18 digits allowed stay below the qint64 maximum of about 9.2e18, so the
            // conversion cannot overflow. Repeats are compared as numbers, so "5" and "05" agree.
            const qint64 n = par.second.toLongLong();
            if (temTamanho && n != tamanhoCorpo)
                return erro(r, 400, QStringLiteral("Content-Length divergente"));
            tamanhoCorpo = n;
            temTamanho = true;
        } else if (nome.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Repeated fields are joined with commas and read as one list; the empty element this
            // leaves at the end is dropped below.
            codificacoes += par.second + ',';
            temCodificacao = true;
        } else if (nome.compare("Connection", Qt::CaseInsensitive) == 0) {
            conexao += par.second + ',';
        } else if (nome.compare("Expect", Qt::CaseInsensitive) == 0) {
            esperaContinuar = esperaContinuar || temToken(par.second, "100-continue");
        }
    }
    // HTTP/1.0 closes unless asked to keep alive, the others keep alive unless asked to close. An
    // HTTP/1.0 request's Expect is ignored.
    const bool http10 = req.versao == "HTTP/1.0";
    e.manterAberta = http10 ? temToken(conexao, "keep-alive") : !temToken(conexao, "close");
    e.esperaContinuar = esperaContinuar && !http10;

    if (temCodificacao) {
        // Both framings at once is how requests are smuggled past a proxy (RFC 9112, 6.3).
        if (temTamanho)
            return erro(r, 400, QStringLiteral("Content-Length junto com Transfer-Encoding"));
        QList<QByteArray> lista;
        for (const QByteArray &c : codificacoes.split(',')) {
            if (!c.trimmed().isEmpty())
                lista << c.trimmed().toLower();
        }
        // "chunked, gzip" and a doubled "chunked" get 400, since the end of the body would be
        // unclear. "gzip, chunked" is well framed but needs a decoder, so it gets 501 below.
        if (lista.isEmpty() || lista.last() != "chunked" || lista.count("chunked") > 1)
            return erro(r, 400, QStringLiteral("Transfer-Encoding sem chunked no fim"));
        if (lista.size() > 1)
            return erro(r, 501, QStringLiteral("Transfer-Encoding não suportado"));
        // An HTTP/1.0 peer cannot have meant chunked framing: answer it, then close (RFC 9112, 6.1).
        if (http10)
            e.manterAberta = false;
        // The total is unknown at this point, so `lerChunked` applies `maxCorpo` as the chunks
        // announce their sizes.
        e.chunked = true;
        e.fase = FaseParte::Tamanho;
    } else if (tamanhoCorpo > limites.maxCorpo) {
        return erro(r, 413, QStringLiteral("corpo maior que o limite"));
    }
    // Stays 0 when neither framing field is present, and the body step then completes at once.
    e.tamanhoCorpo = tamanhoCorpo;
    e.etapa = Etapa::Corpo;
    return Passo::Pronto;
}

// Step 2: header fields up to the empty line, one line at a time.
Passo lerCabecalhos(QByteArrayView d, EstadoAnalise &e, const LimitesHttp &limites, ResultadoAnalise &r)
{
    // Fields already read stay in `e.requisicao` between calls, so a resumed call goes on with the
    // first unfinished line.
    const auto linhaLonga = [&] {
        return erro(r, 431,
                    QStringLiteral("linha de cabeçalho maior que %1 bytes").arg(limites.maxLinhaCabecalho));
    };
    const auto blocoLongo = [&] {
        return erro(r, 431, QStringLiteral("cabeçalho maior que %1 bytes").arg(limites.maxCabecalho));
    };
    for (;;) {
        Linha l;
        const EstadoLinha estado = lerLinha(d, e, l);
        if (estado == EstadoLinha::Falta) {
            if (linhaParcial(d, e.linha) > limites.maxLinhaCabecalho)
                return linhaLonga();
            // Measured from `inicio`, so the request line counts toward the head limit too.
            if (d.size() - e.inicio > limites.maxCabecalho)
                return blocoLongo();
            return Passo::Falta;
        }
        if (l.tamanho() > limites.maxLinhaCabecalho)
            return linhaLonga();
        if (l.proxima - e.inicio > limites.maxCabecalho)
            return blocoLongo();
        if (estado == EstadoLinha::CrSolto)
            return erro(r, 400, QStringLiteral("CR solto no cabeçalho"));
        irParaLinha(e, l.proxima);
        if (l.tamanho() == 0) {
            // The body begins right after the empty line; `lerCorpo` counts from this offset.
            e.fimCabecalho = l.proxima;
            return definirEnquadramento(e, limites, r);
        }
        const QByteArrayView linha = d.sliced(l.inicio, l.tamanho());
        const qsizetype doisPontos = linha.indexOf(':');
        // A name with blanks (or a folded line) is refused, as RFC 9112 requires.
        if (doisPontos <= 0 || !tokenValido(linha.first(doisPontos)))
            return erro(r, 400, QStringLiteral("linha de cabeçalho inválida"));
        // Only the first colon separates, so "Host: a:80" keeps the value "a:80".
        const QByteArrayView valor = linha.sliced(doisPontos + 1).trimmed();
        if (valor.contains('\0'))
            return erro(r, 400, QStringLiteral("NUL em valor de cabeçalho"));
        // Order and repeats are kept; `definirEnquadramento` needs the repeats to detect lengths
        // that disagree.
        e.requisicao.cabecalhos.append({linha.first(doisPontos).toByteArray(), valor.toByteArray()});
    }
}

// Step 3b for chunked-body = *chunk last-chunk trailer-section CRLF (RFC 9112, 7.1), a chunk
// at a time: the data of a chunk is waited for by its length, never scanned.
Passo lerChunked(QByteArrayView d, EstadoAnalise &e, const LimitesHttp &limites, ResultadoAnalise &r)
{
    // `moldura` adds up size lines and trailer lines with their line ends, but not chunk data or
    // the line end after it. Each chunk costs at least two such bytes, so the limit also bounds
    // how many entries `partes` can hold. Example: "4" CRLF "Wiki" CRLF "0" CRLF CRLF records the
    // part {3, 4}, reads the last size line at 9 and the empty line at 12, and ends with a frame
    // of 14 bytes and a `moldura` of 3 + 3 + 2 = 8.
    const auto molduraDemais = [&] {
        return erro(r, 413, QStringLiteral("moldura do corpo em partes grande demais"));
    };
    const auto faltaOuDemais = [&] {
        // The unfinished line is counted as well, so an endless size or trailer line is refused
        // before its LF comes.
        return e.moldura + linhaParcial(d, e.linha) > limites.maxMolduraChunked ? molduraDemais()
                                                                                : Passo::Falta;
    };
    const auto tamanhoInvalido = [&] { return erro(r, 400, QStringLiteral("tamanho de parte inválido")); };
    for (;;) {
        switch (e.fase) {
        case FaseParte::Tamanho: {
            Linha l;
            const EstadoLinha estado = lerLinha(d, e, l);
            if (estado == EstadoLinha::Falta)
                return faltaOuDemais();
            if (estado == EstadoLinha::CrSolto)
                return erro(r, 400, QStringLiteral("CR solto no corpo em partes"));
            e.moldura += l.proxima - l.inicio;
            if (e.moldura > limites.maxMolduraChunked)
                return molduraDemais();
            // chunk-size [ BWS ";" chunk-ext ]
            const QByteArrayView linha = d.sliced(l.inicio, l.tamanho());
            qsizetype i = 0;
            qint64 tamanho = 0;
            while (i < linha.size() && valorHex(linha[i]) >= 0) {
                // Fifteen hex digits reach at most 2^60 - 1, which fits qint64. A sixteenth is
                // refused, even after leading zeros.
                if (i >= 15)
                    return tamanhoInvalido();
                // "1a" gives 1 * 16 + 10 = 26.
                tamanho = tamanho * 16 + valorHex(linha[i]);
                ++i;
            }
            if (i == 0)
                return tamanhoInvalido();
            while (i < linha.size() && (linha[i] == ' ' || linha[i] == '\t'))
                ++i;
            // After the digits and blanks only the end or an extension may follow: "5;x=y" reads
            // as 5, while "5 6" is refused. The extension's content is ignored.
            if (i < linha.size() && linha[i] != ';')
                return tamanhoInvalido();
            irParaLinha(e, l.proxima);
            // A zero size announces the end: it has no data, so the trailer comes next.
            if (tamanho == 0) {
                e.fase = FaseParte::Trailer;
                break;
            }
            // Checked on the announced size, so a body that is too large is refused before its
            // data is waited for.
            e.decodificado += tamanho;
            if (e.decodificado > limites.maxCorpo)
                return erro(r, 413, QStringLiteral("corpo maior que o limite"));
            // Keeps start and length instead of a copy; the bytes stay in the buffer until the
            // body is assembled.
            e.parte = {l.proxima, qsizetype(tamanho)};
            e.fase = FaseParte::Dados;
            break;
        }
        case FaseParte::Dados: {
            // The data ends with CRLF or a bare LF, nothing else.
            const qsizetype fim = e.parte.first + e.parte.second;
            // `fim` is the first byte after the data, and it must have arrived before the line end
            // can be judged. Waiting here changes no state, so the next call repeats the same
            // test.
            if (d.size() <= fim)
                return Passo::Falta;
            qsizetype proxima = fim + 1;
            if (d[fim] == '\r') {
                if (fim + 1 >= d.size())
                    return Passo::Falta;
                if (d[fim + 1] != '\n')
                    return erro(r, 400, QStringLiteral("parte sem fim de linha"));
                proxima = fim + 2;
            } else if (d[fim] != '\n') {
                return erro(r, 400, QStringLiteral("parte sem fim de linha"));
            }
            // Recorded only after its line end is confirmed, so waiting never adds a part twice.
            e.partes.append(e.parte);
            irParaLinha(e, proxima);
            e.fase = FaseParte::Tamanho;
            break;
        }
        case FaseParte::Trailer: {
            // Trailer fields up to an empty line; their values are not used.
            Linha l;
            const EstadoLinha estado = lerLinha(d, e, l);
            if (estado == EstadoLinha::Falta)
                return faltaOuDemais();
            if (estado == EstadoLinha::CrSolto)
                return erro(r, 400, QStringLiteral("CR solto no corpo em partes"));
            e.moldura += l.proxima - l.inicio;
            if (e.moldura > limites.maxMolduraChunked)
                return molduraDemais();
            irParaLinha(e, l.proxima);
            if (l.tamanho() == 0) {
                QByteArray &corpo = e.requisicao.corpo;
                // The total is known by now, so one allocation serves all the parts. The copies
                // are correct only if the buffer still starts at the same byte as when the offsets
                // were taken.
                corpo.reserve(qsizetype(e.decodificado));
                for (const auto &p : std::as_const(e.partes))
                    corpo.append(d.sliced(p.first, p.second));
                // Bytes from this offset on belong to the next pipelined request.
                r.tamanhoQuadro = l.proxima;
                return Passo::Pronto;
            }
            const qsizetype doisPontos = d.sliced(l.inicio, l.tamanho()).indexOf(':');
            if (doisPontos <= 0 || !tokenValido(d.sliced(l.inicio, doisPontos)))
                return erro(r, 400, QStringLiteral("campo final inválido"));
            break;
        }
        }
    }
}

// Step 3b: the body, by its length or chunk by chunk.
Passo lerCorpo(QByteArrayView d, EstadoAnalise &e, const LimitesHttp &limites, ResultadoAnalise &r)
{
    if (e.chunked)
        return lerChunked(d, e, limites, r);
    // Nothing is copied until the whole body is here. Extra bytes are left alone, as they belong
    // to the next request.
    if (d.size() - e.fimCabecalho < e.tamanhoCorpo)
        return Passo::Falta;
    e.requisicao.corpo = d.sliced(e.fimCabecalho, qsizetype(e.tamanhoCorpo)).toByteArray();
    // A head ending at offset 120 with a body of 30 bytes gives a frame of 150.
    r.tamanhoQuadro = e.fimCabecalho + qsizetype(e.tamanhoCorpo);
    return Passo::Pronto;
}

} // namespace

ResultadoAnalise continuarAnalise(QByteArrayView d, EstadoAnalise &e, const LimitesHttp &limites)
{
    ResultadoAnalise r;
    Passo passo = Passo::Pronto;
    // The tests are separate rather than chained with else, so one call can run through all the
    // stages when the bytes are there. A resumed call skips those already done, since `passo`
    // starts as `Pronto`.
    if (e.etapa == Etapa::LinhaRequisicao)
        passo = lerLinhaRequisicao(d, e, limites, r);
    if (passo == Passo::Pronto && e.etapa == Etapa::Cabecalhos)
        passo = lerCabecalhos(d, e, limites, r);
    if (passo == Passo::Pronto && e.etapa == Etapa::Corpo)
        passo = lerCorpo(d, e, limites, r);
    switch (passo) {
    // `erro` has already filled the result.
    case Passo::Erro:
        break;
    case Passo::Falta:
        r.tipo = Tipo::Incompleta;
        // Once the head is complete, the caller learns before the body arrives whether the client
        // expects a "100 Continue". The request itself stays in the state.
        r.cabecalhoCompleto = e.cabecalhoCompleto();
        if (r.cabecalhoCompleto) {
            r.manterAberta = e.manterAberta;
            r.esperaContinuar = e.esperaContinuar;
        }
        break;
    case Passo::Pronto:
        r.tipo = Tipo::Completa;
        r.requisicao = std::move(e.requisicao);
        r.manterAberta = e.manterAberta;
        break;
    }
    return r;
}

ResultadoAnalise analisarRequisicao(QByteArrayView dados, const LimitesHttp &limites)
{
    // Analysis in a single call, with a state that lives only here. When just the body is lacking,
    // the request read so far is handed over too, since it would otherwise be lost with the state.
    EstadoAnalise estado;
    ResultadoAnalise r = continuarAnalise(dados, estado, limites);
    if (r.tipo == Tipo::Incompleta && r.cabecalhoCompleto)
        r.requisicao = std::move(estado.requisicao);
    return r;
}
