// File answers of the package routes and the firmware route: the exact bytes a terminal gets.
#include "ServidorTeste.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/download/PacoteDownload.h"
#include "servidor/http/RespostaArquivo.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using Tipo = DecisaoArquivo::Tipo;
using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;
// Lets QtTest carry a Tipo in the data tables, so that decisao_data() can declare a column of it
// and decisao() can fetch it.
Q_DECLARE_METATYPE(Tipo)

namespace {
// What one curl run leaves behind. codigo is curl's own exit code, not the HTTP status, and is -1
// when the process crashed; saida is its standard output alone, so what it holds depends on the
// arguments (headers with "-D -" or "-I", the status with "-w").
struct SaidaCurl
{
    int codigo = -1;
    QByteArray saida;
};

// Runs curl while the event loop serves it (the server lives in this process).
SaidaCurl curl(const QStringList &argumentos)
{
    // A missing curl aborts the whole test program instead of skipping the tests that need it.
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (programa.isEmpty())
        qFatal("curl não encontrado (scripts/install-deps.sh o instala)");
    QProcess p;
    QEventLoop laco;
    // Connected before start(), so even a very short run cannot finish unnoticed and leave the
    // loop waiting for the timer.
    QObject::connect(&p, &QProcess::finished, &laco, &QEventLoop::quit);
    // Longer than the 20 s curl gets in --max-time, so on a stalled transfer curl normally gives
    // up first and reports its own error code. The timer only keeps the loop from waiting forever.
    QTimer::singleShot(30'000, &laco, &QEventLoop::quit);
    p.start(programa, QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("20")} +
                          argumentos);
    laco.exec();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

// The value of a header in a block of raw header lines.
QByteArray valor(const QByteArray &bloco, const QByteArray &nome)
{
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() drops from the value. Only the
    // first colon separates, so a value may contain colons itself; the status line has none and is
    // passed over. The first matching header wins.
    for (const QByteArray &linha : bloco.split('\n')) {
        const qsizetype dp = linha.indexOf(':');
        if (dp > 0 && linha.left(dp).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return linha.mid(dp + 1).trimmed();
    }
    // An absent header and an empty one look the same to the caller. The tests rely on this when
    // they check with isEmpty() that a header was not sent.
    return {};
}
} // namespace

// Tests the file answers at three levels: decidirArquivo() alone, the HTTP date functions alone,
// and whole answers from a running server, read through a raw client or curl. The tests share that
// server and its files on disk, so a test that downloads first writes the package or firmware it
// expects. What earlier tests left in place must not matter.
class TstRespostasArquivo : public ServidorTeste
{
    Q_OBJECT

    // Content of a package of the given size, not repeating within 251 bytes.
    static QByteArray conteudo(qsizetype tamanho, int semente)
    {
        QByteArray c(tamanho, Qt::Uninitialized);
        // 7 and 251 have no common factor, so 251 consecutive bytes all differ, and the period
        // does not line up with power-of-two blocks: a chunk sent twice, skipped or shifted shows
        // up in the comparison. With semente 5 the content starts 5, 12, 19. Seeds 1 and 2 give
        // contents that differ at every position.
        for (qsizetype i = 0; i < tamanho; ++i)
            c[i] = char((i * 7 + semente) % 251);
        return c;
    }

    // Selects a firmware file with this content as the active update 1.2.3.
    void ativarFirmware(const QByteArray &bytes)
    {
        // A single instance shared with the running server, so the update selected here stays
        // active for later tests until another call replaces it.
        ControleAtualizacaoKVN42 &cat = ControleAtualizacaoKVN42::instancia();
        // The version comes from this name, since the content is just a byte pattern; the loop
        // below then looks for it in the list.
        const QString origem = m_amb->caminho(QStringLiteral("origem/KVN42_1.2.3.sig"));
        escreverArquivo(origem, bytes);
        cat.AtualizarArquivoUpdate(origem);
        for (const auto &a : cat.listaAtualizacoes()) {
            if (a.versao == QLatin1String("1.2.3"))
                cat.SelecionarAtualizacaoAtiva(a);
        }
        // A QVERIFY that fails in a helper marks the test as failed but returns only from the
        // helper, so the calling test goes on to its next line.
        QVERIFY(cat.getUpdateKVNFileSelecionado());
    }

    QString url(const QString &alvo) const
    {
        // The port goes in first and the target last, so a percent sign in the target is not taken
        // for a placeholder.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_porta).arg(alvo);
    }

    // Puts a new version of a file in place as the package writer does: another inode.
    static void substituir(const QString &arquivo, const QByteArray &bytes)
    {
        // The new file is written while the old one still exists, so the two cannot share an
        // inode. The old one must then be removed, because QFile::rename() does not overwrite. On
        // a first call there is nothing to remove, and that result is ignored.
        escreverArquivo(arquivo + QStringLiteral(".novo"), bytes);
        QFile::remove(arquivo);
        QVERIFY(QFile::rename(arquivo + QStringLiteral(".novo"), arquivo));
    }

private slots:
    // Runs once, before the other slots: every request below needs the port this opens.
    void initTestCase() { iniciarServidor(); }

    // What a terminal that sends none of the conditional or range headers gets: exactly the
    // status line and headers it always got, in the same order, and the whole file.
    void getSimplesTemOsCabecalhosDeSempre_data()
    {
        QTest::addColumn<QByteArray>("alvo");
        QTest::addColumn<QByteArray>("pedido"); // header lines after the request line
        QTest::addColumn<bool>("head");
        QTest::addColumn<QByteArray>("esperado"); // %1: Content-Length

        // The whole header block is compared as raw text, so a header added, dropped or moved
        // breaks these rows. ETag, Last-Modified and Accept-Ranges are absent because a plain
        // request must not bring them out.
        const QByteArray zip =
            "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nCache-Control: no-store\r\n"
            "Content-Length: %1\r\n";
        // The firmware route differs only by versaoupdate, which has to come before
        // Content-Length.
        const QByteArray fw =
            "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nCache-Control: no-store\r\n"
            "versaoupdate: 1.2.3\r\nContent-Length: %1\r\n";
        // versaofirmware 1.2.2 is what makes the firmware route answer with the file while 1.2.3
        // is active; a terminal already on 1.2.3 gets 412, as the last test shows.
        const QByteArray ident =
            "Host: 10.0.0.5:8000\r\nnome: Caixa 2\r\nmac: aa:bb\r\nversaofirmware: 1.2.2\r\n";
        // Three rows per route. The base text stops after Content-Length, so each row adds its own
        // ending: the blank line alone, or "Connection: close" and then the blank line when the
        // client asked for it.
        for (const char *alvo : {"/test/", "/update/dadosProdutos", "/update/todasImagens",
                                 "/update/propagandas", "/atualizacaoKVN42"}) {
            const QByteArray base = QByteArray(alvo) == "/atualizacaoKVN42" ? fw : zip;
            QTest::addRow("%s keep-alive", alvo) << QByteArray(alvo) << ident << false << base + "\r\n";
            QTest::addRow("%s close", alvo) << QByteArray(alvo) << ident + "Connection: close\r\n"
                                            << false << base + "Connection: close\r\n\r\n";
            QTest::addRow("%s HEAD", alvo) << QByteArray(alvo) << ident << true << base + "\r\n";
        }
    }

    void getSimplesTemOsCabecalhosDeSempre()
    {
        QFETCH(QByteArray, alvo);
        QFETCH(QByteArray, pedido);
        QFETCH(bool, head);
        QFETCH(QByteArray, esperado);
        // 716803 bytes, deliberately not a round block size. The length of the route is the seed,
        // and the five routes have different lengths (6, 21, 20, 19 and 17), so an answer taken
        // from another route's file fails the body check.
        const QByteArray bytes = conteudo(700 * 1024 + 3, int(alvo.size()));
        if (alvo == "/atualizacaoKVN42") {
            ativarFirmware(bytes);
        } else {
            const QString arquivo =
                alvo == "/test/"                  ? ConfiguracaoRetaguarda::getZipEnvioName()
                : alvo == "/update/dadosProdutos" ? ConfiguracaoRetaguarda::getUpdateProduto()
                : alvo == "/update/todasImagens"  ? ConfiguracaoRetaguarda::getUpdateImagens()
                                                  : ConfiguracaoRetaguarda::getUpdatePropaganda();
            escreverArquivo(arquivo, bytes);
        }
        ClienteTeste c(m_porta);
        c.enviar((head ? "HEAD " : "GET ") + alvo + " HTTP/1.1\r\n" + pedido + "\r\n");
        // The reader has to be told about HEAD: the answer announces a Content-Length of 716803
        // but no body follows, and waiting for one would stall.
        const RespostaTeste r = c.ler(head);
        QCOMPARE(r.bruto, QString::fromLatin1(esperado).arg(bytes.size()).toLatin1());
        QVERIFY(head ? r.corpo.isEmpty() : r.corpo == bytes);
    }

    // The decision alone, for a file of 1000 bytes modified at 2024-05-10 14:03:22.123456789 UTC.
    // "{etag}" and "{data}" stand for its validators.
    void decisao_data()
    {
        // inicio and tamanho are compared only for Parcial and Inteiro. In the rows of the other
        // types, 0 and 1000 are fillers that nothing checks.
        QTest::addColumn<CabecalhosHttp>("cabecalhos");
        QTest::addColumn<Tipo>("tipo");
        QTest::addColumn<qint64>("inicio");
        QTest::addColumn<qint64>("tamanho");

        const auto faixa = [](const QByteArray &v) { return CabecalhosHttp{{"Range", v}}; };
        QTest::newRow("nada") << CabecalhosHttp{} << Tipo::Inteiro << qint64(0) << qint64(1000);
        // Both ends of a range are inclusive, so 0-99 is 100 bytes. With one end missing, "900-"
        // runs to the end and "-100" means the last 100 bytes, from 1000 - 100 = 900.
        QTest::newRow("a-b") << faixa("bytes=0-99") << Tipo::Parcial << qint64(0) << qint64(100);
        QTest::newRow("a-") << faixa("bytes=900-") << Tipo::Parcial << qint64(900) << qint64(100);
        QTest::newRow("-n") << faixa("bytes=-100") << Tipo::Parcial << qint64(900) << qint64(100);
        // A suffix longer than the file is cut to the whole file but is still a partial answer,
        // not Inteiro.
        QTest::newRow("-n maior que o arquivo")
            << faixa("bytes=-5000") << Tipo::Parcial << qint64(0) << qint64(1000);
        // The end is clipped to the last byte, 999, which leaves 999 - 990 + 1 = 10 bytes.
        QTest::newRow("fim alem do arquivo")
            << faixa("bytes=990-5000") << Tipo::Parcial << qint64(990) << qint64(10);
        QTest::newRow("ultimo byte") << faixa("bytes=999-999") << Tipo::Parcial << qint64(999) << qint64(1);
        // The unit is matched in any case, blanks are tolerated around it, and an empty list
        // element after the comma does not count as a second range.
        QTest::newRow("unidade em maiusculas e brancos")
            << faixa("Bytes = 10-19 ,") << Tipo::Parcial << qint64(10) << qint64(10);
        // A number too large for 64 bits must act as a very large one, neither wrapping round nor
        // making the header invalid: as an end it is clipped to 999, as a start it lies outside
        // the file.
        QTest::newRow("numero enorme")
            << faixa("bytes=0-99999999999999999999999") << Tipo::Parcial << qint64(0) << qint64(1000);
        // The last valid start is 999, so 1000 is already outside. The same goes for "-0" below,
        // which asks for no bytes at all.
        QTest::newRow("comeca no fim")
            << faixa("bytes=1000-") << Tipo::ForaDoArquivo << qint64(0) << qint64(1000);
        QTest::newRow("comeco enorme")
            << faixa("bytes=99999999999999999999-") << Tipo::ForaDoArquivo << qint64(0) << qint64(1000);
        QTest::newRow("-0") << faixa("bytes=-0") << Tipo::ForaDoArquivo << qint64(0) << qint64(1000);
        // From here on the header is malformed or of a kind not served in parts, such as several
        // ranges or another unit. It is then ignored and the whole file goes out, rather than an
        // error.
        QTest::newRow("invertida") << faixa("bytes=5-2") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("varias") << faixa("bytes=0-1,5-6") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("outra unidade") << faixa("items=0-1") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("lixo") << faixa("bytes=abc") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("sem traco") << faixa("bytes=5") << Tipo::Inteiro << qint64(0) << qint64(1000);

        const auto inm = [](const QByteArray &v) { return CabecalhosHttp{{"If-None-Match", v}}; };
        QTest::newRow("etag igual") << inm("{etag}") << Tipo::NaoModificado << qint64(0) << qint64(1000);
        // If-None-Match uses weak comparison, so the W/ prefix makes no difference here. It does
        // for If-Range and If-Match further down.
        QTest::newRow("etag fraca igual")
            << inm("W/{etag}") << Tipo::NaoModificado << qint64(0) << qint64(1000);
        // The comma inside the quotes belongs to the first tag. Splitting the list at every comma
        // would break that tag in two.
        QTest::newRow("etag na lista")
            << inm("\"a,b\", W/\"x\",{etag}") << Tipo::NaoModificado << qint64(0) << qint64(1000);
        QTest::newRow("asterisco") << inm("*") << Tipo::NaoModificado << qint64(0) << qint64(1000);
        // A near miss: 3e8 and 2a are hexadecimal for 1000 and 42, the size and the last field of
        // the identity used in decisao(), so only the middle part differs.
        QTest::newRow("outra etag") << inm("\"3e8-0-2a\"") << Tipo::Inteiro << qint64(0) << qint64(1000);
        // The date alone would give 304, but once If-None-Match is present If-Modified-Since is
        // not consulted, even when no tag matches.
        QTest::newRow("outra etag ignora data")
            << CabecalhosHttp{{"If-None-Match", "\"x\""},
                              {"If-Modified-Since", "Fri, 10 May 2024 14:03:22 GMT"}}
            << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("304 antes da faixa")
            << CabecalhosHttp{{"Range", "bytes=0-9"}, {"If-None-Match", "{etag}"}} << Tipo::NaoModificado
            << qint64(0) << qint64(1000);

        const auto ims = [](const QByteArray &v) { return CabecalhosHttp{{"If-Modified-Since", v}}; };
        // The file's time has a fraction of .123456789 s that an HTTP date cannot carry. The
        // comparison must therefore be in whole seconds, or the file would look newer than its own
        // Last-Modified.
        QTest::newRow("desde a mesma data")
            << ims("{data}") << Tipo::NaoModificado << qint64(0) << qint64(1000);
        QTest::newRow("desde depois")
            << ims("Sat, 11 May 2024 00:00:00 GMT") << Tipo::NaoModificado << qint64(0) << qint64(1000);
        QTest::newRow("desde um segundo antes")
            << ims("Fri, 10 May 2024 14:03:21 GMT") << Tipo::Inteiro << qint64(0) << qint64(1000);
        // The two older date forms name the same second as {data} and must count the same; the
        // two-digit year 24 is read as 2024.
        QTest::newRow("desde rfc 850")
            << ims("Friday, 10-May-24 14:03:22 GMT") << Tipo::NaoModificado << qint64(0) << qint64(1000);
        QTest::newRow("desde asctime")
            << ims("Fri May 10 14:03:22 2024") << Tipo::NaoModificado << qint64(0) << qint64(1000);
        QTest::newRow("desde data invalida") << ims("ontem") << Tipo::Inteiro << qint64(0) << qint64(1000);

        // If-Range never fails a request: when its validator does not hold, the range is dropped
        // and the whole file is sent. That is why the rows below expect either bytes 10 to 19 or
        // Inteiro.
        const auto seFaixa = [](const QByteArray &v) {
            return CabecalhosHttp{{"Range", "bytes=10-19"}, {"If-Range", v}};
        };
        QTest::newRow("if-range etag atual")
            << seFaixa("{etag}") << Tipo::Parcial << qint64(10) << qint64(10);
        QTest::newRow("if-range etag antiga")
            << seFaixa("\"3e8-1-2a\"") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("if-range etag fraca")
            << seFaixa("W/{etag}") << Tipo::Inteiro << qint64(0) << qint64(1000);
        // A date is weak: two rebuilds within its second would splice two files.
        QTest::newRow("if-range data atual")
            << seFaixa("{data}") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("if-range data antiga")
            << seFaixa("Fri, 10 May 2024 14:03:21 GMT") << Tipo::Inteiro << qint64(0) << qint64(1000);

        // If-Match (strong comparison) and If-Unmodified-Since come first, and fail with 412.
        const auto seCasa = [](const QByteArray &v) { return CabecalhosHttp{{"If-Match", v}}; };
        QTest::newRow("if-match atual") << seCasa("{etag}") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("if-match na lista")
            << seCasa("\"a\", {etag}") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("if-match asterisco") << seCasa("*") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("if-match outra")
            << seCasa("\"3e8-1-2a\"") << Tipo::PrecondicaoFalhou << qint64(0) << qint64(1000);
        QTest::newRow("if-match fraca")
            << seCasa("W/{etag}") << Tipo::PrecondicaoFalhou << qint64(0) << qint64(1000);
        QTest::newRow("if-match falha antes do 304")
            << CabecalhosHttp{{"If-Match", "\"x\""}, {"If-None-Match", "{etag}"}} << Tipo::PrecondicaoFalhou
            << qint64(0) << qint64(1000);
        // A precondition that holds only lets the request through; the range is then applied as
        // usual.
        QTest::newRow("if-match e faixa") << CabecalhosHttp{{"If-Match", "{etag}"}, {"Range", "bytes=0-9"}}
                                          << Tipo::Parcial << qint64(0) << qint64(10);
        const auto naoModificado = [](const QByteArray &v) {
            return CabecalhosHttp{{"If-Unmodified-Since", v}};
        };
        QTest::newRow("nao modificado desde a data")
            << naoModificado("{data}") << Tipo::Inteiro << qint64(0) << qint64(1000);
        QTest::newRow("modificado depois da data") << naoModificado("Fri, 10 May 2024 14:03:21 GMT")
                                                   << Tipo::PrecondicaoFalhou << qint64(0) << qint64(1000);
        // A date that cannot be read makes the condition void, not false, so the file is sent.
        QTest::newRow("nao modificado desde data invalida")
            << naoModificado("ontem") << Tipo::Inteiro << qint64(0) << qint64(1000);
        // The date is one second too old and would give 412 by itself, as two rows above, but a
        // present If-Match puts If-Unmodified-Since out of play.
        QTest::newRow("if-match vence if-unmodified-since")
            << CabecalhosHttp{{"If-Match", "{etag}"},
                              {"If-Unmodified-Since", "Fri, 10 May 2024 14:03:21 GMT"}}
            << Tipo::Inteiro << qint64(0) << qint64(1000);
    }

    void decisao()
    {
        QFETCH(CabecalhosHttp, cabecalhos);
        QFETCH(Tipo, tipo);
        QFETCH(qint64, inicio);
        QFETCH(qint64, tamanho);
        // Size, modification time in nanoseconds since 1970, and a third number that also takes
        // part in the identity. The check on the next line ties this time to the dates written out
        // in the table.
        const IdentidadeArquivo id{1000, 1'715'349'802'123'456'789LL, 42};
        QCOMPARE(id.ultimaModificacao(), QByteArray("Fri, 10 May 2024 14:03:22 GMT"));
        RequisicaoHttp req;
        req.metodo = "GET";
        // par is a copy because replace() changes the array in place. The tag is filled in with
        // its quotes, so "W/{etag}" becomes a well-formed weak tag.
        for (auto par : cabecalhos)
            req.cabecalhos.append(
                {par.first,
                 par.second.replace("{etag}", id.etag()).replace("{data}", id.ultimaModificacao())});
        const DecisaoArquivo d = decidirArquivo(req, id);
        QCOMPARE(d.tipo, tipo);
        // Each header in the table is a conditional or range one, so "not empty" is enough here.
        // The flag is set even when the header is then ignored, as with "bytes=abc", and stays
        // clear only for the row without headers.
        QCOMPARE(d.validadores, !cabecalhos.isEmpty());
        if (tipo == Tipo::Parcial || tipo == Tipo::Inteiro) {
            QCOMPARE(d.inicio, inicio);
            QCOMPARE(d.tamanho, tamanho);
        }
    }

    // Range applies to GET only (RFC 9110, 14.2): HEAD gets the headers of the whole file.
    void faixaSoNoGet()
    {
        const IdentidadeArquivo id{1000, 0, 42};
        RequisicaoHttp req;
        req.cabecalhos = {{"Range", "bytes=10-19"}};
        // The method is matched without regard to case.
        for (const char *metodo : {"GET", "get"}) {
            req.metodo = metodo;
            QCOMPARE(decidirArquivo(req, id).tipo, Tipo::Parcial);
        }
        req.metodo = "HEAD";
        const DecisaoArquivo d = decidirArquivo(req, id);
        QCOMPARE(d.tipo, Tipo::Inteiro);
        // HEAD ignores the range but not its presence: the validators still go out, so a client
        // can learn the ETag before it asks for a part.
        QVERIFY(d.validadores);
    }

    void decisaoArquivoVazio()
    {
        // An empty file has no byte to start at, so even "0-" and "-1" are outside it. The suffix
        // is not clipped to the whole file here, as "-5000" is for a file of 1000 bytes.
        RequisicaoHttp req;
        req.metodo = "GET";
        req.cabecalhos = {{"Range", "bytes=0-"}};
        QCOMPARE(decidirArquivo(req, IdentidadeArquivo{0, 0, 1}).tipo, Tipo::ForaDoArquivo);
        req.cabecalhos = {{"Range", "bytes=-1"}};
        QCOMPARE(decidirArquivo(req, IdentidadeArquivo{0, 0, 1}).tipo, Tipo::ForaDoArquivo);
    }

    void datasHttp_data()
    {
        QTest::addColumn<qint64>("segundos");
        QTest::addColumn<QByteArray>("texto");
        // The values sit at the edges of the calendar arithmetic: a leap day in a century year,
        // the last second with a four-digit year, and -1, which has to round down to the previous
        // day (23:59:59) instead of towards zero.
        QTest::newRow("epoca") << qint64(0) << QByteArray("Thu, 01 Jan 1970 00:00:00 GMT");
        QTest::newRow("exemplo da rfc") << qint64(784111777) << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT");
        QTest::newRow("29 de fevereiro") << qint64(951782400) << QByteArray("Tue, 29 Feb 2000 00:00:00 GMT");
        QTest::newRow("antes de 1970") << qint64(-1) << QByteArray("Wed, 31 Dec 1969 23:59:59 GMT");
        QTest::newRow("ano 9999") << qint64(253402300799) << QByteArray("Fri, 31 Dec 9999 23:59:59 GMT");
    }

    void datasHttp()
    {
        QFETCH(qint64, segundos);
        QFETCH(QByteArray, texto);
        // Checked in both directions, so what the server writes in Last-Modified is read back as
        // the same second.
        QCOMPARE(formatarDataHttp(segundos), texto);
        QCOMPARE(lerDataHttp(texto), std::optional<qint64>(segundos));
    }

    void datasHttpInvalidas()
    {
        // The first six texts each break one rule: a day the month does not have, hour 24, a
        // Portuguese month name, a zone other than GMT, text after the date, and a two-digit year
        // in the asctime form.
        for (const char *t : {"Fri, 31 Feb 2024 00:00:00 GMT", "Fri, 10 May 2024 24:00:00 GMT",
                              "Fri, 10 Mai 2024 14:03:22 GMT", "Fri, 10 May 2024 14:03:22 UTC",
                              "Fri, 10 May 2024 14:03:22 GMT x", "Fri May 10 14:03:22 24", "", "x"})
            QVERIFY2(!lerDataHttp(t), t);
        // asctime pads a one-digit day with a second blank, which the reader has to accept. In the
        // line below, year 94 means 1994, whereas 24 in the decision table means 2024.
        QCOMPARE(lerDataHttp("Sun Nov  6 08:49:37 1994"), std::optional<qint64>(784111777));
        QCOMPARE(lerDataHttp("Sunday, 06-Nov-94 08:49:37 GMT"), std::optional<qint64>(784111777));
    }

    // A download cut halfway is resumed by curl and ends byte-identical to the package; the
    // resumed part is logged like a whole download.
    void curlRetomaDownloadCortado()
    {
        const QString pacote = ConfiguracaoRetaguarda::getUpdatePropaganda();
        const QByteArray bytes = conteudo(3 * 1024 * 1024 + 17, 5);
        substituir(pacote, bytes);
        const QString parcial = m_amb->caminho(QStringLiteral("parcial.zip"));
        {
            ClienteTeste c(m_porta);
            // With a small read buffer the socket stops taking data until the test reads it, so
            // the server is held back and the transfer is still under way when the client leaves.
            c.socket().setReadBufferSize(64 * 1024);
            c.enviar("GET /update/propagandas HTTP/1.1\r\nHost: x\r\nnome: Caixa 9\r\n\r\n");
            QByteArray recebido;
            // The extra 200 bytes leave room for the headers, about 100 here, so at least half of
            // the body has arrived. qWait() runs the event loop, without which the server in this
            // same process could not send; a lost connection also ends the loop.
            while (recebido.size() < bytes.size() / 2 + 200 && c.conectado()) {
                QTest::qWait(5);
                recebido += c.socket().read(64 * 1024);
            }
            // When the blank line is missing, indexOf() gives -1 and fim is 3, which the check
            // below catches.
            const qsizetype fim = recebido.indexOf("\r\n\r\n") + 4;
            QVERIFY(fim > 4);
            escreverArquivo(parcial, recebido.mid(fim, bytes.size() / 2));
        } // the client goes away halfway
        // With "-C -" curl takes the offset from the size of the partial file, 3145745 / 2 =
        // 1572872, asks for the range from there on and appends to the file. The body goes to that
        // file, so standard output holds only the status code.
        const SaidaCurl r =
            curl({QStringLiteral("-C"), QStringLiteral("-"), QStringLiteral("-o"), parcial,
                  QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-H"),
                  QStringLiteral("nome: Caixa 9"), url(QStringLiteral("/update/propagandas"))});
        QCOMPARE(r.codigo, 0);
        // 206 proves a resumed download: a restart from zero would be a 200.
        QCOMPARE(r.saida, QByteArray("206"));
        QVERIFY(lerArquivo(parcial) == bytes);
        const QString versao = PacotePropaganda().getControleVersao();
        // One line for the cut download and one for the resumed part. The count works because no
        // other test here uses the name "Caixa 9".
        QCOMPARE(lerLog("servidorAcesso.log")
                     .count(QStringLiteral("Solicitação de Carga Propaganda do equipamento {nome:[Caixa 9]}, "
                                           "baixado arquivo de [") +
                            versao + QStringLiteral("].")),
                 2);
    }

    // The ETag of a ranged answer gets 304 while the package is the same, and the new file once
    // it is rebuilt; a range outside the file gets 416; HEAD with a range gets the whole file's
    // headers (a range applies to GET only).
    void curlCondicionaisEFaixas()
    {
        const QString pacote = ConfiguracaoRetaguarda::getUpdateProduto();
        const QByteArray antigo = conteudo(200 * 1024, 1);
        substituir(pacote, antigo);
        const QString alvo = url(QStringLiteral("/update/dadosProdutos"));
        const QString saida = m_amb->caminho(QStringLiteral("saida.zip"));

        // "-D -" sends the headers to standard output while "-o" keeps the body in a file, so the
        // two can be checked apart.
        SaidaCurl r = curl({QStringLiteral("-r"), QStringLiteral("0-9"), QStringLiteral("-D"),
                            QStringLiteral("-"), QStringLiteral("-o"), saida, alvo});
        QVERIFY(r.saida.startsWith("HTTP/1.1 206 Partial Content\r\n"));
        QCOMPARE(valor(r.saida, "Content-Range"), QByteArray("bytes 0-9/204800"));
        QCOMPARE(valor(r.saida, "Accept-Ranges"), QByteArray("bytes"));
        QVERIFY(!valor(r.saida, "Last-Modified").isEmpty());
        QVERIFY(lerArquivo(saida) == antigo.left(10));
        // The tag belongs to the whole file although it came with a partial answer. Its quotes are
        // kept, because it is sent back exactly as received.
        const QByteArray etag = valor(r.saida, "ETag");
        QVERIFY(etag.startsWith('"'));

        // The same request is made twice, before and after the rebuild, so only the change of file
        // can explain the different answers.
        const QStringList comEtag{QStringLiteral("-H"),
                                  QStringLiteral("If-None-Match: ") + QString::fromLatin1(etag),
                                  QStringLiteral("-D"),
                                  QStringLiteral("-"),
                                  QStringLiteral("-o"),
                                  saida,
                                  alvo};
        // Without this, the ten bytes of the ranged download could pass for a body of the 304.
        QFile::remove(saida);
        r = curl(comEtag);
        QVERIFY(r.saida.startsWith("HTTP/1.1 304 Not Modified\r\n"));
        QCOMPARE(valor(r.saida, "ETag"), etag);
        QCOMPARE(valor(r.saida, "Cache-Control"), QByteArray("no-store"));
        QVERIFY(valor(r.saida, "Content-Type").isEmpty());
        QVERIFY(valor(r.saida, "Content-Length").isEmpty());
        QVERIFY(lerArquivo(saida).isEmpty());
        // The request carries no identifying headers, hence the unidentified terminal, and a 304
        // is logged as not modified instead of as a download.
        QVERIFY(
            lerLog("servidorAcesso.log")
                .contains(QStringLiteral(
                              "Solicitação de Carga Produtos do equipamento não identificado, arquivo de [") +
                          PacoteProdutos().getControleVersao() + QStringLiteral("] não modificado.")));

        const QByteArray novo = conteudo(200 * 1024, 2); // same size: only the identity tells them apart
        substituir(pacote, novo);
        r = curl(comEtag);
        QVERIFY(r.saida.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(valor(r.saida, "ETag") != etag);
        QVERIFY(lerArquivo(saida) == novo);

        // etag still names the replaced file, so the condition fails now.
        r = curl({QStringLiteral("-H"), QStringLiteral("If-Match: ") + QString::fromLatin1(etag),
                  QStringLiteral("-D"), QStringLiteral("-"), QStringLiteral("-o"), saida, alvo});
        QVERIFY(r.saida.startsWith("HTTP/1.1 412 Precondition Failed\r\n"));
        QCOMPARE(valor(r.saida, "Content-Length"), QByteArray("0"));
        QCOMPARE(valor(r.saida, "Cache-Control"), QByteArray("no-store"));
        QVERIFY(valor(r.saida, "Content-Type").isEmpty());

        r = curl({QStringLiteral("-r"), QStringLiteral("204800-"), QStringLiteral("-D"), QStringLiteral("-"),
                  QStringLiteral("-o"), saida, alvo});
        QVERIFY(r.saida.startsWith("HTTP/1.1 416 Range Not Satisfiable\r\n"));
        QCOMPARE(valor(r.saida, "Content-Range"), QByteArray("bytes */204800"));

        // "-I" makes curl send HEAD and print the headers itself, so "-D" is not needed.
        r = curl({QStringLiteral("-I"), QStringLiteral("-r"), QStringLiteral("100-199"), alvo});
        QVERIFY(r.saida.startsWith("HTTP/1.1 200 OK\r\n"));
        QCOMPARE(valor(r.saida, "Content-Length"), QByteArray("204800"));
        QVERIFY(valor(r.saida, "Content-Range").isEmpty());
        QCOMPARE(valor(r.saida, "Accept-Ranges"), QByteArray("bytes"));
        QCOMPARE(valor(r.saida, "Content-Type"), QByteArray("application/zip"));
    }

    void firmwareComFaixaECondicional()
    {
        const QByteArray bytes = conteudo(50 * 1024, 3);
        ativarFirmware(bytes);
        const Cabecalhos base{{"versaofirmware", "1.2.2"}};
        // Of 51200 bytes the last ten are 51190 to 51199. versaoupdate has to be present in the
        // partial answer and in the 304 below as well, not just in the full one.
        RespostaTeste r =
            pedir(m_porta, "GET", "/atualizacaoKVN42", base + Cabecalhos{{"Range", "bytes=-10"}});
        QCOMPARE(r.status, 206);
        QCOMPARE(r.cabecalho("versaoupdate"), QByteArray("1.2.3"));
        QCOMPARE(r.cabecalho("Content-Range"), QByteArray("bytes 51190-51199/51200"));
        QVERIFY(r.corpo == bytes.right(10));
        // The tag is read from the previous answer before r is overwritten with the new one.
        r = pedir(m_porta, "GET", "/atualizacaoKVN42",
                  base + Cabecalhos{{"If-None-Match", r.cabecalho("ETag")}});
        QCOMPARE(r.status, 304);
        QCOMPARE(r.cabecalho("versaoupdate"), QByteArray("1.2.3"));
        QVERIFY(r.corpo.isEmpty());
        QVERIFY(lerLog("servidorAcesso.log")
                    .contains(QStringLiteral("{versaofirmware:[1.2.2]}, atualização não modificada.")));
        // A terminal that does not qualify still gets 412, whatever it asks for.
        r = pedir(m_porta, "GET", "/atualizacaoKVN42",
                  Cabecalhos{{"versaofirmware", "1.2.3"}, {"Range", "bytes=0-1"}});
        // This 412 comes from the route's own version check, as the request has neither If-Match
        // nor If-Unmodified-Since; it is decided ahead of the range.
        QCOMPARE(r.status, 412);
    }
};

// Runs the tests under a QCoreApplication: the server, sockets and QProcess need its event loop
// but no display.
QTEST_GUILESS_MAIN(TstRespostasArquivo)
#include "tst_respostasArquivo.moc"
