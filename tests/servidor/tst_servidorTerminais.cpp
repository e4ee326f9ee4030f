// The server feeds the terminal register: who polls, what they downloaded whole, their votes.
#include "ServidorTeste.h"

#include "db/DbCore.h"
#include "db/TerminalRegistrado.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/ZipEscritor.h"
#include "terminais/RegistroTerminais.h"
#include "terminais/estadoTerminal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;

namespace {
const Cabecalhos kTerminal{
    {"nome", "Caixa 2"}, {"nomeloja", "Centro"}, {"mac", "00:1a:2b:3c:4d:5e"}, {"versaofirmware", "1.2.3"}};
const QString kChave = u"mac:00:1A:2B:3C:4D:5E"_s;

TerminalRegistrado registrado(const QString &chave = kChave)
{
    return RegistroTerminais::instancia().terminal(chave).value_or(TerminalRegistrado());
}

QString pacoteTomado(PacoteTerminal p)
{
    return registrado().pacotes[size_t(p)];
}

// A client with a receive buffer of 4 KB from its first byte: the option must be set before
// connecting, which QTcpSocket does not do.
bool conectarComJanelaPequena(QTcpSocket &c, quint16 porta)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int tamanho = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &tamanho, sizeof tamanho);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(porta);
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) != 0) {
        ::close(fd);
        return false;
    }
    return c.setSocketDescriptor(fd);
}

// Sets a package file with a given modification time (the version stamp).
QString escreverPacote(const QString &arquivo, const QByteArray &conteudo, qint64 ms)
{
    escreverArquivo(arquivo, conteudo);
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadWrite) ||
        !f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime))
        qFatal("no file time");
    marcarArquivosZipAlterados();
    return QString::number(ms);
}
} // namespace

class TstServidorTerminais : public ServidorTeste
{
    Q_OBJECT

private slots:
    void initTestCase() { iniciarServidor(); }

    void init()
    {
        // Each case starts from an empty register, in memory and stored.
        RegistroTerminais::instancia().reiniciarParaTestes();
        DbCore::instance().getDB().execute(u"DELETE FROM terminal"_s);
    }

    void pollCriaEAtualiza()
    {
        const qint64 antes = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(pedir(m_porta, "GET", "/update/status", kTerminal).status, 200);
        TerminalRegistrado t = registrado();
        QCOMPARE(t.nome, u"Caixa 2"_s);
        QCOMPARE(t.loja, u"Centro"_s);
        QCOMPARE(t.mac, u"00:1A:2B:3C:4D:5E"_s);
        QCOMPARE(t.versaoFirmware, u"1.2.3"_s);
        QCOMPARE(t.ip, u"127.0.0.1"_s);
        QVERIFY(t.ultimoStatus >= antes);
        QCOMPARE(t.primeiroContato, t.ultimoStatus);

        // Another route, a new firmware, the MAC in another form: the same record.
        QCOMPARE(pedir(m_porta, "GET", "/nada", {{"mac", "00-1A-2B-3C-4D-5E"}, {"versaofirmware", "1.3.0"}})
                     .status,
                 404);
        t = registrado();
        QCOMPARE(t.versaoFirmware, u"1.3.0"_s);
        QCOMPARE(t.nome, u"Caixa 2"_s);
        QCOMPARE(RegistroTerminais::instancia().quantidade(), 1);

        // Names in any case, the first of a repeated header: a changed name is recorded though
        // the other bytes are those of the last poll. The same bytes again move only the times.
        const Cabecalhos outraGrafia{{"NOME", "Caixa 3"},    {"Nome", "Outro"},
                                     {"NomeLoja", "Centro"}, {"MAC", "00-1A-2B-3C-4D-5E"},
                                     {"Host", "x"},          {"VersaoFirmware", "1.3.0"}};
        for (int vez = 0; vez < 3; ++vez) {
            const qint64 ultimo = registrado().ultimoStatus;
            QTest::qWait(2);
            QCOMPARE(pedir(m_porta, "GET", "/update/status", outraGrafia).status, 200);
            t = registrado();
            QVERIFY(t.ultimoStatus > ultimo);
            QCOMPARE(t.nome, u"Caixa 3"_s);
            QCOMPARE(t.loja, u"Centro"_s);
            QCOMPARE(t.versaoFirmware, u"1.3.0"_s);
        }
        QCOMPARE(pedir(m_porta, "GET", "/update/status", kTerminal).status, 200);
        QCOMPARE(registrado().nome, u"Caixa 2"_s);
        QCOMPARE(RegistroTerminais::instancia().quantidade(), 1);

        // No identification: nothing recorded.
        pedir(m_porta, "GET", "/update/status");
        QCOMPARE(RegistroTerminais::instancia().quantidade(), 1);
        // Written by the one-second batch.
        QTRY_COMPARE_WITH_TIMEOUT(DaoTerminalRegistrado().getList().size(), 1, 5000);
    }

