// Routing, HEAD, the request-log lines and the server's life cycle, over loopback.
#include "ServidorTeste.h"

#include "base/Excecao.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "servidor/http/Roteador.h"
#include "servidor/identificacaoTerminal.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

// Sends real HTTP requests over loopback to the one shared server and checks the status, body,
// headers and log lines that come back. A few cases skip the network and call the router, the port
// parser or the log identification directly. The cases share one running server, and m_porta tells
// each request where it listens, so a case that restarts the server must store the new port. Qt
// Test runs the slots in the order declared; the two cases that stop the server stand last and
// leave it running.
class TstServidorRotas : public ServidorTeste
{
    Q_OBJECT

    ServidorKVNRetaguarda &srv() { return ServidorKVNRetaguarda::getInstancia(); }

private slots:
    // Runs once, before the cases. A failed check here makes Qt Test skip them all, instead of
    // letting each one fail on a server that is not there.
    void initTestCase()
    {
        iniciarServidor();
        QVERIFY(m_porta != 0);
    }

    void rotas_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QByteArray>("alvo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo"); // "*": not checked

        QTest::newRow("ping") << QByteArray("GET") << QByteArray("/ping/") << 200 << QByteArray("");
        QTest::newRow("date") << QByteArray("GET") << QByteArray("/date/") << 200 << QByteArray("");
        // Paths must match to the last character: without the final slash, or in capitals as in
        // the next row, the route is not found.
        QTest::newRow("ping sem barra")
            << QByteArray("GET") << QByteArray("/ping") << 404 << QByteArray("Falha");
        QTest::newRow("PING maiusculo")
            << QByteArray("GET") << QByteArray("/PING/") << 404 << QByteArray("Falha");
        // The method is accepted in any case, unlike the path.
        QTest::newRow("metodo minusculo")
            << QByteArray("get") << QByteArray("/ping/") << 200 << QByteArray("");
        // The query is set aside before the route is looked up, so it cannot turn a known path
        // into a 404.
        QTest::newRow("query ignorada")
            << QByteArray("GET") << QByteArray("/ping/?x=1&y=2") << 200 << QByteArray("");
        // A path that exists under another method gets the same 404 as an unknown path, not a 405.
        QTest::newRow("GET rota POST")
            << QByteArray("GET") << QByteArray("/update/imagensLista") << 404 << QByteArray("Falha");
        QTest::newRow("POST rota GET")
            << QByteArray("POST") << QByteArray("/update/status") << 404 << QByteArray("Falha");
        QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray("/ping/") << 404 << QByteArray("Falha");
        QTest::newRow("voto") << QByteArray("GET") << QByteArray("/satisfacao/789/4") << 200
                              << QByteArray("Voto Processado.");
        QTest::newRow("voto nota 6") << QByteArray("GET") << QByteArray("/satisfacao/789/6") << 404
                                     << QByteArray("Falha");
        QTest::newRow("voto nota 0") << QByteArray("GET") << QByteArray("/satisfacao/789/0") << 404
                                     << QByteArray("Falha");
        QTest::newRow("voto codigo letras")
            << QByteArray("GET") << QByteArray("/satisfacao/abc/3") << 404 << QByteArray("Falha");
        // 44 starts with a valid grade, so it is refused only if the pattern must cover the whole
        // segment. Together with the rows for 0 and 6 it fences the grade in.
        QTest::newRow("voto nota 44")
            << QByteArray("GET") << QByteArray("/satisfacao/789/44") << 404 << QByteArray("Falha");
        QTest::newRow("voto barra final")
            << QByteArray("GET") << QByteArray("/satisfacao/789/4/") << 404 << QByteArray("Falha");
        // The code needs at least one character: an empty segment between two slashes does not
        // match.
        QTest::newRow("voto sem codigo")
            << QByteArray("GET") << QByteArray("/satisfacao//4") << 404 << QByteArray("Falha");
        QTest::newRow("status") << QByteArray("GET") << QByteArray("/update/status") << 200
                                << QByteArray("*");
        QTest::newRow("firmware sem ativa")
            << QByteArray("GET") << QByteArray("/atualizacaoKVN42") << 412 << QByteArray("");
        QTest::newRow("pacote ausente")
            << QByteArray("GET") << QByteArray("/test/") << 500 << QByteArray("Internal Server Error");
        QTest::newRow("raiz") << QByteArray("GET") << QByteArray("/") << 404 << QByteArray("Falha");
        QTest::newRow("desconhecido")
            << QByteArray("PUT") << QByteArray("/qualquer/coisa") << 404 << QByteArray("Falha");
        // The absolute form carries scheme and host before the path. Only /ping/ counts for the
        // route, even though the host named is not the loopback address used.
        QTest::newRow("forma absoluta")
            << QByteArray("GET") << QByteArray("http://10.0.0.1:8000/ping/") << 200 << QByteArray("");
    }

    // Runs once per row. The status is compared first, so a wrong route shows up as a wrong number
    // before the body is looked at.
    void rotas()
    {
        QFETCH(QByteArray, metodo);
        QFETCH(QByteArray, alvo);
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        const RespostaTeste r = pedir(m_porta, metodo, alvo);
        QCOMPARE(r.status, status);
        if (corpo != "*")
            QCOMPARE(r.corpo, corpo);
    }

    void rotaCapturaParametrosNaOrdem()
    {
        Roteador r;
        r.adicionar("GET", QStringLiteral("/a/<x>/<y|[0-9]+>"));
        const auto m = r.encontrar("GET", QStringLiteral("/a/um/42"));
        // Must come before m is dereferenced: on failure QVERIFY returns from the case, so an
        // empty result is never read.
        QVERIFY(m);
        QCOMPARE(m->parametros, (QStringList{QStringLiteral("um"), QStringLiteral("42")}));
        // A parameter stops at a slash. This path would match only if x could take "um/dois".
        QVERIFY(!r.encontrar("GET", QStringLiteral("/a/um/dois/42")));
        // A route added for GET also answers HEAD, but no other method gets in that way, as the
        // POST check below shows.
        QVERIFY(r.encontrar("HEAD", QStringLiteral("/a/b/1")));
        QVERIFY(!r.encontrar("POST", QStringLiteral("/a/b/1")));
        // Literal text is not a regular expression.
        Roteador literal;
        literal.adicionar("GET", QStringLiteral("/a.b"));
        QVERIFY(!literal.encontrar("GET", QStringLiteral("/axb")));
    }

    void headTemMesmosCabecalhosSemCorpo()
    {
        ClienteTeste c(m_porta);
        // HEAD then GET on one connection: any body byte after HEAD would corrupt the second answer.
        c.enviar(
            "HEAD /update/status HTTP/1.1\r\nHost: x\r\n\r\nGET /update/status HTTP/1.1\r\nHost: x\r\n\r\n"
            "HEAD /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // The argument tells the client that this answer has no body, though its Content-Length
        // announces one. Without it the client would take the start of the next answer as the
        // body.
        const RespostaTeste head = c.ler(true);
        const RespostaTeste get = c.ler(false);
        const RespostaTeste head404 = c.ler(true);
        QCOMPARE(head.status, 200);
        QCOMPARE(get.status, 200);
        // HEAD must announce the size that GET really sends, so the length is compared with the
        // bytes received and not with the other header.
        QCOMPARE(head.cabecalho("Content-Length").toLongLong(), get.corpo.size());
        QCOMPARE(head.cabecalho("Cache-Control"), QByteArray("no-store"));
        QCOMPARE(head.cabecalho("Content-Type"), get.cabecalho("Content-Type"));
        QCOMPARE(head404.status, 404);
        // Five is the length of "Falha", the body that a GET of the same unknown path would carry.
        QCOMPARE(head404.cabecalho("Content-Length"), QByteArray("5"));
        QVERIFY(c.fechadoPeloServidor());
        // The last HEAD has no later answer that a stray body could corrupt, so leftover bytes are
        // looked for directly.
        QVERIFY(c.restante().isEmpty());
    }

    // Three requests go out in one write, and their different answers show that none is lost or
    // overtaken. None has a Host header, which the server accepts even in HTTP/1.1.
    void pipelineRespondeEmOrdem()
    {
        ClienteTeste c(m_porta);
        c.enviar("GET /satisfacao/1/5 HTTP/1.1\r\n\r\nGET /nada HTTP/1.1\r\n\r\nGET /ping/ HTTP/1.1\r\n\r\n");
        QCOMPARE(c.ler().corpo, QByteArray("Voto Processado."));
        QCOMPARE(c.ler().corpo, QByteArray("Falha"));
        const RespostaTeste ultima = c.ler();
        QCOMPARE(ultima.status, 200);
        QVERIFY(!ultima.tem("Connection"));
        QVERIFY(c.conectado()); // keep-alive by default in HTTP/1.1
    }

    void connectionCloseEHttp10()
    {
        const RespostaTeste r = pedir(m_porta, "GET", "/ping/");
        QCOMPARE(r.cabecalho("Connection"), QByteArray("close"));
        ClienteTeste c(m_porta);
        // HTTP/1.0 without a Connection header means one request per connection, so the server
        // must close although nobody asked for it.
        c.enviar("GET /ping/ HTTP/1.0\r\n\r\n");
        QCOMPARE(c.ler().status, 200);
        QVERIFY(c.fechadoPeloServidor());
    }

    // ab -k speaks HTTP/1.0 with "Connection: Keep-Alive" and reuses a connection only when
    // the answer says it is kept: without that every request waited for the idle timeout.
    void abKeepAliveSemFalhas()
    {
        const QString ab = QStandardPaths::findExecutable(QStringLiteral("ab"));
        // qFatal ends the whole program, so a machine without the tool cannot pass by leaving this
        // case out.
        if (ab.isEmpty())
            qFatal("ab não encontrado (scripts/install-deps.sh instala apache2-utils)");
        QProcess p;
        QEventLoop laco;
        connect(&p, &QProcess::finished, &laco, &QEventLoop::quit);
        // Ends the wait if ab hangs or cannot start, since a process that fails to start emits no
        // finished signal. The output then lacks the expected totals and the checks below fail.
        QTimer::singleShot(120'000, &laco, &QEventLoop::quit);
        p.start(ab, {QStringLiteral("-k"), QStringLiteral("-n"), QStringLiteral("1000"), QStringLiteral("-c"),
                     QStringLiteral("4"), QStringLiteral("-s"), QStringLiteral("10"),
                     QStringLiteral("http://127.0.0.1:%1/update/status").arg(m_porta)});
        // Waits in an event loop and not in waitForFinished, which would hold up the events of
        // this thread while ab expects answers.
        laco.exec();
        const QString saida = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(saida));
        // Reads the number after a label in ab's report. A missing label gives -1, so an absent
        // "Failed requests" line cannot pass for zero failures.
        const auto numero = [&saida](const QString &rotulo) {
            const auto m = QRegularExpression(rotulo + QStringLiteral(":\\s+(\\d+)")).match(saida);
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        QVERIFY2(numero(QStringLiteral("Complete requests")) == 1000, qPrintable(saida));
        QVERIFY2(numero(QStringLiteral("Failed requests")) == 0, qPrintable(saida));
        QVERIFY2(numero(QStringLiteral("Keep-Alive requests")) == 1000, qPrintable(saida));
        // ab prints this line only when some answer was outside the 2xx range; such answers are
        // not counted as failed requests.
        QVERIFY2(!saida.contains(QStringLiteral("Non-2xx")), qPrintable(saida));
    }

    // LUMIVOX_PORTA_SERVIDOR: a port number, or a clear refusal; never the terminals' port by
    // mistake.
    void portaDoAmbiente_data()
    {
        QTest::addColumn<QByteArray>("valor"); // null: unset
        QTest::addColumn<int>("porta");        // -1: refused
        QTest::newRow("ausente") << QByteArray() << int(ServidorKVNRetaguarda::kPortaPadrao);
        // Zero is a valid value: it asks the system for a free port.
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("8080") << QByteArray("8080") << 8080;
        QTest::newRow("65535") << QByteArray("65535") << 65535;
        // 65536 is one past the highest port. Values such as "8000x", " 8000" and "+80" hold a
        // usable number that a lenient parser would accept, so they pin the rule that only plain
        // digits pass.
        for (const char *invalido : {"abc", "-1", "70000", "65536", "8000x", "", " 8000", "+80", "0x1f"})
            QTest::addRow("'%s'", invalido) << QByteArray(invalido) << -1;
    }

    void portaDoAmbiente()
    {
        QFETCH(QByteArray, valor);
        QFETCH(int, porta);
        const char *nome = "LUMIVOX_PORTA_SERVIDOR";
        // isNull and not isEmpty: a variable that is set but empty is a different case from one
        // that is not set.
        if (valor.isNull())
            qunsetenv(nome);
        else
            qputenv(nome, valor);
        // Clears the variable on every way out, including the early return of a failed check, so
        // that no row leaks its value into the next.
        const auto restaurar = qScopeGuard([nome] { qunsetenv(nome); });
        if (porta < 0) {
            try {
                ServidorKVNRetaguarda::portaDoAmbiente();
                // Reached only when nothing was thrown. QFAIL records the failure and returns; it
                // does not throw, so the catch below cannot swallow it.
                QFAIL("aceitou uma porta inválida");
            } catch (const Excecao &falha) {
                QVERIFY(textoDaFalha(falha).contains(QStringLiteral("LUMIVOX_PORTA_SERVIDOR inválida")));
            }
            return;
        }
        // An unset variable gives an empty optional, and the default port is filled in here by the
        // caller.
        QCOMPARE(int(ServidorKVNRetaguarda::portaDoAmbiente().value_or(ServidorKVNRetaguarda::kPortaPadrao)),
                 porta);
    }

    void linhaDeLogDaRequisicao()
    {
        pedir(m_porta, "GET", "/ping/?a=b");
        pedir(m_porta, "POST", "/satisfacao/1/1");
        const QString log = lerLog("app.log");
        // The method is padded to 8 columns and the elapsed time fills 15, aligned right:
        // "0:00:00.000123" has 14 characters and gets one space before it. The query stays in the
        // logged target though routing ignores it.
        static const QRegularExpression ok(
            QStringLiteral("\\d{4}-\\d\\d-\\d\\dT[0-9:.]+ (.{15}) GET     \\[200\\] /ping/\\?a=b\\n"));
        const auto m = ok.match(log);
        QVERIFY2(m.hasMatch(), qPrintable(log.right(2000)));
        QVERIFY(QRegularExpression(QStringLiteral("^ *\\d+:\\d\\d:\\d\\d\\.\\d{6}$"))
                    .match(m.captured(1))
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("T[0-9:.]+ .{15} POST    \\[404\\] /satisfacao/1/1\\n"))
                    .match(log)
                    .hasMatch());
    }

    // The client gets only the generic text, while the reason goes to the log. That entry is
    // separated by tabs with an unpadded time. As a dot does not match a line break, "JSON" must
    // stand on the line right after the request.
    void linhaDeLogDaFalha()
    {
        const RespostaTeste r = pedir(m_porta, "POST", "/update/imagensLista?k=v", {}, "isto nao e json");
        QCOMPARE(r.status, 500);
        QCOMPARE(r.corpo, QByteArray("Internal Server Error"));
        QCOMPARE(r.cabecalho("content-type"), QByteArray("text/plain"));
        const QString log = lerLog("app.log");
        QVERIFY2(
            QRegularExpression(
                QStringLiteral(
                    "T[0-9:.]+\\t\\d+:\\d\\d:\\d\\d\\.\\d{6}\\tPOST\\t/update/imagensLista\\?k=v\\n.*JSON"))
                .match(log)
                .hasMatch(),
            qPrintable(log.right(2000)));
        // The server survives the failure.
        QCOMPARE(pedir(m_porta, "GET", "/ping/").status, 200);
    }

    void recusaLogadaUmaVez()
    {
        // A request line that grows without end, a piece at a time: one 414 and one log line.
        ClienteTeste c(m_porta);
        c.enviar("GET /");
        // The limit is passed early: 5 bytes of "GET /" plus 16 pieces of 512 make 8197, over
        // 8192. The pieces sent after that, until the close is noticed, must not add log lines.
        // The short wait lets the server read between pieces.
        for (int i = 0; i < 40 && c.conectado(); ++i) {
            c.enviar(QByteArray(512, 'a'));
            QTest::qWait(1);
        }
        QCOMPARE(c.ler().status, 414);
        QVERIFY(c.fechadoPeloServidor());
        QCOMPARE(lerLog("app.log").count(
                     QStringLiteral("|warning|Requisição de 127.0.0.1 recusada com status 414: linha de "
                                    "requisição maior que 8192 bytes.")),
                 1);
    }

    void identificacaoDoEquipamento_data()
    {
        QTest::addColumn<CabecalhosHttp>("cabecalhos");
        QTest::addColumn<QString>("esperado");
        // The "terminal" header is not one of the identifying fields, so a request with nothing
        // else counts as unidentified.
        QTest::newRow("nenhum") << CabecalhosHttp{{"terminal", "t1"}} << QStringLiteral("não identificado");
        QTest::newRow("so mac, nome em maiusculas")
            << CabecalhosHttp{{"MAC", "00:11:22:33:44:55"}} << QStringLiteral("{mac:[00:11:22:33:44:55]}");
        // The text has a fixed field order, whatever the order of the headers. Absent fields are
        // left out, as the row above shows.
        QTest::newRow("todos, fora de ordem")
            << CabecalhosHttp{{"versaofirmware", "1.2.3"},
                              {"mac", "aa"},
                              {"nomeloja", "Loja 1"},
                              {"nome", "Caixa 2"}}
            << QStringLiteral("{nome:[Caixa 2],nomeloja:[Loja 1],mac:[aa],versaofirmware:[1.2.3]}");
    }

    void identificacaoDoEquipamento()
    {
        QFETCH(CabecalhosHttp, cabecalhos);
        QFETCH(QString, esperado);
        RequisicaoHttp req;
        req.cabecalhos = cabecalhos;
        QCOMPARE(header2LogIndentificador(req), esperado);
    }

    void cicloDeVida()
    {
        // Counts the state changes through the whole case: 0 after the redundant start, 1 after
        // the first stop, still 1 after the second, 2 after the new start.
        QSignalSpy mudancas(&srv(), &ServidorKVNRetaguarda::emExecucaoAlterado);
        const quint16 antes = srv().portaEmUso();
        srv().startServer(); // running: binds nothing new
        QCOMPARE(srv().portaEmUso(), antes);
        QCOMPARE(mudancas.count(), 0);

        // The answer is read before the stop, so the connection is known to be accepted. HTTP/1.1
        // keeps it open, which leaves stopServer as the cause of the close.
        ClienteTeste aberto(m_porta);
        aberto.enviar("GET /ping/ HTTP/1.1\r\n\r\n");
        QCOMPARE(aberto.ler().status, 200);
        srv().stopServer();
        QVERIFY(!srv().emExecucao());
        QVERIFY(aberto.fechadoPeloServidor()); // open connections are dropped
        QCOMPARE(mudancas.count(), 1);
        srv().stopServer(); // stopped: only the flag
        QCOMPARE(mudancas.count(), 1);

        srv().startServer();
        QVERIFY(srv().emExecucao());
        // The restarted server may listen on another port; later requests would miss it if the old
        // number were kept.
        m_porta = srv().portaEmUso();
        QCOMPARE(pedir(m_porta, "GET", "/ping/").status, 200);
        QCOMPARE(mudancas.count(), 2);
    }

    void portaOcupadaEhErro()
    {
        QTcpServer ocupante;
        QVERIFY(ocupante.listen(QHostAddress::AnyIPv4, 0));
        // The stop is needed for the error to appear: on a running server startServer binds
        // nothing and would not throw.
        srv().stopServer();
        srv().setPorta(ocupante.serverPort());
        QVERIFY_THROWS_EXCEPTION(Excecao, srv().startServer());
        QVERIFY(!srv().emExecucao());
        // Back to a free port chosen by the system, so that the case ends with the server running
        // and m_porta current.
        srv().setPorta(0);
        srv().startServer();
        m_porta = srv().portaEmUso();
    }
};

QTEST_GUILESS_MAIN(TstServidorRotas)
#include "tst_servidorRotas.moc"
