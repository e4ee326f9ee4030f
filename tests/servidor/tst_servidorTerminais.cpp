// The server feeds the terminal register: who polls, what they downloaded whole, their votes.
#include "AmbienteTeste.h"
#include "ClienteTeste.h"

#include "db/TerminalRegistrado.h"
#include "db/iniciarTabelas.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/ZipEscritor.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "terminais/RegistroTerminais.h"
#include "terminais/estadoTerminal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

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

class TstServidorTerminais : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    quint16 m_porta = 0;

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        ServidorKVNRetaguarda::getInstancia().setPorta(0);
        ServidorKVNRetaguarda::getInstancia().startServer();
        m_porta = ServidorKVNRetaguarda::getInstancia().portaEmUso();
    }

    void init() { RegistroTerminais::instancia().reiniciarParaTestes(); }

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
    void nomesLatin1EControles()
    {
        pedir(m_porta, "GET", "/ping/",
              {{"nome", "Padaria S\xe3o Jo\xe3o\x01"}, {"nomeloja", "Loja \xc1gua Branca"}});
        const auto id = IdentificacaoTerminal::de(u"Padaria São João"_s, u"Loja Água Branca"_s, {}, {}, {});
        const TerminalRegistrado t = registrado(*id.chave());
        QCOMPARE(t.nome, u"Padaria São João"_s);
        QCOMPARE(t.loja, u"Loja Água Branca"_s);
    }

    void downloads()
    {
        const QString versao = escreverPacote(ConfiguracaoRetaguarda::getUpdatePropaganda(),
                                              QByteArray(1000, 'p'), 1'700'000'000'000);
        escreverPacote(ConfiguracaoRetaguarda::getUpdateImagens(), QByteArray(1000, 'i'), 1'700'000'000'000);
        // A range that stops short of the end does not count; one that reaches it does.
        Cabecalhos parcial = kTerminal;
        parcial.append(qMakePair(QByteArray("Range"), QByteArray("bytes=0-499")));
        QCOMPARE(pedir(m_porta, "GET", "/update/propagandas", parcial).status, 206);
        QCOMPARE(pedir(m_porta, "HEAD", "/update/propagandas", kTerminal).status, 200);
        QCOMPARE(pacoteTomado(PacoteTerminal::Propaganda), QString());
        parcial.last().second = "bytes=500-";
        QCOMPARE(pedir(m_porta, "GET", "/update/propagandas", parcial).status, 206);
        QTRY_COMPARE(pacoteTomado(PacoteTerminal::Propaganda), versao);
        QCOMPARE(pedir(m_porta, "GET", "/update/todasImagens", kTerminal).status, 200);
        QTRY_COMPARE(pacoteTomado(PacoteTerminal::Imagem), versao);

        const VersoesPacotes atuais = versoesPacotesAtuais();
        QCOMPARE(estadoDados(registrado(), atuais).texto(), u"dados atualizados"_s);
        // The advertising package is rebuilt: the terminal that polls but has not taken it is behind.
        escreverPacote(ConfiguracaoRetaguarda::getUpdatePropaganda(), QByteArray(1000, 'q'),
                       1'700'000'100'000);
        pedir(m_porta, "GET", "/update/status", kTerminal);
        QCOMPARE(estadoDados(registrado(), versoesPacotesAtuais()).texto(),
                 u"dados desatualizados: propaganda"_s);
    }

    // The client goes away in the middle of a package: the package is not taken.
    void downloadCortado()
    {
        QFile grande(ConfiguracaoRetaguarda::getUpdateProduto());
        QVERIFY(grande.open(QIODevice::WriteOnly));
        QVERIFY(grande.resize(64 * 1024 * 1024)); // sparse: cheap to make, more than any socket buffer
        grande.close();
        marcarArquivosZipAlterados();
        {
            ClienteTeste c(m_porta);
            QByteArray req =
                "GET /update/dadosProdutos HTTP/1.1\r\nHost: x\r\nmac: 00:1a:2b:3c:4d:5e\r\n\r\n";
            c.enviar(req);
            QTRY_VERIFY(c.socket().bytesAvailable() > 0);
            c.socket().abort();
        }
        // Wait until the server has dropped the connection, then a complete answer shows that
        // nothing else is pending.
        QTest::qWait(300);
        pedir(m_porta, "GET", "/update/status", kTerminal);
        QCOMPARE(pacoteTomado(PacoteTerminal::Produto), QString());
        QVERIFY(registrado().ultimoStatus > 0);
    }

    void votos()
    {
        Cabecalhos voto = kTerminal;
        voto.append(qMakePair(QByteArray("terminal"), QByteArray("Caixa 2")));
        QCOMPARE(pedir(m_porta, "GET", "/satisfacao/789/4", voto).status, 200);
        QCOMPARE(pedir(m_porta, "GET", "/satisfacao/0/5", voto).status, 200);
        const TerminalRegistrado t = registrado();
        QCOMPARE(t.ultimoVoto, 5);
        QCOMPARE(t.votosNoDia(QDate::currentDate().toString(Qt::ISODate)), 2);
    }
};

QTEST_GUILESS_MAIN(TstServidorTerminais)
#include "tst_servidorTerminais.moc"