    // A terminal with an older firmware sends its name in ISO 8859-1; control bytes are dropped.
    // Characters that reorder text go too, and a "mac" that is not one does not key the record.
    void nomesLatin1EControles()
    {
        pedir(m_porta, "GET", "/ping/",
              {{"nome", "Padaria S\xe3o Jo\xe3o\x01"}, {"nomeloja", "Loja \xc1gua Branca"}});
        const auto id = IdentificacaoTerminal::de(u"Padaria São João"_s, u"Loja Água Branca"_s, {}, {}, {});
        const TerminalRegistrado t = registrado(*id.chave());
        QCOMPARE(t.nome, u"Padaria São João"_s);
        QCOMPARE(t.loja, u"Loja Água Branca"_s);

        pedir(m_porta, "GET", "/ping/",
              {{"nome", u"\u202eanoz\u202c Caixa"_s.toUtf8()},
               {"nomeloja", "Centro"},
               {"mac", "zz:zz:zz:zz:zz:zz"}});
        const auto bidi = IdentificacaoTerminal::de(u"anoz Caixa"_s, u"Centro"_s, {}, {}, {});
        const TerminalRegistrado b = registrado(*bidi.chave());
        QCOMPARE(b.nome, u"anoz Caixa"_s);
        QCOMPARE(b.mac, QString());
    }

    void downloads()
    {
        const QString versao = escreverPacote(ConfiguracaoRetaguarda::getUpdatePropaganda(),
                                              QByteArray(1000, 'p'), 1'700'000'000'000);
        escreverPacote(ConfiguracaoRetaguarda::getUpdateImagens(), QByteArray(1000, 'i'), 1'700'000'000'000);
        // HEAD and a range that stops short of the end do not count; the whole file does.
        Cabecalhos parcial = kTerminal;
        parcial.append(qMakePair(QByteArray("Range"), QByteArray("bytes=0-499")));
        QCOMPARE(pedir(m_porta, "GET", "/update/propagandas", parcial).status, 206);
        QCOMPARE(pedir(m_porta, "HEAD", "/update/propagandas", kTerminal).status, 200);
        QCOMPARE(pedir(m_porta, "GET", "/update/propagandas", kTerminal).status, 200);
        QCOMPARE(pedir(m_porta, "GET", "/update/todasImagens", kTerminal).status, 200);
        QTRY_COMPARE(pacoteTomado(PacoteTerminal::Imagem), versao);
        QTRY_COMPARE(pacoteTomado(PacoteTerminal::Propaganda), versao);

        const VersoesPacotes atuais = versoesPacotesAtuais();
        QCOMPARE(estadoDados(registrado(), atuais).texto(), u"dados atualizados"_s);
        // The advertising package is rebuilt: the terminal that polls but has not taken it is behind.
        escreverPacote(ConfiguracaoRetaguarda::getUpdatePropaganda(), QByteArray(1000, 'q'),
                       1'700'000'100'000);
        pedir(m_porta, "GET", "/update/status", kTerminal);
        QCOMPARE(estadoDados(registrado(), versoesPacotesAtuais()).texto(),
                 u"dados desatualizados: propaganda"_s);
    }

