// Data, vote and firmware endpoints over loopback: answers, headers, logs and stored rows.
#include "ServidorTeste.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "db/SatisfacaoEvento.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/ZipEscritor.h"
#include "servidor/endpointsVotoFirmware.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;

namespace {
// Body of an image request for the given names.
QByteArray corpo(const QStringList &nomes)
{
    // Names go into the JSON as they are, without escaping, so a quote or backslash in a name
    // would break the body. hashImage is the fixed text "h" and hashReduzido is null. The name
    // a.jpg, for example, gives
    // {"listaImagens":[{"nomeImage":"a.jpg","hashImage":"h","hashReduzido":null}]}.
    QStringList itens;
    for (const QString &n : nomes)
        itens << QStringLiteral("{\"nomeImage\":\"%1\",\"hashImage\":\"h\",\"hashReduzido\":null}").arg(n);
    return QStringLiteral("{\"listaImagens\":[%1]}").arg(itens.join(QLatin1Char(','))).toUtf8();
}
} // namespace

// Qt Test runs the private slots in declaration order, against one server and one set of package
// files, logs and vote rows. Each slot therefore has to set up the packages it depends on, and
// measures votes as a difference from a count taken at its start. Slots ending in _data are not
// tests themselves: they fill the table for the slot of the same name, which then runs once per
// row.
class TstServidorEndpoints : public ServidorTeste
{
    Q_OBJECT

    static QString versaoDe(const QString &arquivo)
    {
        // The version stamp is the file's modification time in milliseconds since the epoch,
        // written in decimal. The file must exist when this is called, and rewriting it afterwards
        // makes the returned value stale.
        return QString::number(
            QFileInfo(arquivo).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch());
    }
    // QFile::remove returns false for a file that is already gone, and that result is ignored, so
    // this can be called in any state. The change mark comes after the removals, so that stamps
    // remembered from the old files are not served again.
    static void removerPacotes()
    {
        for (const QString &f :
             {ConfiguracaoRetaguarda::getZipEnvioName(), ConfiguracaoRetaguarda::getUpdatePropaganda(),
              ConfiguracaoRetaguarda::getUpdateImagens(), ConfiguracaoRetaguarda::getUpdateProduto()})
            QFile::remove(f);
        marcarArquivosZipAlterados();
    }

private slots:
    // Qt Test calls this once before the other slots, which need the server listening on m_porta.
    void initTestCase() { iniciarServidor(); }

    void statusSemPacotes()
    {
        // The body is compared as exact text, so key order and spacing are part of the contract. A
        // missing package gives an empty string, not null and not a missing key.
        removerPacotes();
        const RespostaTeste r = pedir(m_porta, "GET", "/update/status");
        QCOMPARE(r.status, 200);
        QCOMPARE(
            r.corpo,
            QByteArray(
                R"({"versaoMultimidaGeral":"","versaoPropaganda":"","versaoImagem":"","versaoProduto":""})"));
        QCOMPARE(r.cabecalho("Cache-Control"), QByteArray("no-store"));
        QCOMPARE(pedir(m_porta, "GET", "/ping/").corpo, QByteArray());
    }

