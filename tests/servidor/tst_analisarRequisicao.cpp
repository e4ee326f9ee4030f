// The request parser on its own: bytes in, a result out, no sockets.
#include "servidor/http/analisarRequisicao.h"

#include <QtTest>

#include <cstring>

using Tipo = ResultadoAnalise::Tipo;
// addColumn and QFETCH carry table cells by their metatype, so the enum is declared as one here,
// at global scope, before the test class uses it.
Q_DECLARE_METATYPE(Tipo)

namespace {
// Negative so that it can't be mistaken for a real frame size; quadros() replaces it with the size
// of the row's whole input.
constexpr int kTudo = -1;

// Takes the character first and the count second, the reverse of the QByteArray constructor. Both
// convert silently from integers, so swapped arguments would still compile.
QByteArray repetir(char c, qsizetype n)
{
    return QByteArray(n, c);
}
} // namespace

// Table-driven tests of the parser's entry points: each slot with a _data partner runs once per
// row of it. One-shot parsing, resumed parsing and the decoding of header values are checked
// separately.
class TstAnalisarRequisicao : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives raw input and the expected outcome. Columns that don't apply to the outcome
    // hold fillers (0 or an empty array), which quadros() doesn't compare.
    void quadros_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Tipo>("tipo");
        QTest::addColumn<int>("status");       // Erro
        // A number is used where bytes follow the request. In the row "corpo" it is get.size() +
        // 26: 19 for the Content-Length line, 2 for the blank line and 5 for "hello", which leaves
        // the trailing "GET" outside.
        QTest::addColumn<int>("quadro");       // Completa: bytes taken, kTudo for all of them
        QTest::addColumn<QByteArray>("corpo"); // Completa: decoded body

        const Tipo inc = Tipo::Incompleta, ok = Tipo::Completa, err = Tipo::Erro;
        // Has no blank line at its end, so rows can append more header lines and must close the
        // head themselves.
        const QByteArray get = "GET /a HTTP/1.1\r\nHost: x\r\n";
        // Unlike get, this is a complete head: what rows append to it is already the chunked body.
        const QByteArray chunked = "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";

        // Request line and line ends.
        QTest::newRow("minima") << QByteArray("GET / HTTP/1.1\r\n\r\n") << ok << 0 << kTudo << QByteArray();
        // Empty lines before the request line are skipped, yet they count as part of the frame, or
        // the caller would leave them in its buffer.
        QTest::newRow("linhas vazias antes")
            << QByteArray("\r\n\n\r\nGET / HTTP/1.1\r\n\r\n") << ok << 0 << kTudo << QByteArray();
        QTest::newRow("so LF") << QByteArray("GET /a HTTP/1.1\nHost: x\nA: b\n\n") << ok << 0 << kTudo
                               << QByteArray();
        QTest::newRow("LF e CRLF misturados")
            << QByteArray("GET /a HTTP/1.1\r\nHost: x\n\r\n") << ok << 0 << kTudo << QByteArray();
        // A CR is accepted only as part of CRLF. Alone inside a line it is an error, as is the
        // extra CR of "CR CR LF" below.
        QTest::newRow("CR solto no cabecalho")
            << QByteArray("GET /a HTTP/1.1\r\nHost: a\rb\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("CR solto na linha")
            << QByteArray("GET /a\r HTTP/1.1\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("CR CR LF") << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\r\n\r\n") << err << 400 << 0
                                  << QByteArray();
        QTest::newRow("sem versao") << QByteArray("GET /ok\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("dois espacos")
            << QByteArray("GET  /ok HTTP/1.1\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("metodo invalido")
            << QByteArray("G(T /ok HTTP/1.1\r\n\r\n") << err << 400 << 0 << QByteArray();
        // A well-formed version that isn't supported gets 505, while a malformed one, such as XTTP
        // in the next row, gets 400.
        QTest::newRow("versao 2") << QByteArray("GET /ok HTTP/2.0\r\n\r\n") << err << 505 << 0
                                  << QByteArray();
        QTest::newRow("versao lixo") << QByteArray("GET /ok XTTP/1.1\r\n\r\n") << err << 400 << 0
                                     << QByteArray();
        QTest::newRow("cabecalho pela metade") << get << inc << 0 << 0 << QByteArray();
        // The frame ends at the first blank line, 2 bytes after get, so the second request stays
        // in the buffer for the next parse.
        QTest::newRow("em pipeline") << QByteArray(get + "\r\n" + get + "\r\n") << ok << 0
                                     << int(get.size() + 2) << QByteArray();

        // Line and block sizes.
        const QByteArray linha8k = "GET /" + repetir('a', 8192 - 14) + " HTTP/1.1";
        // "GET /" takes 5 bytes and " HTTP/1.1" 9, hence the 14 taken off: the line is exactly
        // 8192 bytes without its line end, the largest accepted.
        QTest::newRow("linha de 8 KiB")
            << QByteArray(linha8k + "\r\n\r\n") << ok << 0 << kTudo << QByteArray();
        // Puts one more byte into the same line: 6 + 8187 = 8193.
        QTest::newRow("linha acima de 8 KiB")
            << QByteArray("GET /a" + linha8k.mid(5) + "\r\n\r\n") << err << 414 << 0 << QByteArray();
        // No line end has come, but 8205 bytes are already too many. The answer must be the error
        // and not Incompleta, or the buffer would grow while waiting.
        QTest::newRow("linha acima de 8 KiB sem fim")
            << QByteArray("GET /" + repetir('a', 8200)) << err << 414 << 0 << QByteArray();
        // "X: " adds 3 bytes to the 8189, so the header line is exactly 8192; the next row has
        // 8193.
        QTest::newRow("cabecalho de 8 KiB")
            << QByteArray(get + "X: " + repetir('v', 8189) + "\r\n\r\n") << ok << 0 << kTudo << QByteArray();
        QTest::newRow("cabecalho acima de 8 KiB")
            << QByteArray(get + "X: " + repetir('v', 8190) + "\r\n\r\n") << err << 431 << 0 << QByteArray();
        QTest::newRow("cabecalho acima de 8 KiB sem fim")
            << QByteArray(get + "X: " + repetir('v', 9000)) << err << 431 << 0 << QByteArray();
        // Each line is 7504 bytes plus CRLF, within the limit for one line, so only the total can
        // fail: 26 + 9 * 7506 = 67580, above 65536. Eight lines would give 60074 and pass.
        QByteArray muitos = get;
        for (int i = 0; i < 9; ++i)
            muitos += "X" + QByteArray::number(i) + ": " + repetir('v', 7500) + "\r\n";
        QTest::newRow("bloco acima de 64 KiB")
            << QByteArray(muitos + "\r\n") << err << 431 << 0 << QByteArray();
        // The same block without its blank line: the total is checked while the head is still
        // arriving.
        QTest::newRow("bloco acima de 64 KiB sem fim") << muitos << err << 431 << 0 << QByteArray();

        // Header lines.
        QTest::newRow("sem dois pontos")
            << QByteArray(get + "sem separador\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("espaco antes dos dois pontos")
            << QByteArray(get + "Host : x\r\n\r\n") << err << 400 << 0 << QByteArray();
        // A line that starts with a space would continue the header above it; this old folding is
        // refused, not joined.
        QTest::newRow("linha dobrada")
            << QByteArray(get + "A: b\r\n c\r\n\r\n") << err << 400 << 0 << QByteArray();
        // The explicit length of 10 is needed because a QByteArray built from a plain literal
        // would stop at the NUL and test something else.
        QTest::newRow("NUL no valor")
            << QByteArray(get + QByteArray("A: b\0c\r\n\r\n", 10)) << err << 400 << 0 << QByteArray();

        // Content-Length.
        QTest::newRow("corpo") << QByteArray(get + "Content-Length: 5\r\n\r\nhelloGET") << ok << 0
                               << int(get.size() + 26) << QByteArray("hello");
        QTest::newRow("corpo chegando")
            << QByteArray(get + "Content-Length: 5\r\n\r\nhel") << inc << 0 << 0 << QByteArray();
        // Repeated lengths are accepted only when they agree. The divergent pair in the next row
        // would leave two possible ends for the body.
        QTest::newRow("tamanho repetido igual")
            << QByteArray(get + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nab") << ok << 0 << kTudo
            << QByteArray("ab");
        QTest::newRow("tamanho divergente")
            << QByteArray(get + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab") << err << 400 << 0
            << QByteArray();
        // The length must be plain decimal digits: no sign, list, hex prefix or empty value. The
        // last one doesn't fit in 64 bits and must fail rather than wrap to a small length.
        for (const char *v : {"abc", "+5", "-1", "1, 1", "", "0x10", "99999999999999999999"})
            QTest::addRow("tamanho '%s'", v)
                << QByteArray(get + "Content-Length: " + v + "\r\n\r\n") << err << 400 << 0 << QByteArray();
        // One byte above 1 MiB (1048576). The announced length is enough for the 413; no body byte
        // has to arrive.
        QTest::newRow("tamanho acima do limite")
            << QByteArray(get + "Content-Length: 1048577\r\n\r\n") << err << 413 << 0 << QByteArray();
        // Exactly at the limit, so the head is accepted and the parser waits for the body.
        QTest::newRow("tamanho no limite")
            << QByteArray(get + "Content-Length: 1048576\r\n\r\n") << inc << 0 << 0 << QByteArray();

        // Chunked bodies.
        QTest::newRow("chunked") << QByteArray(chunked + "5\r\nhello\r\n0\r\n\r\n") << ok << 0 << kTudo
                                 << QByteArray("hello");
        // Sizes are hexadecimal, so "A" announces the 10 digits. Extensions are skipped, including
        // one with a semicolon inside quotes and one with a space before its semicolon.
        QTest::newRow("chunked varias partes e extensoes")
            << QByteArray(chunked + "3;a=1\r\nabc\r\n2 ; b=\"x;y\"\r\nde\r\nA\r\n0123456789\r\n0;fim\r\n\r\n")
            << ok << 0 << kTudo << QByteArray("abcde0123456789");
        // The fields after the last chunk belong to the frame but not to the body: 7 bytes for the
        // chunk, 3 for "0", 11 and 6 for the two fields and 2 for the blank line make 29.
        QTest::newRow("chunked com campos finais")
            << QByteArray(chunked + "2\r\nab\r\n0\r\nX-Soma: 1\r\nY: 2\r\n\r\nGET") << ok << 0
            << int(chunked.size() + 29) << QByteArray("ab");
        QTest::newRow("chunked so LF")
            << QByteArray(chunked + "3\nabc\n0\n\n") << ok << 0 << kTudo << QByteArray("abc");
        QTest::newRow("chunked codificacao em maiusculas")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n") << ok
            << 0 << kTudo << QByteArray("z");
        QTest::newRow("chunked vazio")
            << QByteArray(chunked + "0\r\n\r\n") << ok << 0 << kTudo << QByteArray();
        QTest::newRow("chunked chegando")
            << QByteArray(chunked + "5\r\nhel") << inc << 0 << 0 << QByteArray();
        // The zero chunk alone doesn't end the body. The blank line after it is still due, because
        // trailer fields could come first.
        QTest::newRow("chunked sem o fim")
            << QByteArray(chunked + "5\r\nhello\r\n0\r\n") << inc << 0 << 0 << QByteArray();
        QTest::newRow("chunked tamanho nao hex")
            << QByteArray(chunked + "zz\r\nhello\r\n0\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("chunked tamanho vazio")
            << QByteArray(chunked + "\r\nhello\r\n0\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("chunked lixo depois do tamanho")
            << QByteArray(chunked + "5 x\r\nhello\r\n0\r\n\r\n") << err << 400 << 0 << QByteArray();
        // A number too long to be read counts as malformed, hence 400. The readable but excessive
        // size further down gets 413.
        QTest::newRow("chunked tamanho enorme")
            << QByteArray(chunked + "ffffffffffffffff1\r\n") << err << 400 << 0 << QByteArray();
        // After the 3 announced bytes a line end must follow; the parser finds "d" instead.
        QTest::newRow("chunked parte maior que o anunciado")
            << QByteArray(chunked + "3\r\nabcd\r\n0\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("chunked CR solto")
            << QByteArray(chunked + "3\rx\r\nabc\r\n0\r\n\r\n") << err << 400 << 0 << QByteArray();
        QTest::newRow("chunked campo final invalido")
            << QByteArray(chunked + "0\r\nsem separador\r\n\r\n") << err << 400 << 0 << QByteArray();
        // 0x100001 is 1048577, one byte over the limit, and is refused from the size line alone.
        QTest::newRow("chunked parte acima do limite")
            << QByteArray(chunked + "100001\r\n") << err << 413 << 0 << QByteArray();
        // The limit applies to the sum of the chunks: 524288 + 524289 = 1048577. The second size
        // line is enough to refuse, before any of its data.
        QTest::newRow("chunked soma acima do limite")
            << QByteArray(chunked + "80000\r\n" + repetir('a', 0x80000) + "\r\n80001\r\n") << err << 413 << 0
            << QByteArray();
        // Two chunks of 524288 bytes make exactly 1048576 and pass, although the framing makes the
        // frame itself longer than that.
        QTest::newRow("chunked soma no limite")
            << QByteArray(chunked + "80000\r\n" + repetir('a', 0x80000) + "\r\n80000\r\n" +
                          repetir('b', 0x80000) + "\r\n0\r\n\r\n")
            << ok << 0 << kTudo << QByteArray(repetir('a', 0x80000) + repetir('b', 0x80000));
        // Extension bytes never reach the body, so they need a bound of their own; without one
        // this unfinished line could grow forever.
        QTest::newRow("chunked extensao enorme")
            << QByteArray(chunked + "1;" + repetir('e', 70 * 1024)) << err << 413 << 0 << QByteArray();
        // The two headers could place the end of the body differently, so neither is preferred and
        // the request is refused.
        QTest::newRow("Content-Length e chunked")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: "
                          "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n")
            << err << 400 << 0 << QByteArray();
        // Here chunked comes last, so the end of the body could be found; it is the gzip coding
        // that isn't supported, hence 501. With chunked not last, as in the next row, the end is
        // unknown and the answer is 400.
        QTest::newRow("gzip depois chunked")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n") << err << 501 << 0
            << QByteArray();
        QTest::newRow("chunked nao no fim")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n") << err << 400 << 0
            << QByteArray();
        QTest::newRow("chunked duas vezes")
            << QByteArray(
                   "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n")
            << err << 400 << 0 << QByteArray();
        QTest::newRow("identity") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: identity\r\n\r\n")
                                  << err << 400 << 0 << QByteArray();
    }

    // Parses each row whole, then again from shorter prefixes if it is a complete request.
    void quadros()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Tipo, tipo);
        QFETCH(int, status);
        QFETCH(int, quadro);
        QFETCH(QByteArray, corpo);
        // Default limits: the size rows depend on these being 8 KiB per line, 64 KiB per head and
        // 1 MiB per body, and must change with them.
        const LimitesHttp limites;
        const ResultadoAnalise r = analisarRequisicao(bytes, limites);
        QCOMPARE(r.tipo, tipo);
        // An error always carries a reason and never keeps the connection open, since the start of
        // the next request can't be known after it.
        if (tipo == Tipo::Erro) {
            QCOMPARE(r.status, status);
            QVERIFY(!r.motivo.isEmpty());
            QVERIFY(!r.manterAberta);
        }
        if (tipo != Tipo::Completa)
            return;
        const qsizetype esperado = quadro == kTudo ? bytes.size() : quadro;
        QCOMPARE(r.tamanhoQuadro, esperado);
        QVERIFY(r.requisicao.corpo == corpo);
        // Bytes arriving in pieces: every shorter prefix is only incomplete, never an error
        // or another request.
        const qsizetype passo = esperado <= 600 ? 1 : esperado / 97;
        // Up to 600 bytes every prefix is tried; larger frames are sampled at about 98 points to
        // keep the run short. n starts at 0, so empty input must be Incompleta too.
        for (qsizetype n = 0; n < esperado; n += passo) {
            const ResultadoAnalise parcial = analisarRequisicao(QByteArrayView(bytes).first(n), limites);
            QVERIFY2(parcial.tipo == Tipo::Incompleta,
                     qPrintable(QStringLiteral("prefixo de %1 bytes").arg(n)));
        }
    }

    void linhaDeRequisicao()
    {
        const LimitesHttp limites;
        // The method keeps its case, the path its final slash and the query its percent-escapes;
        // the "?" belongs to neither part. The lookup of "host" below finds "Host", so header
        // names ignore case.
        ResultadoAnalise r = analisarRequisicao("get /ping/?x=1&y=%20 HTTP/1.1\r\nHost: h\r\n\r\n", limites);
        QCOMPARE(r.tipo, Tipo::Completa);
        QCOMPARE(r.requisicao.metodo, QByteArray("get"));
        QCOMPARE(r.requisicao.path, QStringLiteral("/ping/"));
        QCOMPARE(r.requisicao.query, QStringLiteral("x=1&y=%20"));
        QCOMPARE(r.requisicao.cabecalho("host"), QStringLiteral("h"));

        // A target in absolute form is reduced to its path and query; scheme, host and port are
        // dropped.
        r = analisarRequisicao("GET http://10.0.0.1:8000/update/status?a HTTP/1.1\r\n\r\n", limites);
        QCOMPARE(r.requisicao.path, QStringLiteral("/update/status"));
        QCOMPARE(r.requisicao.query, QStringLiteral("a"));
        // A target that is neither a path starting with "/" nor an absolute URL is refused.
        QCOMPARE(analisarRequisicao("GET nada HTTP/1.1\r\n\r\n", limites).status, 400);
    }

    void conexaoEExpect_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("manterAberta");
        QTest::addColumn<bool>("esperaContinuar");
        QTest::newRow("1.1 padrao") << QByteArray("GET / HTTP/1.1\r\n\r\n") << true << false;
        // Connection is a list compared without regard to case, and close wins over keep-alive.
        QTest::newRow("1.1 close") << QByteArray("GET / HTTP/1.1\r\nConnection: keep-alive, Close\r\n\r\n")
                                   << false << false;
        QTest::newRow("1.0 padrao") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false << false;
        QTest::newRow("1.0 keep-alive")
            << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << true << false;
        // The body hasn't arrived, so the client may be holding it back until it is told to
        // continue.
        QTest::newRow("expect com corpo a vir")
            << QByteArray("POST / HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 5\r\n\r\n") << true
            << true;
        QTest::newRow("expect chunked a vir")
            << QByteArray("POST / HTTP/1.1\r\nExpect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n")
            << true << true;
        // With the body already in the buffer nobody is waiting, so no interim answer is due.
        QTest::newRow("expect com corpo ja chegado")
            << QByteArray("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nab") << true
            << false;
        // HTTP/1.0 has no interim answers, so the Expect header is ignored.
        QTest::newRow("expect em 1.0")
            << QByteArray("POST / HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n") << false
            << false;
        // Chunked framing from an HTTP/1.0 peer cannot be trusted: answered, then closed.
        QTest::newRow("1.0 keep-alive chunked")
            << QByteArray("POST / HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "1\r\na\r\n0\r\n\r\n")
            << false << false;
    }

    // Rows may be Completa or Incompleta, but the two flags must be right in both cases: they are
    // decided from the head, before the body is complete.
    void conexaoEExpect()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, manterAberta);
        QFETCH(bool, esperaContinuar);
        const ResultadoAnalise r = analisarRequisicao(bytes, LimitesHttp());
        QVERIFY(r.tipo != Tipo::Erro);
        QCOMPARE(r.manterAberta, manterAberta);
        QCOMPARE(r.esperaContinuar, esperaContinuar);
        if (r.tipo == Tipo::Incompleta) {
            // The head is there for the decision on "100 Continue".
            QVERIFY(r.cabecalhoCompleto);
            QCOMPARE(r.requisicao.metodo, QByteArray("POST"));
            QCOMPARE(r.requisicao.path, QStringLiteral("/"));
        }
    }

    // A head of 53 KB followed by a body that trickles in: continuing from the state reads each
    // byte once. To show it, the bytes already read (complete header lines, then the whole
    // head) are overwritten before every further call: the result is still the request sent.
    void cabecalhoLidoUmaVez_data()
    {
        // The body as sent, the body as decoded and the header line that announces the framing.
        // The first two are equal for Content-Length.
        QTest::addColumn<QByteArray>("corpoEnquadrado");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QByteArray>("enquadramento");
        QByteArray dados;
        // A repeating alphabet rather than one letter, so that a lost, doubled or shifted byte
        // shows in the comparison.
        for (int i = 0; i < 4096; ++i)
            dados += char('a' + i % 26);
        QTest::newRow("content-length") << dados << dados << QByteArray("Content-Length: 4096");
        QByteArray partes;
        // "10" is hexadecimal for 16, and 256 chunks of 16 bytes make up the 4096. Each carries an
        // extension, so size lines of different lengths get split at every position.
        for (int i = 0; i < 256; ++i)
            partes += "10;x=" + QByteArray::number(i) + "\r\n" + dados.mid(i * 16, 16) + "\r\n";
        QTest::newRow("chunked") << QByteArray(partes + "0\r\nT: 1\r\n\r\n") << dados
                                 << QByteArray("Transfer-Encoding: chunked");
    }

    void cabecalhoLidoUmaVez()
    {
        QFETCH(QByteArray, corpoEnquadrado);
        QFETCH(QByteArray, corpo);
        QFETCH(QByteArray, enquadramento);
        QByteArray cabecalho = "POST /update/imagensLista HTTP/1.1\r\nHost: x\r\n" + enquadramento + "\r\n";
        // Stops just past 53 KiB: a long head, still under the 64 KiB limit, with lines of about 1
        // KB that span more than one piece of 700 bytes.
        for (int i = 0; cabecalho.size() < 53 * 1024; ++i)
            cabecalho += "X-" + QByteArray::number(i) + ": " + repetir('v', 1000) + "\r\n";
        cabecalho += "\r\n";
        // The request that follows must stay outside the frame, both in the single parse and in
        // the resumed one.
        const QByteArray pedido = cabecalho + corpoEnquadrado + "GET / HTTP/1.1\r\n\r\n";
        const LimitesHttp limites;
        const ResultadoAnalise inteiro = analisarRequisicao(pedido, limites);
        QCOMPARE(inteiro.tipo, Tipo::Completa);
        QVERIFY(inteiro.requisicao.corpo == corpo);

        // Holds the progress between calls and must stay paired with the same buffer, which only
        // grows at its end here because the state stores offsets into it.
        EstadoAnalise estado;
        QByteArray buffer;
        ResultadoAnalise r;
        qsizetype enviados = 0;
        qsizetype apagados = 0;
        // Relies on a fresh ResultadoAnalise being Incompleta; otherwise the loop wouldn't start.
        while (r.tipo == Tipo::Incompleta && enviados < pedido.size()) {
            // The head in pieces of 700 bytes, the body a byte at a time.
            const qsizetype passo = enviados < cabecalho.size() ? 700 : 1;
            buffer += pedido.mid(enviados, passo);
            enviados += passo;
            r = continuarAnalise(buffer, estado, limites);
            // Until the head is complete, only the bytes before the current unfinished line are
            // done with; afterwards the whole head is. Body bytes are never overwritten.
            const qsizetype lidos = estado.cabecalhoCompleto() ? estado.fimCabecalho : estado.linha;
            // Also guards the memset below: a negative difference would become a huge size_t.
            QVERIFY(lidos >= apagados); // what was read stays read
            // Only the newly finished range is overwritten. A parser that went back to it would
            // find 0x01 bytes in place of the request.
            std::memset(buffer.data() + apagados, '\x01', size_t(lidos - apagados));
            apagados = lidos;
        }
        QCOMPARE(r.tipo, Tipo::Completa);
        // The resumed parse must match the single one in frame size, path and headers, even though
        // the head's bytes are gone from the buffer by now.
        QCOMPARE(r.tamanhoQuadro, inteiro.tamanhoQuadro);
        QCOMPARE(r.requisicao.path, inteiro.requisicao.path);
        QCOMPARE(r.requisicao.cabecalhos, inteiro.requisicao.cabecalhos);
        QVERIFY(r.requisicao.corpo == corpo);
    }

    void valoresDeCabecalho_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("ascii") << QByteArray("Caixa 2") << QStringLiteral("Caixa 2");
        QTest::newRow("utf-8") << QByteArray("Caixa \xc3\xa7\xc3\xa3o") << QStringLiteral("Caixa ção");
        // 0xE7 would open a three-byte UTF-8 sequence, but 0xE3 can't continue it, so the value is
        // read as Latin-1.
        QTest::newRow("latin-1") << QByteArray("Caixa \xe7\xe3o") << QStringLiteral("Caixa ção");
        // Here the sequence is cut off by the end of the value, which must also lead to Latin-1
        // and not to a replacement character.
        QTest::newRow("latin-1 no fim") << QByteArray("Caf\xe9") << QStringLiteral("Café");
        // An overlong encoding of "/" is not valid UTF-8. It must come out as two Latin-1
        // characters, never as a slash.
        QTest::newRow("utf-8 longo demais e latin-1") << QByteArray("\xc0\xaf") << QStringLiteral("À¯");
        // The three bytes are valid UTF-8 for U+FEFF, which has to survive at the start of the
        // text.
        QTest::newRow("BOM mantido") << QByteArray("\xef\xbb\xbfx") << QStringLiteral("\ufeffx");
    }

    void valoresDeCabecalho()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, texto);
        QCOMPARE(textoCabecalho(bytes), texto);
    }
};

// Runs without any application object, so what is tested here can't depend on an event loop.
QTEST_APPLESS_MAIN(TstAnalisarRequisicao)
#include "tst_analisarRequisicao.moc"