    // A ranged answer counts only when it completes the current file: validated by If-Range
    // with the current ETag, or the whole file as one range. The rows run after a rebuild, so
    // a resume without If-Range (curl -C -, wget -c) splices two files and must not count.
    void faixasContamSoValidadas_data()
    {
        QTest::addColumn<QByteArray>("faixa");
        QTest::addColumn<QByteArray>("seFaixa"); // "{etag}": the current one, "{antiga}": before the rebuild
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("conta");
        QTest::newRow("retomada sem If-Range") << QByteArray("bytes=600-") << QByteArray() << 206 << false;
        QTest::newRow("ultimo byte") << QByteArray("bytes=-1") << QByteArray() << 206 << false;
        QTest::newRow("inicio apenas") << QByteArray("bytes=0-99") << QByteArray("{etag}") << 206 << false;
        QTest::newRow("retomada com a ETag atual")
            << QByteArray("bytes=600-") << QByteArray("{etag}") << 206 << true;
        QTest::newRow("retomada com a ETag antiga: arquivo inteiro")
            << QByteArray("bytes=600-") << QByteArray("{antiga}") << 200 << true;
        QTest::newRow("retomada com data: arquivo inteiro")
            << QByteArray("bytes=600-") << QByteArray("{data}") << 200 << true;
        QTest::newRow("arquivo inteiro como faixa") << QByteArray("bytes=0-") << QByteArray() << 206 << true;
    }

    void faixasContamSoValidadas()
    {
        QFETCH(QByteArray, faixa);
        QFETCH(QByteArray, seFaixa);
        QFETCH(int, status);
        QFETCH(bool, conta);
        // Any validator in the request brings the file's own validators in the answer.
        const auto validadores = [this] {
            return pedir(m_porta, "HEAD", "/update/propagandas", {{"If-None-Match", "\"outra\""}});
        };
        const QString pacote = ConfiguracaoRetaguarda::getUpdatePropaganda();
        escreverPacote(pacote, QByteArray(1000, 'a'), 1'700'000'000'000);
        const QByteArray antiga = validadores().cabecalho("ETag");
        const QString versao = escreverPacote(pacote, QByteArray(1000, 'b'), 1'700'000'100'000);
        const RespostaTeste atual = validadores();
        QVERIFY(!antiga.isEmpty() && antiga != atual.cabecalho("ETag"));
        escreverPacote(ConfiguracaoRetaguarda::getUpdateImagens(), QByteArray(1000, 'i'), 1'700'000'000'000);

        // The ranged request, then a whole package on the same connection: the client's next
        // request confirms the first answer, its orderly close the second.
        Cabecalhos cabecalhos = kTerminal;
        cabecalhos.append({"Range", faixa});
        if (!seFaixa.isEmpty())
            cabecalhos.append({"If-Range", QByteArray(seFaixa)
                                               .replace("{etag}", atual.cabecalho("ETag"))
                                               .replace("{antiga}", antiga)
                                               .replace("{data}", atual.cabecalho("Last-Modified"))});
        ClienteTeste c(m_porta);
        QByteArray pedido = "GET /update/propagandas HTTP/1.1\r\nHost: x\r\n";
        for (const auto &par : std::as_const(cabecalhos))
            pedido += par.first + ": " + par.second + "\r\n";
        c.enviar(pedido + "\r\n");
        const RespostaTeste r = c.ler();
        QCOMPARE(r.status, status);
        c.enviar("GET /update/todasImagens HTTP/1.1\r\nHost: x\r\nmac: 00:1a:2b:3c:4d:5e\r\n\r\n");
        QCOMPARE(c.ler().status, 200);
        c.socket().disconnectFromHost();
        QTRY_COMPARE(pacoteTomado(PacoteTerminal::Imagem), u"1700000000000"_s);
        QCOMPARE(pacoteTomado(PacoteTerminal::Propaganda), conta ? versao : QString());
    }