    // Three packages present and one absent, to show that each stamp is worked out on its own. The
    // file contents play no part here, only the modification times do.
    void statusComPacotes()
    {
        escreverArquivo(ConfiguracaoRetaguarda::getZipEnvioName(), "geral");
        escreverArquivo(ConfiguracaoRetaguarda::getUpdatePropaganda(), "propaganda");
        escreverArquivo(ConfiguracaoRetaguarda::getUpdateImagens(), "imagens");
        // Products package left out: its stamp stays empty.
        QFile::remove(ConfiguracaoRetaguarda::getUpdateProduto());
        // As the package writer does when it puts a package in place; without it the stamps of
        // the previous answer may be served for up to 100 ms.
        marcarArquivosZipAlterados();
        // The expected text is built from the files on disk after they are written, because their
        // times are not known in advance.
        const QByteArray esperado =
            "{\"versaoMultimidaGeral\":\"" + versaoDe(ConfiguracaoRetaguarda::getZipEnvioName()).toUtf8() +
            "\",\"versaoPropaganda\":\"" + versaoDe(ConfiguracaoRetaguarda::getUpdatePropaganda()).toUtf8() +
            "\",\"versaoImagem\":\"" + versaoDe(ConfiguracaoRetaguarda::getUpdateImagens()).toUtf8() +
            "\",\"versaoProduto\":\"\"}";
        QCOMPARE(pedir(m_porta, "GET", "/update/status").corpo, esperado);
        // The same stamp as versaoMultimidaGeral, but as bare text without JSON around it.
        QCOMPARE(pedir(m_porta, "GET", "/date/").corpo,
                 versaoDe(ConfiguracaoRetaguarda::getZipEnvioName()).toUtf8());
    }

    void pacoteAusenteDa500EDuasLinhas()
    {
        // The failure leaves one line in each log: the application log names the function that
        // failed, and the access log names the device that asked.
        removerPacotes();
        const RespostaTeste r = pedir(m_porta, "GET", "/update/propagandas", {{"nome", "Caixa 2"}});
        QCOMPARE(r.status, 500);
        QCOMPARE(r.corpo, QByteArray("Internal Server Error"));
        QCOMPARE(r.cabecalho("content-type"), QByteArray("text/plain"));
        QVERIFY(lerLog("app.log").contains(QStringLiteral(
            "|error|Arquivo para download não existe, retornando falha para função Carga Propaganda.")));
        // The device is identified by the request headers it sent: nome with the value "Caixa 2"
        // appears as {nome:[Caixa 2]}.
        QVERIFY(lerLog("servidorAcesso.log")
                    .contains(QStringLiteral("Solicitação de Carga Propaganda do equipamento {nome:[Caixa "
                                             "2]} não pode ser respondida.")));
    }

