/*
 * Builds the HTTP answer for an open file, honouring conditional and range headers.
 * respostaArquivo takes the file's identity from its descriptor, lets decidirArquivo weigh the
 * request headers against it, and turns the decision into a status, headers and a stream. The
 * decision relies on the entity tag and the modification time in whole seconds, so the helpers
 * above it parse tag lists, HTTP dates and byte ranges. Parsers report unreadable input as nullopt
 * or false, and an unreadable date or range is then ignored rather than refused.
 */
#include "servidor/http/RespostaArquivo.h"

#include <array>
#include <limits>
#include <sys/stat.h>

namespace {

// The order matters: formatarDataHttp indexes this table with Monday as 0, so day 0 (a Thursday)
// gives 3. In kMeses the index plus one is the month number. Fixed English names keep the dates
// independent of the locale.
constexpr std::array<const char *, 7> kDias = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char *, 12> kMeses = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
qint64 diasDeData(qint64 a, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end. For 1970-01-01: a = 1969, era 4, anoEra 369, diaAno 306, diaEra
    // 135080; 4 * 146097 + 135080 - 719468 = 0.
    a -= m <= 2;
    const qint64 era = (a >= 0 ? a : a - 399) / 400;
    const qint64 anoEra = a - era * 400;
    const qint64 diaAno = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 diaEra = anoEra * 365 + anoEra / 4 - anoEra / 100 + diaAno;
    return era * 146097 + diaEra - 719468;
}

void dataDeDias(qint64 z, qint64 &a, int &m, int &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 diaEra = z - era * 146097;
    // Leap days are taken out before dividing by 365. Day 0 has diaEra 135080, so (135080 - 92 + 3
    // - 0) / 365 gives year 369 of era 4.
    const qint64 anoEra = (diaEra - diaEra / 1460 + diaEra / 36524 - diaEra / 146096) / 365;
    const qint64 diaAno = diaEra - (365 * anoEra + anoEra / 4 - anoEra / 100);
    // Months count from March as 0. diaAno 306 gives 10, which is January, and the year below is
    // then moved on by one, from 1969 to 1970.
    const qint64 mp = (5 * diaAno + 2) / 153;
    d = int(diaAno - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    a = anoEra + era * 400 + (m <= 2);
}

// `m` must be 1 to 12, as it indexes the table; mes() yields no other value.
int diasNoMes(qint64 a, int m)
{
    static constexpr int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissexto = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    return m == 2 && bissexto ? 29 : dias[m - 1];
}

// Reads exactly `n` digits at `pos`.
std::optional<int> digitos(QByteArrayView t, qsizetype &pos, int n)
{
    // On failure `pos` is left where it was, as in literal(). The parsers rely on this: `pos`
    // never passes the end of the text, which sliced() requires.
    if (pos + n > t.size())
        return std::nullopt;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = t[pos + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    pos += n;
    return v;
}

bool literal(QByteArrayView t, qsizetype &pos, QByteArrayView esperado)
{
    if (t.sliced(pos).startsWith(esperado)) {
        pos += esperado.size();
        return true;
    }
    return false;
}

std::optional<int> mes(QByteArrayView t, qsizetype &pos)
{
    // A failed literal() does not move `pos`, so each name is tried at the same place.
    for (int i = 0; i < 12; ++i) {
        if (literal(t, pos, kMeses[size_t(i)]))
            return i + 1;
    }
    return std::nullopt;
}

// "hh:mm:ss"
std::optional<qint64> hora(QByteArrayView t, qsizetype &pos)
{
    const auto h = digitos(t, pos, 2);
    if (!h || !literal(t, pos, ":"))
        return std::nullopt;
    const auto mi = digitos(t, pos, 2);
    if (!mi || !literal(t, pos, ":"))
        return std::nullopt;
    const auto s = digitos(t, pos, 2);
    // Second 60 is accepted for leap seconds and simply runs into the next minute: 23:59:60 gives
    // 86400.
    if (!s || *h > 23 || *mi > 59 || *s > 60)
        return std::nullopt;
    return qint64(*h) * 3600 + *mi * 60 + *s;
}

std::optional<qint64> montar(qint64 a, std::optional<int> m, std::optional<int> d,
                             std::optional<qint64> segundos)
{
    // lerDataHttp passes its day, month and time here without testing them first, so this is where
    // a part that failed to parse rejects the date. It also rejects days the month does not have,
    // such as 31 April or 29 February 1900.
    if (!m || !d || !segundos || *d < 1 || *d > diasNoMes(a, *m))
        return std::nullopt;
    return diasDeData(a, *m, *d) * 86400 + *segundos;
}

enum class Comparacao { Fraca, Forte };

// Whether an entity-tag list (quote-aware: a tag may hold commas) holds our tag; "*" matches
// (the file exists). The weak comparison of If-None-Match takes W/ tags, the strong one of
// If-Match never does (RFC 9110, 8.8.3.2).
bool listaContemEtag(QByteArrayView lista, QByteArrayView etag, Comparacao comparacao)
{
    // Our tag without its quotes, since the loop compares only what stands between the quotes.
    const QByteArrayView nossa = etag.sliced(1, etag.size() - 2);
    // "*" counts only as the entire value; inside a list it is malformed and ends the search.
    if (lista.trimmed() == "*")
        return true;
    qsizetype pos = 0;
    while (pos < lista.size()) {
        const char c = lista[pos];
        if (c == ' ' || c == '\t' || c == ',') {
            ++pos;
            continue;
        }
        bool fraca = false;
        if (c == 'W' && pos + 1 < lista.size() && lista[pos + 1] == '/') {
            fraca = true;
            pos += 2;
        }
        // A malformed element stops the search with no match, but tags before it have already been
        // compared.
        if (pos >= lista.size() || lista[pos] != '"')
            return false;
        const qsizetype fim = lista.indexOf('"', pos + 1);
        if (fim < 0)
            return false;
        // Our tag sent as W/"..." therefore satisfies If-None-Match but not If-Match.
        if (lista.sliced(pos + 1, fim - pos - 1) == nossa && !(fraca && comparacao == Comparacao::Forte))
            return true;
        pos = fim + 1;
    }
    return false;
}

// Decimal digits with saturation; nullopt when not all digits.
std::optional<qint64> numero(QByteArrayView t)
{
    if (t.isEmpty())
        return std::nullopt;
    qint64 v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // The limit leaves room for one more digit up to 9, so v * 10 + 9 cannot overflow. Once
        // saturated the value stays at the maximum, while a later non-digit still makes the whole
        // text invalid.
        v = v > (std::numeric_limits<qint64>::max() - 9) / 10 ? std::numeric_limits<qint64>::max()
                                                              : v * 10 + (c - '0');
    }
    return v;
}

// "bytes=a-b" | "bytes=a-" | "bytes=-n" against a file of `tamanho` bytes. Several ranges or
// a range that cannot be read leave the decision as it is (the whole file).
void aplicarFaixa(QByteArrayView valor, qint64 tamanho, DecisaoArquivo &d)
{
    const qsizetype igual = valor.indexOf('=');
    if (igual < 0 || valor.first(igual).trimmed().compare("bytes", Qt::CaseInsensitive) != 0)
        return;
    QByteArrayView unica;
    int faixas = 0;
    const QByteArrayView conjunto = valor.sliced(igual + 1);
    qsizetype pos = 0;
    // Empty elements are skipped, not counted: ",0-4," holds one range. When no comma is left,
    // `virgula` becomes the size and `pos` then passes it, which ends the loop.
    while (pos <= conjunto.size()) {
        qsizetype virgula = conjunto.indexOf(',', pos);
        if (virgula < 0)
            virgula = conjunto.size();
        const QByteArrayView parte = conjunto.sliced(pos, virgula - pos).trimmed();
        if (!parte.isEmpty()) {
            unica = parte;
            ++faixas;
        }
        pos = virgula + 1;
    }
    if (faixas != 1)
        return; // several ranges: the whole file, which RFC 9110 allows
    const qsizetype traco = unica.indexOf('-');
    if (traco < 0)
        return;
    const auto primeiro = numero(unica.first(traco));
    const auto ultimo = numero(unica.sliced(traco + 1));
    qint64 inicio = 0;
    qint64 fim = tamanho - 1;
    if (primeiro) {
        // numero() gives nullopt both for nothing and for garbage after the dash; the position
        // tells "5-" (open end) from "5-x" (ignored).
        if (!ultimo && traco + 1 != unica.size())
            return;
        if (ultimo && *ultimo < *primeiro)
            return;
        inicio = *primeiro;
        // An end past the file is cut to its last byte: of 1000 bytes, "900-2000" gives inicio 900
        // and a length of 100.
        if (ultimo)
            fim = qMin(*ultimo, tamanho - 1);
        // In an empty file this holds for any start, so such a range is always outside it.
        if (inicio >= tamanho) {
            d.tipo = DecisaoArquivo::Tipo::ForaDoArquivo;
            return;
        }
    } else {
        // With no first number the dash must lead the text; "x-5" is unreadable and ignored.
        if (traco != 0 || !ultimo)
            return;
        if (*ultimo == 0 || tamanho == 0) {
            d.tipo = DecisaoArquivo::Tipo::ForaDoArquivo;
            return;
        }
        // The last n bytes: of 1000, "-200" starts at 800. A suffix longer than the file starts at
        // 0 and covers all of it, still as a partial answer.
        inicio = tamanho - qMin(*ultimo, tamanho);
    }
    d.tipo = DecisaoArquivo::Tipo::Parcial;
    d.inicio = inicio;
    d.tamanho = fim - inicio + 1;
}

} // namespace

QByteArray IdentidadeArquivo::etag() const
{
    // Size, modification time in nanoseconds and inode, in hex. A replacement with the same size
    // and time still gets another tag if its inode differs. It has no W/ prefix, so it can serve
    // the strong comparisons.
    return '"' + QByteArray::number(tamanho, 16) + '-' + QByteArray::number(modificacaoNs, 16) + '-' +
           QByteArray::number(inode, 16) + '"';
}

qint64 IdentidadeArquivo::modificacaoSegundos() const
{
    // Floor, also before 1970.
    return modificacaoNs >= 0 ? modificacaoNs / 1'000'000'000
                              : -((-modificacaoNs + 999'999'999) / 1'000'000'000);
}

QByteArray IdentidadeArquivo::ultimaModificacao() const
{
    return formatarDataHttp(modificacaoSegundos());
}

std::optional<IdentidadeArquivo> IdentidadeArquivo::de(const QFileDevice &arquivo)
{
    // Asking the open descriptor, not the path, describes the very file that will be streamed,
    // even if the name has come to point to another one.
    const int fd = arquivo.handle();
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    IdentidadeArquivo id;
    id.tamanho = qint64(st.st_size);
    id.modificacaoNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.inode = quint64(st.st_ino);
    return id;
}

QByteArray formatarDataHttp(qint64 segundos)
{
    // Rounding down keeps `resto` within 0 to 86399 before 1970 too: second -1 is day -1 with
    // resto 86399, that is 23:59:59 on 31 December 1969.
    const qint64 dias = segundos >= 0 ? segundos / 86400 : -((-segundos + 86399) / 86400);
    const qint64 resto = segundos - dias * 86400;
    qint64 a = 0;
    int m = 0;
    int d = 0;
    dataDeDias(dias, a, m, d);
    // 1970-01-01 was a Thursday.
    const qint64 semana = ((dias % 7) + 7 + 3) % 7;
    return QByteArray(kDias[size_t(semana)]) + ", " + QByteArray::number(d).rightJustified(2, '0') + ' ' +
           kMeses[size_t(m - 1)] + ' ' + QByteArray::number(a).rightJustified(4, '0') + ' ' +
           QByteArray::number(resto / 3600).rightJustified(2, '0') + ':' +
           QByteArray::number(resto / 60 % 60).rightJustified(2, '0') + ':' +
           QByteArray::number(resto % 60).rightJustified(2, '0') + " GMT";
}

// The position of the first comma picks the format: at 3 the short weekday, beyond 3 the long one,
// otherwise asctime. The weekday is skipped without being checked against the date. Apart from
// surrounding blanks the text must be used up to its end, so trailing characters make it
// unreadable.
std::optional<qint64> lerDataHttp(QByteArrayView texto)
{
    const QByteArrayView t = texto.trimmed();
    const qsizetype virgula = t.indexOf(',');
    qsizetype pos = 0;
    if (virgula == 3) {
        // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
        pos = 4;
        if (!literal(t, pos, " "))
            return std::nullopt;
        const auto d = digitos(t, pos, 2);
        if (!literal(t, pos, " "))
            return std::nullopt;
        const auto m = mes(t, pos);
        if (!literal(t, pos, " "))
            return std::nullopt;
        const auto a = digitos(t, pos, 4);
        if (!a || !literal(t, pos, " "))
            return std::nullopt;
        const auto s = hora(t, pos);
        if (!literal(t, pos, " GMT") || pos != t.size())
            return std::nullopt;
        return montar(*a, m, d, s);
    }
    if (virgula > 3) {
        // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
        pos = virgula + 1;
        if (!literal(t, pos, " "))
            return std::nullopt;
        const auto d = digitos(t, pos, 2);
        if (!literal(t, pos, "-"))
            return std::nullopt;
        const auto m = mes(t, pos);
        if (!literal(t, pos, "-"))
            return std::nullopt;
        const auto a2 = digitos(t, pos, 2);
        if (!a2 || !literal(t, pos, " "))
            return std::nullopt;
        const auto s = hora(t, pos);
        if (!literal(t, pos, " GMT") || pos != t.size())
            return std::nullopt;
        // Two-digit years below 70 fall in the 2000s: 94 is 1994, 69 is 2069 and 70 is 1970.
        return montar(*a2 < 70 ? 2000 + *a2 : 1900 + *a2, m, d, s);
    }
    // asctime: "Sun Nov  6 08:49:37 1994"
    pos = 3;
    if (t.size() < 4 || !literal(t, pos, " "))
        return std::nullopt;
    const auto m = mes(t, pos);
    if (!literal(t, pos, " "))
        return std::nullopt;
    std::optional<int> d;
    // asctime pads a one-digit day with a space, so a second space here means that a single digit
    // follows ("Nov  6" against "Nov 16").
    if (literal(t, pos, " "))
        d = digitos(t, pos, 1);
    else
        d = digitos(t, pos, 2);
    if (!literal(t, pos, " "))
        return std::nullopt;
    const auto s = hora(t, pos);
    if (!literal(t, pos, " "))
        return std::nullopt;
    const auto a = digitos(t, pos, 4);
    if (!a || pos != t.size())
        return std::nullopt;
    return montar(*a, m, d, s);
}

DecisaoArquivo decidirArquivo(const RequisicaoHttp &req, const IdentidadeArquivo &id)
{
    DecisaoArquivo d;
    d.tamanho = id.tamanho;
    const QByteArray *faixa = req.cabecalhoBruto("Range");
    const QByteArray *seCasa = req.cabecalhoBruto("If-Match");
    const QByteArray *seNaoModificadoDesde = req.cabecalhoBruto("If-Unmodified-Since");
    const QByteArray *seNenhum = req.cabecalhoBruto("If-None-Match");
    const QByteArray *seModificado = req.cabecalhoBruto("If-Modified-Since");
    const QByteArray *seFaixa = req.cabecalhoBruto("If-Range");
    // True for a bare Range as well. When it is false, respostaArquivo sends the plain stream
    // without an ETag or the other validator headers.
    d.validadores = faixa || seCasa || seNaoModificadoDesde || seNenhum || seModificado || seFaixa;
    if (!d.validadores)
        return d;

    // In the order of RFC 9110, 13.2.2.
    const QByteArray etag = id.etag();
    // If-Match, when present, silences If-Unmodified-Since, and below If-None-Match does the same
    // to If-Modified-Since even when its tags do not match. The dates are thus consulted only for
    // clients that sent no tag condition.
    if (seCasa) {
        if (!listaContemEtag(*seCasa, etag, Comparacao::Forte)) {
            d.tipo = DecisaoArquivo::Tipo::PrecondicaoFalhou;
            return d;
        }
    } else if (seNaoModificadoDesde) {
        const auto data = lerDataHttp(*seNaoModificadoDesde);
        // HTTP dates carry whole seconds, so the file's time is rounded down first; otherwise a
        // file changed at 10.5 s would look newer than the 10 s it was announced with. A date that
        // cannot be read imposes no condition.
        if (data && id.modificacaoSegundos() > *data) {
            d.tipo = DecisaoArquivo::Tipo::PrecondicaoFalhou;
            return d;
        }
    }
    if (seNenhum) {
        if (listaContemEtag(*seNenhum, etag, Comparacao::Fraca)) {
            d.tipo = DecisaoArquivo::Tipo::NaoModificado;
            // Only a match by tag is marked; a 304 reached by date leaves porEtag unset, and
            // respostaArquivo then does not count the client as holding the file.
            d.porEtag = true;
            return d;
        }
    } else if (seModificado) {
        const auto data = lerDataHttp(*seModificado);
        if (data && id.modificacaoSegundos() <= *data) {
            d.tipo = DecisaoArquivo::Tipo::NaoModificado;
            return d;
        }
    }
    // Range applies to GET only (RFC 9110, 14.2): HEAD gets the headers of the whole file.
    if (!faixa || req.metodo.compare("GET", Qt::CaseInsensitive) != 0)
        return d;
    if (seFaixa) {
        // Only this file's strong ETag selects a part of it; any other validator means the
        // client's part may belong to another file, so it gets this one whole. A date never
        // matches: a file rebuilt twice within one second keeps the same one (RFC 9110, 13.1.5).
        if (QByteArrayView(*seFaixa).trimmed() != etag)
            return d;
        d.porEtag = true;
    }
    aplicarFaixa(*faixa, id.tamanho, d);
    return d;
}

RespostaHttp respostaArquivo(const RequisicaoHttp &req, std::shared_ptr<QFileDevice> arquivo,
                             const CabecalhosHttp &cabecalhos, DecisaoArquivo::Tipo *tipo)
{
    RespostaHttp r;
    r.cabecalhos = cabecalhos;
    const auto id = IdentidadeArquivo::de(*arquivo);
    const DecisaoArquivo d = id ? decidirArquivo(req, *id) : DecisaoArquivo();
    if (tipo)
        *tipo = d.tipo;
    if (id) {
        const bool ateOFim = d.inicio + d.tamanho == id->tamanho;
        // A client holding 600 of 1000 bytes that asks for "600-" with a matching If-Range gets
        // inicio 600 and length 400: the range reaches the end and was validated, so it completes
        // the file. Without If-Range only a range from 0 to the end counts, since the earlier
        // bytes could come from another version.
        const bool completo =
            d.tipo == DecisaoArquivo::Tipo::Inteiro ||
            (d.tipo == DecisaoArquivo::Tipo::NaoModificado && d.porEtag) ||
            (d.tipo == DecisaoArquivo::Tipo::Parcial && ateOFim && (d.porEtag || d.inicio == 0));
        r.arquivo = RespostaHttp::ArquivoEnviado{id->modificacaoNs, completo};
    }
    // tamanhoFluxo keeps its default of -1 here, so the whole size of the stream is sent.
    if (!id || !d.validadores) {
        r.fluxo = std::move(arquivo);
        return r;
    }
    // For the answers that carry none of the file's content, the Content-Type given by the caller
    // would describe a body that is not there.
    const auto semTipo = [&r] {
        r.cabecalhos.removeIf(
            [](const auto &par) { return par.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
    };
    switch (d.tipo) {
    case DecisaoArquivo::Tipo::NaoModificado:
        r.status = 304;
        semTipo();
        r.com("ETag", id->etag()).com("Last-Modified", id->ultimaModificacao());
        break;
    case DecisaoArquivo::Tipo::ForaDoArquivo:
        r.status = 416;
        semTipo();
        r.com("Accept-Ranges", "bytes").com("Content-Range", "bytes */" + QByteArray::number(id->tamanho));
        break;
    case DecisaoArquivo::Tipo::PrecondicaoFalhou:
        r.status = 412;
        semTipo();
        r.com("ETag", id->etag()).com("Last-Modified", id->ultimaModificacao());
        break;
    case DecisaoArquivo::Tipo::Parcial:
        // If the file cannot be positioned, it is answered again with an empty request. That has
        // no headers, so the call takes the plain stream path, cannot recurse further, and also
        // overwrites `tipo`.
        if (!arquivo->seek(d.inicio))
            return respostaArquivo(RequisicaoHttp(), std::move(arquivo), cabecalhos, tipo);
        r.status = 206;
        r.com("ETag", id->etag()).com("Last-Modified", id->ultimaModificacao()).com("Accept-Ranges", "bytes");
        // The last position is inclusive, hence the -1: inicio 900 and length 100 of 1000 bytes
        // give "bytes 900-999/1000".
        r.com("Content-Range", "bytes " + QByteArray::number(d.inicio) + '-' +
                                   QByteArray::number(d.inicio + d.tamanho - 1) + '/' +
                                   QByteArray::number(id->tamanho));
        r.fluxo = std::move(arquivo);
        // Needed along with the seek: the stream is sent from its current position, and this
        // length is what stops it at the end of the range.
        r.tamanhoFluxo = d.tamanho;
        break;
    case DecisaoArquivo::Tipo::Inteiro:
        r.com("ETag", id->etag()).com("Last-Modified", id->ultimaModificacao()).com("Accept-Ranges", "bytes");
        r.fluxo = std::move(arquivo);
        // The length is the size taken together with the ETag, so bytes appended to the file
        // afterwards are not sent under that tag.
        r.tamanhoFluxo = id->tamanho;
        break;
    }
    return r;
}