    // A package counts only when the terminal has it, not when its last byte reached our
    // kernel: a client that stops reading and closes (its unread bytes make it answer with a
    // reset), one that holds the connection without reading, one cut off mid-way.
    void downloadQueNaoChegaNaoConta_data()
    {
        QTest::addColumn<qint64>("tamanho");
        QTest::addColumn<int>("percentualLido");
        QTest::addColumn<bool>("fechar");
        QTest::newRow("90% lido e fechado") << qint64(2 * 1024 * 1024) << 90 << true;
        // Small enough to lie whole in the kernel's buffers, not in a 4 KB receive window.
        QTest::newRow("nada lido, conexao aberta") << qint64(12 * 1024) << 0 << false;
        QTest::newRow("cortado no meio") << qint64(64 * 1024 * 1024) << 1 << true;
    }

    void downloadQueNaoChegaNaoConta()
    {
        QFETCH(qint64, tamanho);
        QFETCH(int, percentualLido);
        QFETCH(bool, fechar);
        {
            escreverArquivo(ConfiguracaoRetaguarda::getUpdateProduto(), {});
            QFile arquivo(ConfiguracaoRetaguarda::getUpdateProduto());
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
            QVERIFY(arquivo.resize(tamanho)); // sparse: cheap to make
        }
        marcarArquivosZipAlterados();
        escreverPacote(ConfiguracaoRetaguarda::getUpdateImagens(), QByteArray(1000, 'i'), 1'700'000'000'000);
        QTcpSocket c;
        QVERIFY(conectarComJanelaPequena(c, m_porta));
        // What the test does not read stays in the kernel (Qt reads ahead up to this much).
        c.setReadBufferSize(percentualLido == 0 ? 1 : 16 * 1024);
        c.write("GET /update/dadosProdutos HTTP/1.1\r\nHost: x\r\nmac: 00:1a:2b:3c:4d:5e\r\n\r\n");
        qint64 lidos = 0;
        const qint64 alvo = tamanho * percentualLido / 100;
        // Read up to the share, then wait until more has arrived that the client leaves unread.
        QTRY_VERIFY_WITH_TIMEOUT((lidos += c.read(qMin<qint64>(64 * 1024, alvo - lidos)).size()) >= alvo &&
                                     c.bytesAvailable() > 0,
                                 20000);
        if (fechar)
            c.abort();

        // Another terminal-sized download that the client reads whole and keeps its connection:
        // it counts after the quiet time, by which time the first would have counted too.
        ClienteTeste sentinela(m_porta);
        sentinela.enviar("GET /update/todasImagens HTTP/1.1\r\nHost: x\r\nmac: 00:1a:2b:3c:4d:5e\r\n\r\n");
        QCOMPARE(sentinela.ler().status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(pacoteTomado(PacoteTerminal::Imagem), u"1700000000000"_s, 10000);
        QCOMPARE(pacoteTomado(PacoteTerminal::Produto), QString());
        QVERIFY(registrado().ultimoContato > 0);
    }

    void votos()
    {
        Cabecalhos voto = kTerminal;
        voto.append(qMakePair(QByteArray("terminal"), QByteArray("Caixa 2")));
        QCOMPARE(pedir(m_porta, "GET", "/satisfacao/789/4", voto).status, 200);
        QCOMPARE(pedir(m_porta, "HEAD", "/satisfacao/789/1", voto).status, 200); // not a vote
        QCOMPARE(pedir(m_porta, "GET", "/satisfacao/0/5", voto).status, 200);
        const TerminalRegistrado t = registrado();
        QCOMPARE(t.ultimoVoto, 5);
        QCOMPARE(t.votosNoDia(QDate::currentDate().toString(Qt::ISODate)), 2);
    }
};

QTEST_GUILESS_MAIN(TstServidorTerminais)
#include "tst_servidorTerminais.moc"
