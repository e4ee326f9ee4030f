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

    void iniciar(LimitesHttp limites)
    {
        m_srv = std::make_unique<ServidorHttp>(
            [this](const RequisicaoHttp &req, std::function<void(RespostaHttp)> responder) {
                if (req.path == QLatin1String("/grande")) {
                    auto buffer = std::make_shared<QBuffer>();
                    buffer->setData(m_grande);
                    buffer->open(QIODevice::ReadOnly);
                    RespostaHttp r;
                    r.fluxo = buffer;
                    responder(r);
                    return;
                }
                responder(RespostaHttp::texto(200, QStringLiteral("eco ") + req.path + QLatin1Char(' ')
                                                       + QString::number(req.corpo.size())));
            },
            limites);
        m_srv->escutar(QHostAddress::LocalHost, 0);
        m_porta = m_srv->porta();
    }

    bool aindaServe() { return pedir(m_porta, "GET", "/ok").corpo == "eco /ok 0"; }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        // Larger than the loopback socket buffers, so a client that stops reading stalls the sender.
        m_grande = QByteArray(48 * 1024 * 1024, 'g');
    }

    void init()
    {
        LimitesHttp limites;
        limites.msRequisicaoCompleta = 400;
        limites.msOcioso = 400;
        limites.msSemProgresso = 800;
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
        QTest::newRow("cabecalho sem dois pontos") << QByteArray("GET /ok HTTP/1.1\r\nsem separador\r\n\r\n") << 400;
        QTest::newRow("content-length invalido") << QByteArray("POST /ok HTTP/1.1\r\nContent-Length: abc\r\n\r\n") << 400;
        QTest::newRow("content-length divergente")
            << QByteArray("POST /ok HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab") << 400;
        QTest::newRow("chunked") << QByteArray("POST /ok HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << 501;
    }

    void requisicoesMalformadas()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        ClienteTeste c(m_porta);
        c.enviar(bytes);
        QCOMPARE(c.ler().status, status);
        QVERIFY(c.fechadoPeloServidor());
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
        QCOMPARE(r.corpo, QByteArray("eco /ok 1048576"));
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

    void limiteDeConexoes()
    {
        std::vector<std::unique_ptr<ClienteTeste>> abertas;
        for (int i = 0; i < 4; ++i) {
            abertas.push_back(std::make_unique<ClienteTeste>(m_porta));
            abertas.back()->enviar("GET /ok HTTP/1.1\r\n\r\n");
            QCOMPARE(abertas.back()->ler().status, 200);
        }
        QCOMPARE(m_srv->conexoesAbertas(), 4);
        ClienteTeste excedente(m_porta);
        QVERIFY(excedente.fechadoPeloServidor());
        abertas.clear();
        QTRY_COMPARE(m_srv->conexoesAbertas(), 0);
        QVERIFY(aindaServe());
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
    }

    void downloadParadoECortado()
    {
        ClienteTeste c(m_porta);
        c.socket().setReadBufferSize(16 * 1024);
        c.enviar("GET /grande HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(m_srv->conexoesAbertas(), 1);
        // The client reads nothing more: the server drops it after the no-progress limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_srv->conexoesAbertas(), 0, 5000);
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