    void pacoteEnviadoPorStream()
    {
        // Larger than the socket queue limit, so the sender has to wait for the client.
        QByteArray conteudo(5 * 1024 * 1024 + 123, Qt::Uninitialized);
        // The bytes run through 0, 7, 14 and so on modulo 251, and repeat every 251 positions
        // because 251 is prime. That period does not divide a power-of-two block size, so a block
        // lost, repeated or swapped on the way shows up in the comparison below.
        for (qsizetype i = 0; i < conteudo.size(); ++i)
            conteudo[i] = char((i * 7) % 251);
        escreverArquivo(ConfiguracaoRetaguarda::getUpdatePropaganda(), conteudo);
        // Read after the write, since writing changes the modification time that both logs quote.
        const QString versao = versaoDe(ConfiguracaoRetaguarda::getUpdatePropaganda());
        const RespostaTeste r = pedir(m_porta, "GET", "/update/propagandas", {{"mac", "aa:bb"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.cabecalho("Content-Type"), QByteArray("application/zip"));
        QCOMPARE(r.cabecalho("Cache-Control"), QByteArray("no-store"));
        // Compares all 5243003 bytes, so a short or over-long body fails as well.
        QVERIFY(r.corpo == conteudo);
        QVERIFY(lerLog("servidorAcesso.log")
                    .contains(QStringLiteral("Solicitação de Carga Propaganda do equipamento {mac:[aa:bb]}, "
                                             "baixado arquivo de [") +
                              versao + QStringLiteral("].")));
        // The match includes the level and the relative path: the line for a delivered file is
        // logged at error level, and changing either the level or the path text breaks this check.
        QVERIFY(lerLog("app.log").contains(
            QStringLiteral("|error|Retornando arquivo [./selecionados/pacote_multimidia_propaganda.zip , ") +
            versao + QStringLiteral("]")));
        QVERIFY(lerLog("app.log").contains(QStringLiteral("|info|Solicitado endpoint Carga Propaganda")));
    }

    // Two kinds of failure are kept apart. A valid object whose list is empty, null or missing
    // gets a 400 with an explanation. An entry with a missing or wrongly typed field, a body that
    // is not an object, or text that is not JSON gets a plain 500.
    void pedidoDeImagens_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("resposta");
        QTest::newRow("lista vazia") << QByteArray(R"({"listaImagens":[]})") << 400
                                     << QByteArray("Necessario passar lista de imagens.");
        QTest::newRow("sem lista") << QByteArray(R"({})") << 400
                                   << QByteArray("Necessario passar lista de imagens.");
        QTest::newRow("lista null") << QByteArray(R"({"listaImagens":null})") << 400
                                    << QByteArray("Necessario passar lista de imagens.");
        QTest::newRow("sem hashImage") << QByteArray(R"({"listaImagens":[{"nomeImage":"a.jpg"}]})") << 500
                                       << QByteArray("Internal Server Error");
        QTest::newRow("hashReduzido numero")
            << QByteArray(R"({"listaImagens":[{"nomeImage":"a.jpg","hashImage":"x","hashReduzido":3}]})")
            << 500 << QByteArray("Internal Server Error");
        QTest::newRow("nao objeto") << QByteArray(R"([1,2])") << 500 << QByteArray("Internal Server Error");
        QTest::newRow("nao json") << QByteArray("listaImagens=a.jpg") << 500
                                  << QByteArray("Internal Server Error");
    }

    void pedidoDeImagens()
    {
        // Inside this slot the fetched variable hides the helper function corpo, so the helper
        // cannot be called here. The names and types must match the columns added in
        // pedidoDeImagens_data.
        QFETCH(QByteArray, corpo);
        QFETCH(int, status);
        QFETCH(QByteArray, resposta);
        const RespostaTeste r =
            pedir(m_porta, "POST", "/update/imagensLista", {{"Content-Type", "application/json"}}, corpo);
        QCOMPARE(r.status, status);
        QCOMPARE(r.corpo, resposta);
    }

    void imagensSobDemanda()
    {
        // Images are looked up under the images folder of this directory. Only b.jpg is created
        // there, so a.jpg stands for an image that does not exist.
        getParametroPastaUnificada().setParametro(m_amb->caminho(QStringLiteral("dados")));
        escreverArquivo(m_amb->caminho(QStringLiteral("dados/images/b.jpg")), "imagem b");
        escreverArquivo(m_amb->caminho(QStringLiteral("segredo.txt")), "segredo");
        const Cabecalhos json{{"Content-Type", "application/json"}, {"nome", "Caixa 1"}};

        // None of the requested names is found, which is a 404 and not an empty zip.
        RespostaTeste r =
            pedir(m_porta, "POST", "/update/imagensLista", json, corpo({QStringLiteral("a.jpg")}));
        QCOMPARE(r.status, 404);
        QCOMPARE(r.corpo, QByteArray("Imagens Solicitadas não encontradas."));
        r = pedir(m_porta, "POST", "/update/imagensLista", json, corpo({QStringLiteral("../segredo.txt")}));
        QCOMPARE(r.status, 404);

        // One image found is enough for a 200. The missing one is left out of the zip without an
        // error, so the caller has to compare the entries with what it asked for.
        r = pedir(m_porta, "POST", "/update/imagensLista", json,
                  corpo({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.cabecalho("Content-Type"), QByteArray("application/zip"));
        // These four bytes are the signature of a zip local file header, so the archive begins
        // with a real entry.
        QVERIFY(r.corpo.startsWith("PK\x03\x04"));
        // Entry names are stored uncompressed in a zip, so they can be searched for in the raw
        // bytes.
        QVERIFY(r.corpo.contains("b.jpg"));
        QVERIFY(!r.corpo.contains("a.jpg"));
        // The version is logged as 0 because this zip is put together for the request and has no
        // package time to quote.
        QVERIFY(lerLog("servidorAcesso.log")
                    .contains(QStringLiteral("Solicitação de Carga Imagem Selecionadas do equipamento "
                                             "{nome:[Caixa 1]}, baixado arquivo de [0].")));
        QVERIFY(
            lerLog("app.log").contains(QStringLiteral("|error|Retornando arquivo [ArquivoTemporario , 0]")));
        // The temporary bundle must be gone once the answer has been received. Hidden files are
        // listed too, so that a leftover with a dot name is also noticed.
        QVERIFY(QDir(QStringLiteral("selecionados/tmp")).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // Without a per-user folder the bundle cannot be prepared: the failure becomes a 500.
        const QByteArray local = qgetenv("LOCALAPPDATA");
        const QByteArray xdg = qgetenv("XDG_DATA_HOME");
        const QByteArray home = qgetenv("HOME");
        // This changes the environment of the whole test process. The values are put back right
        // after the request and before the checks, because a failing QCOMPARE returns from the
        // slot at once and would leave later slots without these folders.
        for (const char *v : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"})
            qunsetenv(v);
        r = pedir(m_porta, "POST", "/update/imagensLista", json, corpo({QStringLiteral("b.jpg")}));
        qputenv("LOCALAPPDATA", local);
        qputenv("HOME", home);
        // qgetenv gives an empty array for an unset variable, and putting that back would leave
        // XDG_DATA_HOME defined but empty instead of unset.
        if (!xdg.isEmpty())
            qputenv("XDG_DATA_HOME", xdg);
        QCOMPARE(r.status, 500);
        QCOMPARE(r.corpo, QByteArray("Internal Server Error"));
    }

    void pedidoDeImagensGrandeDemaisDa413()
    {
        // Only the header is sent, declaring 1048577 bytes, one more than 1 MiB. The 413 must
        // therefore come from the declared length alone, and the connection is closed since the
        // body will not be read.
        ClienteTeste c(m_porta);
        c.enviar("POST /update/imagensLista HTTP/1.1\r\nContent-Length: " +
                 QByteArray::number(1024 * 1024 + 1) + "\r\n\r\n");
        QCOMPARE(c.ler().status, 413);
        QVERIFY(c.fechadoPeloServidor());
    }

    // The path carries the code and then the grade: /satisfacao/7891234/5 is code 7891234 with
    // grade 5. The code is compared as text, so exactly "0" is stored as NULL while "00" is kept
    // as it is. The rows also spell the header as terminal and as Terminal, and both must be
    // accepted.
    void votoGravadoAntesDaResposta_data()
    {
        QTest::addColumn<QByteArray>("alvo");
        QTest::addColumn<Cabecalhos>("cabecalhos");
        QTest::addColumn<QVariant>("codigo"); // null QVariant: stored as NULL
        QTest::addColumn<int>("nota");
        QTest::addColumn<QString>("terminal");
        QTest::newRow("codigo 0 com terminal")
            << QByteArray("/satisfacao/0/3") << Cabecalhos{{"terminal", "Caixa 7"}} << QVariant() << 3
            << QStringLiteral("Caixa 7");
        // QCOMPARE treats a null and an empty QString as equal, so this row accepts either for the
        // missing terminal.
        QTest::newRow("sem terminal") << QByteArray("/satisfacao/7891234/5") << Cabecalhos{}
                                      << QVariant(QStringLiteral("7891234")) << 5 << QString();
        QTest::newRow("codigo 00 nao e 0") << QByteArray("/satisfacao/00/1") << Cabecalhos{{"Terminal", "T"}}
                                           << QVariant(QStringLiteral("00")) << 1 << QStringLiteral("T");
    }

    void votoGravadoAntesDaResposta()
    {
        QFETCH(QByteArray, alvo);
        QFETCH(Cabecalhos, cabecalhos);
        QFETCH(QVariant, codigo);
        QFETCH(int, nota);
        QFETCH(QString, terminal);
        DaoSatisfacaoEvento dao;
        const qsizetype antes = dao.getList().size();
        // The stored time has whole seconds only: a vote at 12:00:00.900 is stored as 12:00:00,
        // which is earlier than the moment the test began. The second taken off here, and another
        // in the check below, absorb that.
        const QDateTime inicio = QDateTime::currentDateTime().addSecs(-1);
        const RespostaTeste r = pedir(m_porta, "GET", alvo, cabecalhos);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.corpo, QByteArray("Voto Processado."));
        // No waiting: the row is committed before the answer leaves.
        const auto votos = dao.getList();
        QCOMPARE(votos.size(), antes + 1);
        const SatisfacaoEvento &v = votos.last();
        // Whether a code is present is checked before its value, so that the optional is not
        // dereferenced when the column is NULL.
        QCOMPARE(v.codigoBarra.has_value(), !codigo.isNull());
        if (!codigo.isNull())
            QCOMPARE(*v.codigoBarra, codigo.toString());
        QCOMPARE(v.notaAvaliada, nota);
        QCOMPARE(v.terminalEmitida, terminal);
        const QDateTime data = QDateTime::fromString(v.dataEmitida, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(data.isValid());
        QVERIFY(data >= inicio.addSecs(-1) && data <= QDateTime::currentDateTime());
        // The hour column has to agree with the hour in the date text, as both describe the same
        // moment.
        QCOMPARE(v.horaCheia, data.time().hour());
    }

    // A link checker or monitor (wget --spider, curl -I) sends HEAD: it gets the GET's status
    // line and headers, and no vote is stored.
    void headNoVotoNaoGrava()
    {
        DaoSatisfacaoEvento dao;
        const qsizetype antes = dao.getList().size();
        // Occurrences are counted before and after, so lines left by earlier votes do not affect
        // the result.
        const auto registros = [this] {
            return lerLog("app.log").count(QStringLiteral("Registro de voto vindo do KVN42."));
        };
        const qsizetype registrosAntes = registros();
        ClienteTeste c(m_porta);
        // Both requests go out together on one connection and are answered in order. Once the
        // GET's answer has arrived the HEAD has been dealt with too, so the counts below need no
        // waiting.
        c.enviar("HEAD /satisfacao/5550/5 HTTP/1.1\r\nHost: x\r\nterminal: T\r\n\r\n"
                 "GET /satisfacao/5550/5 HTTP/1.1\r\nHost: x\r\nterminal: T\r\n\r\n");
        // true is passed for an answer that has no body. Without it the reader could take the
        // start of the GET's answer for the body of this one.
        const RespostaTeste head = c.ler(true);
        const RespostaTeste get = c.ler();
        QCOMPARE(head.bruto, get.bruto);
        QVERIFY(head.corpo.isEmpty());
        QCOMPARE(get.corpo, QByteArray("Voto Processado."));
        QCOMPARE(dao.getList().size(), antes + 1); // the GET's only
        QCOMPARE(registros(), registrosAntes + 1);
    }

    // Raw requests as other clients send them, against the real routes.
    void requisicoesBrutas_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("depois");           // sent after "100 Continue"
        QTest::addColumn<QByteArrayList>("statusLinhas"); // in order of arrival
        QTest::addColumn<QByteArray>("corpo");            // of the last answer
        QTest::addColumn<QString>("terminal");            // null: no vote stored
        QTest::addColumn<QString>("identificacao");       // null: not checked in the access log

        const QByteArray imagens = "POST /update/imagensLista HTTP/1.1\r\nHost: x\r\n";
        // This text is 19 bytes long, hexadecimal 13. The chunk sizes and Content-Length values
        // below are written by hand for it and must change if it does.
        const QByteArray vazia = R"({"listaImagens":[]})";
        // This answer shows that the body was decoded and reached the endpoint. A 400 with "Bad
        // Request" instead means that the request was refused before that, so the two texts tell
        // the cases apart although the status is the same.
        const QByteArray semLista = "Necessario passar lista de imagens.";
        const QByteArrayList ok400{"HTTP/1.1 400 Bad Request"};
        QTest::newRow("chunked") << QByteArray(imagens + "Transfer-Encoding: chunked\r\n\r\n13\r\n" + vazia +
                                               "\r\n0\r\n\r\n")
                                 << QByteArray() << ok400 << semLista << QString() << QString();
        // The same 19 bytes split as 9 and A, which is 10 in hexadecimal. The ;p=1 extension and
        // the X field after the last chunk must be skipped without ending up in the body.
        QTest::newRow("chunked em partes com extensao e campo final")
            << QByteArray(imagens +
                          "Transfer-Encoding: "
                          "chunked\r\n\r\n9;p=1\r\n{\"listaIm\r\nA\r\nagens\":[]}\r\n0\r\nX: 1\r\n\r\n")
            << QByteArray() << ok400 << semLista << QString() << QString();
        // The chunk announces 2 bytes and "{}" fills them, but XX stands where the line break must
        // follow.
        QTest::newRow("chunked malformado")
            << QByteArray(imagens + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}XX\r\n") << QByteArray()
            << ok400 << QByteArray("Bad Request") << QString() << QString();
        // The request is refused even though both headers describe the same 19 bytes: having the
        // two at once is enough.
        QTest::newRow("Content-Length com Transfer-Encoding")
            << QByteArray(imagens + "Content-Length: 19\r\nTransfer-Encoding: chunked\r\n\r\n13\r\n" + vazia +
                          "\r\n0\r\n\r\n")
            << QByteArray() << ok400 << QByteArray("Bad Request") << QString() << QString();
        // Only the header goes out at first. The body is held back until the 100 arrives, so this
        // row fails if the server waits for the body without sending it.
        QTest::newRow("expect pequeno")
            << QByteArray(imagens + "Expect: 100-continue\r\nContent-Length: 19\r\n\r\n") << vazia
            << QByteArrayList{"HTTP/1.1 100 Continue", "HTTP/1.1 400 Bad Request"} << semLista << QString()
            << QString();
        // The refusal must be the first thing to arrive, with no 100 before it, so the client is
        // not invited to send a body over the limit.
        QTest::newRow("expect acima do limite")
            << QByteArray(imagens + "Expect: 100-continue\r\nContent-Length: 1048577\r\n\r\n") << QByteArray()
            << QByteArrayList{"HTTP/1.1 413 Payload Too Large"} << QByteArray("Payload Too Large")
            << QString() << QString();
        // The path is served for GET but not for POST, and the 404 also has to come without a 100
        // first.
        QTest::newRow("expect sem rota")
            << QByteArray("POST /update/status HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n")
            << QByteArray() << QByteArrayList{"HTTP/1.1 404 Not Found"} << QByteArray("Falha") << QString()
            << QString();
        // The bytes E7 E3 are not valid UTF-8, as E7 must be followed by a continuation byte
        // between 80 and BF, so the value is read as Latin-1. The next row sends the same text as
        // valid UTF-8, and both must be stored alike.
        QTest::newRow("voto terminal latin-1")
            << QByteArray("GET /satisfacao/1/5 HTTP/1.1\r\nterminal: Caixa \xe7\xe3o\r\n\r\n") << QByteArray()
            << QByteArrayList{"HTTP/1.1 200 OK"} << QByteArray("Voto Processado.")
            << QStringLiteral("Caixa ção") << QString();
        QTest::newRow("voto terminal utf-8")
            << QByteArray("GET /satisfacao/1/4 HTTP/1.1\r\nterminal: Caixa \xc3\xa7\xc3\xa3o\r\n\r\n")
            << QByteArray() << QByteArrayList{"HTTP/1.1 200 OK"} << QByteArray("Voto Processado.")
            << QStringLiteral("Caixa ção") << QString();
        // The encoding is decided for each header separately: nome is Latin-1 and nomeloja is
        // UTF-8 in the same request. The 500 comes from the missing package, and it is what
        // produces the access log line being checked.
        QTest::newRow("identificacao latin-1 e utf-8")
            << QByteArray("GET /update/propagandas HTTP/1.1\r\nnome: Caixa \xe7\xe3o\r\nnomeloja: S\xc3\xa3o "
                          "Jo\xc3\xa3o\r\n\r\n")
            << QByteArray() << QByteArrayList{"HTTP/1.1 500 Internal Server Error"}
            << QByteArray("Internal Server Error") << QString()
            << QStringLiteral(
                   "do equipamento {nome:[Caixa ção],nomeloja:[São João]} não pode ser respondida.");
    }

    void requisicoesBrutas()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, depois);
        QFETCH(QByteArrayList, statusLinhas);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, terminal);
        QFETCH(QString, identificacao);
        // The identification row expects its 500 because no package is there, and earlier slots
        // have left some behind.
        removerPacotes();
        DaoSatisfacaoEvento dao;
        const qsizetype votos = dao.getList().size();
        ClienteTeste c(m_porta);
        c.enviar(bytes);
        RespostaTeste ultima;
        for (const QByteArray &linha : statusLinhas) {
            // The spaces around the number make this match the status code only. An interim answer
            // has no body, and it is the signal to send the held-back bytes.
            const bool continuar = linha.contains(" 100 ");
            const RespostaTeste r = c.ler(continuar, 3000);
            // Comparing the lines in order of arrival also catches an unexpected 100 before a
            // final answer, since it would take the final answer's place.
            QCOMPARE(r.bruto.left(r.bruto.indexOf("\r\n")), linha);
            if (continuar)
                c.enviar(depois);
            ultima = r;
        }
        QCOMPARE(ultima.corpo, corpo);
        // A null terminal means the row must not add a vote. It differs from an empty string,
        // which would count as a vote without a terminal.
        QCOMPARE(dao.getList().size(), votos + (terminal.isNull() ? 0 : 1));
        if (!terminal.isNull())
            QCOMPARE(dao.getList().last().terminalEmitida, terminal);
        if (!identificacao.isNull())
            QVERIFY2(lerLog("servidorAcesso.log").contains(identificacao),
                     qPrintable(lerLog("servidorAcesso.log").right(500)));
    }

    void votoNoUltimoInstanteDoDia()
    {
        // The time is passed in directly, without HTTP, because this instant cannot be reached by
        // waiting. The milliseconds must be cut off and not rounded: rounding would give
        // 2024-05-11 00:00:00 and hour 0. The default request carries no terminal header.
        const QDateTime quase(QDate(2024, 5, 10), QTime(23, 59, 59, 999));
        processar_voto_satisfacao(RequisicaoHttp(), QStringLiteral("12"), QStringLiteral("4"), quase);
        const SatisfacaoEvento v = DaoSatisfacaoEvento().getList().last();
        QCOMPARE(v.dataEmitida, QStringLiteral("2024-05-10 23:59:59"));
        QCOMPARE(v.horaCheia, 23);
    }

    // A 200 sends the file when the device reports an older version, reports none, or forces the
    // update. A 412 means there is nothing to send, and it still tells the active version in
    // versaoupdate. With none active the answer is 412 even when forced, with that header present
    // but empty.
    void firmware_data()
    {
        QTest::addColumn<QString>("ativa"); // empty: none active
        QTest::addColumn<Cabecalhos>("cabecalhos");
        QTest::addColumn<bool>("apagarArquivo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("versaoupdate");

        QTest::newRow("mais antigo recebe")
            << QStringLiteral("1.2.3") << Cabecalhos{{"versaofirmware", "1.2.2"}} << false << 200
            << QByteArray("1.2.3");
        QTest::newRow("mesma versao") << QStringLiteral("1.2.3") << Cabecalhos{{"versaofirmware", "1.2.3"}}
                                      << false << 412 << QByteArray("1.2.3");
        QTest::newRow("mais novo") << QStringLiteral("1.2.3") << Cabecalhos{{"versaofirmware", "1.3.0"}}
                                   << false << 412 << QByteArray("1.2.3");
        QTest::newRow("sem versao recebe")
            << QStringLiteral("1.2.3") << Cabecalhos{} << false << 200 << QByteArray("1.2.3");
        // 9.9.9 is newer than the active 1.2.3 and would get a 412, so the 200 comes from
        // forcarUpdate alone. The value is accepted with spaces around it and in capitals.
        QTest::newRow("forcado") << QStringLiteral("1.2.3")
                                 << Cabecalhos{{"versaofirmware", "9.9.9"}, {"forcarUpdate", "  SIM "}}
                                 << false << 200 << QByteArray("1.2.3");
        QTest::newRow("forcar nao") << QStringLiteral("1.2.3")
                                    << Cabecalhos{{"versaofirmware", "9.9.9"}, {"forcarUpdate", "nao"}}
                                    << false << 412 << QByteArray("1.2.3");
        QTest::newRow("nenhuma ativa")
            << QString() << Cabecalhos{{"versaofirmware", "1.0.0"}} << false << 412 << QByteArray();
        QTest::newRow("nenhuma ativa forcado")
            << QString() << Cabecalhos{{"forcarUpdate", "sim"}} << false << 412 << QByteArray();
        // The version is still active but its file is gone from disk, which is a server failure
        // and not a 412.
        QTest::newRow("arquivo apagado") << QStringLiteral("1.2.3") << Cabecalhos{{"versaofirmware", "1.2.2"}}
                                         << true << 500 << QByteArray();
    }

    void firmware()
    {
        QFETCH(QString, ativa);
        QFETCH(Cabecalhos, cabecalhos);
        QFETCH(bool, apagarArquivo);
        QFETCH(int, status);
        QFETCH(QByteArray, versaoupdate);
        // The instance is shared and keeps its selection between rows, so each row registers the
        // file and sets the selection again.
        ControleAtualizacaoKVN42 &cat = ControleAtualizacaoKVN42::instancia();
        const QString origem = m_amb->caminho(QStringLiteral("origem/KVN42_1.2.3.sig"));
        const QByteArray conteudo = "firmware 1.2.3 " + QByteArray(300 * 1024, 'f');
        escreverArquivo(origem, conteudo);
        cat.AtualizarArquivoUpdate(origem);
        // Stays empty when ativa is empty, and passing it on then clears whatever the previous row
        // had selected.
        std::optional<AtualizacaoDisponivel> entrada;
        for (const auto &a : cat.listaAtualizacoes())
            if (a.versao == ativa)
                entrada = a;
        cat.SelecionarAtualizacaoAtiva(entrada);
        // Removes the file of the selected update, not the source file written above. The optional
        // is dereferenced without a check, so a row may ask for this only when it has an active
        // version.
        if (apagarArquivo)
            QVERIFY(QFile::remove(*cat.getUpdateKVNFileSelecionado()));

        const RespostaTeste r = pedir(m_porta, "GET", "/atualizacaoKVN42", cabecalhos);
        QCOMPARE(r.status, status);
        // The failure answer is checked on its own and leaves early, because the header checks
        // below apply to the 200 and 412 answers.
        if (status == 500) {
            QCOMPARE(r.corpo, QByteArray("Internal Server Error"));
            QVERIFY(lerLog("app.log").contains(QStringLiteral("|error|Atualização não cadastrada.")));
            QVERIFY(lerLog("servidorAcesso.log").contains(QStringLiteral("não pode ser respondida.")));
            return;
        }
        QCOMPARE(r.cabecalho("versaoupdate"), versaoupdate);
        // An absent header could also read as empty, so with no active version the comparison
        // above would not be enough to prove that the header was sent.
        QVERIFY(r.tem("versaoupdate"));
        QCOMPARE(r.cabecalho("Cache-Control"), QByteArray("no-store"));
        if (status == 200) {
            QCOMPARE(r.cabecalho("Content-Type"), QByteArray("application/zip"));
            QVERIFY(r.corpo == conteudo);
        } else {
            QVERIFY(r.corpo.isEmpty());
        }
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstServidorEndpoints)
#include "tst_servidorEndpoints.moc"
