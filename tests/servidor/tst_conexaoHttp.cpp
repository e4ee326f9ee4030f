// The connection layer on its own, with short limits: malformed and oversized requests,
// half requests, idle connections, the connection cap and a slow streamed download.
#include "AmbienteTeste.h"
#include "ClienteTeste.h"

#include "servidor/http/ServidorHttp.h"

#include <QBuffer>
#include <QtTest>

class TstConexaoHttp : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    std::unique_ptr<ServidorHttp> m_srv;
    quint16 m_porta = 0;
    QByteArray m_grande;
    QByteArray m_medio;
    qint64 m_despachadas = 0;
    QList<bool> m_downloadsConcluidos; // aoConcluir of each /grande and /medio answer
    QStringList m_naoEntregues;        // query of each of those answers that was not delivered
    QList<int> m_recusas;              // status of each refusal reported by the layer

    void iniciar(LimitesHttp limites)
    {
        m_despachadas = 0;
        m_downloadsConcluidos.clear();
        m_naoEntregues.clear();
        m_recusas.clear();
        m_srv = std::make_unique<ServidorHttp>(
            [this](const RequisicaoHttp &req, std::function<void(RespostaHttp)> responder) {
                ++m_despachadas;
                if (req.path == QLatin1String("/grande") || req.path == QLatin1String("/medio")) {
                    auto buffer = std::make_shared<QBuffer>();
                    buffer->setData(req.path == QLatin1String("/grande") ? m_grande : m_medio);
                    buffer->open(QIODevice::ReadOnly);
                    RespostaHttp r;
                    r.fluxo = buffer;
                    r.aoConcluir = [this, consulta = req.query](bool entregue) {
                        m_downloadsConcluidos << entregue;
                        if (!entregue)
                            m_naoEntregues << consulta;
                    };
                    responder(r);
                    return;
                }
                if (req.path == QLatin1String("/bloco")) { // a small answer, sent in one call
                    responder(RespostaHttp::texto(200, QString(16 * 1024, QLatin1Char('k'))));
                    return;
                }
                responder(RespostaHttp::texto(200, QStringLiteral("eco ") + req.path + QLatin1Char(' ') +
                                                       QString::number(req.corpo.size()) + QLatin1Char(' ') +
                                                       QString::fromLatin1(req.corpo.left(16))));
            },
            limites);
        m_srv->setAceitaCorpo([](const RequisicaoHttp &req) { return req.path != QLatin1String("/recusa"); });
        m_srv->setAoRecusar([this](int status, const QString &, const QString &) { m_recusas << status; });
        m_srv->escutar(QHostAddress::LocalHost, 0);
        m_porta = m_srv->porta();
    }

    static void rodarLaco(int ms)
    {
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec();
    }

    bool aindaServe() { return pedir(m_porta, "GET", "/ok").corpo == "eco /ok 0 "; }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        // Larger than the loopback socket buffers, so a client that stops reading stalls the sender.
        m_grande = QByteArray(48 * 1024 * 1024, 'g');
        m_medio = QByteArray(1024 * 1024, 'm');
    }

    void init()
    {
        LimitesHttp limites;
        limites.msRequisicaoCompleta = 400;
        limites.msOcioso = 400;
        limites.msSemProgresso = 800;
        limites.msSilencioEntrega = 200;
        limites.maxConexoes = 4;
        iniciar(limites);
    }

    void cleanup() { m_srv.reset(); }

    void requisicoesMalformadas_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("linha sem versao") << QByteArray("GET /ok\r\n\r\n") << 400;
        QTest::newRow("lixo") << QByteArray("\x01\x02\x03 \xff\xfe x\r\n\r\n") << 400;
        QTest::newRow("versao 2") << QByteArray("GET /ok HTTP/2.0\r\n\r\n") << 505;
        QTest::newRow("cabecalho sem dois pontos")
            << QByteArray("GET /ok HTTP/1.1\r\nsem separador\r\n\r\n") << 400;
        QTest::newRow("content-length invalido")
            << QByteArray("POST /ok HTTP/1.1\r\nContent-Length: abc\r\n\r\n") << 400;
        QTest::newRow("content-length divergente")
            << QByteArray("POST /ok HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab") << 400;
        QTest::newRow("chunked malformado")
            << QByteArray("POST /ok HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcd\r\n") << 400;
        QTest::newRow("chunked e content-length")
            << QByteArray("POST /ok HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: "
                          "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n")
            << 400;
        QTest::newRow("codificacao desconhecida")
            << QByteArray("POST /ok HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n") << 501;
        QTest::newRow("CR solto") << QByteArray("GET /ok HTTP/1.1\rHost: x\r\n\r\n") << 400;
    }

    void requisicoesMalformadas()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        ClienteTeste c(m_porta);
        c.enviar(bytes);
        QCOMPARE(c.ler().status, status);
        QVERIFY(c.fechadoPeloServidor());
        QCOMPARE(m_recusas, QList<int>{status});
        QVERIFY(aindaServe());
    }

    void cabecalhoDeUmMegaERecusado()
    {
        ClienteTeste c(m_porta);
        c.enviar("GET /ok HTTP/1.1\r\nX-Grande: " + QByteArray(1024 * 1024, 'a') + "\r\n\r\n");
        const RespostaTeste r = c.ler();
        QVERIFY(r.status == 431 || r.status == 0);
        QVERIFY(c.fechadoPeloServidor());
        QVERIFY(aindaServe());
    }

    void corpoNoLimiteEAceito()
    {
        const RespostaTeste r = pedir(m_porta, "POST", "/ok", {}, QByteArray(1024 * 1024, 'b'));
        QCOMPARE(r.corpo, QByteArray("eco /ok 1048576 bbbbbbbbbbbbbbbb"));
    }

    void meiaRequisicaoEDerrubadaSemTravarOsOutros()
    {
        ClienteTeste meia(m_porta);
        meia.enviar("GET /ok HTTP/1.1\r\nHost: x\r\n");
        QVERIFY(aindaServe()); // served while the half request waits
        QVERIFY(meia.fechadoPeloServidor(3000));
        QVERIFY(aindaServe());
    }

    void conexaoOciosaEFechada()
    {
        ClienteTeste c(m_porta);
        c.enviar("GET /ok HTTP/1.1\r\n\r\n");
        QCOMPARE(c.ler().status, 200);
        QVERIFY(c.fechadoPeloServidor(3000));
    }

    void linhaLongaERecusadaUmaVez_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("linha de requisicao") << QByteArray("GET /" + QByteArray(20000, 'a')) << 414;
        QTest::newRow("uma linha de cabecalho")
            << QByteArray("GET /ok HTTP/1.1\r\nX: " + QByteArray(20000, 'b')) << 431;
    }

    void linhaLongaERecusadaUmaVez()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        ClienteTeste c(m_porta);
        // Sent in small pieces: the refusal comes once, as soon as the line is too long.
        for (qsizetype i = 0; i < bytes.size() && c.conectado(); i += 512) {
            c.enviar(bytes.mid(i, 512));
            QTest::qWait(1);
        }
        QCOMPARE(c.ler().status, status);
        QVERIFY(c.fechadoPeloServidor());
        QCOMPARE(m_recusas, QList<int>{status});
    }

    void corpoChunkedELinhasSoComLF()
    {
        ClienteTeste c(m_porta);
        c.enviar("POST /ok HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nabcd\r\n");
        // The first piece was readable before another client's request came in: once that one is
        // answered, the server has read the piece alone.
        QVERIFY(aindaServe());
        c.enviar("3\r\nefg\r\n0\r\nTrailer: 1\r\n\r\nGET /lf HTTP/1.1\nHost: x\n\n");
        QCOMPARE(c.ler().corpo, QByteArray("eco /ok 7 abcdefg"));
        QCOMPARE(c.ler().corpo, QByteArray("eco /lf 0 "));
        QVERIFY(c.conectado());
    }

    void expect100Continue()
    {
        // Accepted: "100 Continue" before the body, then the answer.
        ClienteTeste c(m_porta);
        c.enviar("POST /ok HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
        const RespostaTeste continuar = c.ler(true, 2000);
        QCOMPARE(continuar.bruto, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        c.enviar("hello");
        QCOMPARE(c.ler().corpo, QByteArray("eco /ok 5 hello"));

        // No handler takes it: its final answer at once, and the connection closes.
        ClienteTeste recusa(m_porta);
        recusa.enviar("POST /recusa HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
        const RespostaTeste r = recusa.ler(false, 2000);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.corpo, QByteArray("eco /recusa 0 "));
        QCOMPARE(r.cabecalho("Connection"), QByteArray("close"));
        QVERIFY(recusa.fechadoPeloServidor());

        // Announced body over the limit: 413 at once.
        ClienteTeste grande(m_porta);
        grande.enviar("POST /ok HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2000000\r\n\r\n");
        QCOMPARE(grande.ler(false, 2000).status, 413);
        QVERIFY(grande.fechadoPeloServidor());
    }

    // A client that pipelines requests without reading the answers: once its queued answers
    // pass the limit, the server stops taking its requests; it goes on when the client reads,
    // and cuts the client when the queue stops moving.
    void pipelineSemLeitura_data()
    {
        QTest::addColumn<bool>("clienteLe");
        QTest::newRow("cliente passa a ler") << true;
        QTest::newRow("cliente nunca le") << false;
    }

    void pipelineSemLeitura()
    {
        QFETCH(bool, clienteLe);
        constexpr qint64 pedidos = 3000; // 48 MB of answers: far more than the kernel's buffers hold
        ClienteTeste c(m_porta);
        c.enviar("GET /bloco HTTP/1.1\r\n\r\n");
        const RespostaTeste primeira = c.ler();
        const QByteArray resposta = primeira.bruto + primeira.corpo;
        c.socket().setReadBufferSize(4096); // the client stops taking answers
        c.socket().write(QByteArray("GET /bloco HTTP/1.1\r\n\r\n").repeated(pedidos));
        // Until the server stops taking requests (an event loop without qWait's sleeps, so
        // both ends run at full speed).
        qint64 anterior = -1;
        while (anterior != m_despachadas) {
            anterior = m_despachadas;
            rodarLaco(100);
        }
        QVERIFY2(m_despachadas < pedidos / 2, qPrintable(QString::number(m_despachadas)));
        if (!clienteLe) {
            QTRY_COMPARE_WITH_TIMEOUT(m_srv->conexoesAbertas(), 0, 5000);
            return;
        }
        c.socket().setReadBufferSize(0);
        QByteArray recebido;
        QEventLoop laco;
        connect(&c.socket(), &QTcpSocket::readyRead, &laco, [&] {
            recebido += c.socket().readAll();
            if (recebido.size() >= resposta.size() * pedidos)
                laco.quit();
        });
        QTimer::singleShot(30'000, &laco, &QEventLoop::quit);
        recebido += c.socket().readAll();
        laco.exec();
        QVERIFY(recebido == resposta.repeated(pedidos));
        QCOMPARE(m_despachadas, pedidos + 1);
    }

    void limiteDeConexoesDaVezAoNovo()
    {
        LimitesHttp limites;
        limites.maxConexoes = 4;
        limites.reservaPequenas = 0; // downloads may take every place here
        iniciar(limites);
        const auto ocioso = [this] {
            auto c = std::make_unique<ClienteTeste>(m_porta);
            c->enviar("GET /ok HTTP/1.1\r\n\r\n");
            c->ler();
            return c;
        };
        const auto lento = [this] {
            auto c = std::make_unique<ClienteTeste>(m_porta);
            c->enviar("GET /ok HTTP/1.1\r\nHo");
            return c;
        };
        const auto novoEAtendido = [this] { return pedir(m_porta, "GET", "/novo").corpo == "eco /novo 0 "; };
        // A new connection that has sent nothing yet is not idle: it is about to send its head.
        // Each is taken in before the next; the server's clocks count whole milliseconds, so
        // the next starts a few later (a time gap, not a wait for something) to rank strictly.
        const auto aceitas = [this](int n) {
            QTRY_COMPARE(m_srv->conexoesAbertas(), n);
            QTest::qWait(3);
        };
        auto lento1 = std::make_unique<ClienteTeste>(m_porta);
        aceitas(1);
        auto ocioso1 = ocioso();
        aceitas(2);
        auto lento2 = lento();
        aceitas(3);
        auto ocioso2 = ocioso();
        QTRY_COMPARE(m_srv->conexoesAbertas(), 4);

        // The idle ones make room first, the longest idle before the other.
        QVERIFY(novoEAtendido());
        QVERIFY(ocioso1->fechadoPeloServidor());
        auto lento3 = lento();
        QTRY_COMPARE(m_srv->conexoesAbertas(), 4);
        QVERIFY(ocioso2->conectado() && lento1->conectado());
        QVERIFY(novoEAtendido());
        QVERIFY(ocioso2->fechadoPeloServidor());
        auto lento4 = lento();
        QTRY_COMPARE(m_srv->conexoesAbertas(), 4);
        // Then the one that has been sending its request head longest.
        QVERIFY(novoEAtendido());
        QVERIFY(lento1->fechadoPeloServidor());
        QVERIFY(lento2->conectado() && lento3->conectado() && lento4->conectado());

        // A download in progress that is not crawling is not cut for a newcomer while downloads
        // keep within their share: with every place taken by one, the newcomer is refused.
        std::vector<std::unique_ptr<ClienteTeste>> baixando;
        lento2.reset();
        lento3.reset();
        lento4.reset();
        QTRY_COMPARE(m_srv->conexoesAbertas(), 0);
        const qint64 antes = m_despachadas;
        for (int i = 0; i < 4; ++i) {
            baixando.push_back(std::make_unique<ClienteTeste>(m_porta));
            baixando.back()->socket().setReadBufferSize(16 * 1024);
            baixando.back()->enviar("GET /grande HTTP/1.1\r\n\r\n");
        }
        QTRY_COMPARE(m_despachadas, antes + 4);
        ClienteTeste excedente(m_porta);
        QVERIFY(excedente.fechadoPeloServidor());
        for (const auto &b : baixando)
            QVERIFY(b->conectado());
    }

    void downloadLentoQueProgrideNaoECortado()
    {
        ClienteTeste c(m_porta);
        c.socket().setReadBufferSize(64 * 1024);
        c.enviar("GET /grande HTTP/1.1\r\n\r\n");
        // Read slowly for longer than the idle and no-progress limits together.
        QByteArray recebido;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1600 && c.conectado()) {
            QTest::qWait(50);
            recebido += c.socket().read(256 * 1024);
        }
        QVERIFY(c.conectado());
        QVERIFY(recebido.size() < m_grande.size()); // it was really slowed down
        c.socket().setReadBufferSize(0);
        QTRY_VERIFY_WITH_TIMEOUT((recebido += c.socket().readAll()).size() >= m_grande.size() + 38, 10000);
        const qsizetype fim = recebido.indexOf("\r\n\r\n");
        QVERIFY(fim > 0);
        QVERIFY(recebido.mid(fim + 4) == m_grande);
        QTRY_COMPARE(m_downloadsConcluidos, QList<bool>{true});
    }

    void downloadParadoECortado()
    {
        ClienteTeste c(m_porta);
        c.socket().setReadBufferSize(16 * 1024);
        c.enviar("GET /grande HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(m_srv->conexoesAbertas(), 1);
        // The client reads nothing more: the server drops it after the no-progress limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_srv->conexoesAbertas(), 0, 5000);
        QCOMPARE(m_downloadsConcluidos, QList<bool>{false});
    }

    // A download is delivered once the client acknowledged every byte and the connection went
    // on cleanly (next request, orderly close, a quiet time); a client that stops reading and
    // closes leaves bytes unread, resets, and the download is not delivered.
    void entregaConfirmada_data()
    {
        QTest::addColumn<QByteArray>("cabecalhos");
        QTest::addColumn<int>("percentualLido");
        QTest::addColumn<QString>("depois"); // nova: next request; fecha; fica: keeps it open; aborta
        QTest::addColumn<bool>("entregue");
        const QByteArray fechar = "Connection: close\r\n";
        QTest::newRow("lido e nova requisicao") << QByteArray() << 100 << QStringLiteral("nova") << true;
        QTest::newRow("lido e fechado") << QByteArray() << 100 << QStringLiteral("fecha") << true;
        QTest::newRow("lido e conexao mantida") << QByteArray() << 100 << QStringLiteral("fica") << true;
        QTest::newRow("servidor fecha, lido") << fechar << 100 << QStringLiteral("fecha") << true;
        QTest::newRow("90% lido e fechado") << QByteArray() << 90 << QStringLiteral("aborta") << false;
        QTest::newRow("servidor fecha, 90% lido e fechado")
            << fechar << 90 << QStringLiteral("aborta") << false;
    }

    void entregaConfirmada()
    {
        QFETCH(QByteArray, cabecalhos);
        QFETCH(int, percentualLido);
        QFETCH(QString, depois);
        QFETCH(bool, entregue);
        ClienteTeste c(m_porta);
        c.socket().setReadBufferSize(16 * 1024); // what the test does not read stays in the kernel
        c.enviar("GET /medio HTTP/1.1\r\n" + cabecalhos + "\r\n");
        QByteArray recebido;
        qsizetype alvo = -1; // head plus the share of the body
        QElapsedTimer t;
        t.start();
        while ((alvo < 0 || recebido.size() < alvo) && t.elapsed() < 10000) {
            QTest::qWait(1);
            const qsizetype falta = alvo < 0 ? 16 * 1024 : alvo - recebido.size();
            recebido += c.socket().read(qMin<qsizetype>(16 * 1024, falta));
            if (alvo < 0 && recebido.contains("\r\n\r\n"))
                alvo = recebido.indexOf("\r\n\r\n") + 4 + m_medio.size() * percentualLido / 100;
        }
        QVERIFY(alvo >= 0 && recebido.size() == alvo);
        if (depois == QLatin1String("nova")) {
            c.enviar("GET /ok HTTP/1.1\r\n\r\n");
            QCOMPARE(c.ler().corpo, QByteArray("eco /ok 0 "));
        } else if (depois == QLatin1String("fecha")) {
            c.socket().disconnectFromHost();
        } else if (depois == QLatin1String("aborta")) {
            c.socket().abort();
        }
        QTRY_COMPARE(m_downloadsConcluidos, QList<bool>{entregue});
    }

    // HTTP/1.0: a client that asks to keep the connection is told it is kept (else it waits
    // for a close that never comes); one without keep-alive, or with chunked framing it cannot
    // have meant (RFC 9112, 6.1), is answered and closed.
    void http10_data()
    {
        QTest::addColumn<QByteArray>("pedido");
        QTest::addColumn<QByteArray>("conexao"); // the answer's Connection header
        QTest::addColumn<bool>("aberta");
        QTest::newRow("keep-alive") << QByteArray("GET /ok HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n")
                                    << QByteArray("keep-alive") << true;
        QTest::newRow("sem keep-alive")
            << QByteArray("GET /ok HTTP/1.0\r\n\r\n") << QByteArray("close") << false;
        QTest::newRow("keep-alive e chunked")
            << QByteArray("POST /ok HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3\r\nabc\r\n0\r\n\r\n")
            << QByteArray("close") << false;
    }

    void http10()
    {
        QFETCH(QByteArray, pedido);
        QFETCH(QByteArray, conexao);
        QFETCH(bool, aberta);
        ClienteTeste c(m_porta);
        for (int vez = 0; vez < (aberta ? 2 : 1); ++vez) {
            c.enviar(pedido);
            const RespostaTeste r = c.ler();
            QCOMPARE(r.status, 200);
            QVERIFY(r.corpo.startsWith("eco /ok"));
            QCOMPARE(r.cabecalho("Connection"), conexao);
        }
        if (aberta)
            QVERIFY(c.conectado());
        else
            QVERIFY(c.fechadoPeloServidor());
    }

    // One host cannot take every place: beyond its own cap its newcomers are refused while
    // another address is served.
    void limitePorEndereco()
    {
        LimitesHttp limites;
        limites.maxConexoesPorEndereco = 2;
        iniciar(limites);
        std::vector<std::unique_ptr<ClienteTeste>> baixando;
        for (int i = 0; i < 2; ++i) {
            baixando.push_back(std::make_unique<ClienteTeste>(m_porta));
            baixando.back()->socket().setReadBufferSize(16 * 1024);
            baixando.back()->enviar("GET /grande HTTP/1.1\r\n\r\n");
        }
        QTRY_COMPARE(m_despachadas, 2);
        ClienteTeste excedente(m_porta);
        QVERIFY(excedente.fechadoPeloServidor());
        QCOMPARE(pedir(m_porta, "GET", "/ok").status, 0); // the same host: refused too
        ClienteTeste outro(m_porta, QStringLiteral("127.0.0.2"));
        outro.enviar("GET /ok HTTP/1.1\r\n\r\n");
        QCOMPARE(outro.ler().corpo, QByteArray("eco /ok 0 "));
        for (const auto &b : baixando)
            QVERIFY(b->conectado());
    }

    // Downloads that fill the server leave room for the small requests: beyond all but the
    // reserved places, a newcomer cuts the slowest download (the longest-running of equals).
    void reservaParaPequenas()
    {
        LimitesHttp limites;
        limites.maxConexoes = 3;
        limites.reservaPequenas = 1;
        iniciar(limites);
        std::vector<std::unique_ptr<ClienteTeste>> baixando;
        for (int i = 0; i < 3; ++i) {
            baixando.push_back(std::make_unique<ClienteTeste>(m_porta));
            baixando.back()->socket().setReadBufferSize(16 * 1024);
            baixando.back()->enviar("GET /grande HTTP/1.1\r\n\r\n");
            QTRY_COMPARE(m_despachadas, i + 1);
        }
        QVERIFY(aindaServe());
        QCOMPARE(m_downloadsConcluidos, QList<bool>{false});
        QTRY_COMPARE(m_srv->conexoesAbertas(), 2);
    }

    // Under pressure a download that has crawled for a whole window is cut, the slowest first,
    // the longest-running of equals; one that keeps its rate is not.
    void downloadLentoCortadoSobPressao()
    {
        LimitesHttp limites;
        limites.maxConexoes = 3;
        limites.reservaPequenas = 0;
        limites.msJanelaTaxa = 300;
        limites.minTaxaDownload = 256 * 1024;
        iniciar(limites);
        ClienteTeste rapido(m_porta);
        rapido.socket().setReadBufferSize(64 * 1024);
        rapido.enviar("GET /grande?rapido HTTP/1.1\r\n\r\n");
        QTimer leitura; // about 3 MB/s, far above the minimum and far from the end
        connect(&leitura, &QTimer::timeout, &rapido.socket(), [&] { rapido.socket().read(32 * 1024); });
        leitura.start(10);
        std::vector<std::unique_ptr<ClienteTeste>> parados;
        for (int i = 0; i < 2; ++i) {
            parados.push_back(std::make_unique<ClienteTeste>(m_porta));
            parados.back()->socket().setReadBufferSize(16 * 1024);
            parados.back()->enviar("GET /grande?parado" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n");
            QTRY_COMPARE(m_despachadas, i + 2);
        }
        QTRY_VERIFY_WITH_TIMEOUT(aindaServe(), 5000);
        QCOMPARE(m_naoEntregues, QStringList{QStringLiteral("parado0")});
        QCOMPARE(m_srv->conexoesAbertas(), 2);
    }

    void pararDerrubaConexoes()
    {
        ClienteTeste c(m_porta);
        c.enviar("GET /ok HTTP/1.1\r\n\r\n");
        QCOMPARE(c.ler().status, 200);
        m_srv->parar();
        QVERIFY(c.fechadoPeloServidor());
        QVERIFY(!m_srv->escutando());
    }
};

QTEST_GUILESS_MAIN(TstConexaoHttp)
#include "tst_conexaoHttp.moc"
