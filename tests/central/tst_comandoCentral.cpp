// The "central" commands and "terminais --central" of the built executable, and "servidor"
// feeding while it serves and at its clean stop, against a PostgreSQL server of the test's own.
#include "AmbienteTeste.h"
#include "BancoLoja.h"
#include "ProcessoLumivox.h"
#include "ServidorPostgres.h"

#include "db/ConexaoLeitura.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs the executable as a separate process and judges it by exit code, output and error text,
// then queries the central database to see what arrived. Votes and terminals are written straight
// into the shop's database, which the commands then read. The slots share both databases and the
// saved configuration, so they depend on their order: the first configures, prepares the schema
// and sends 1234 votes, the server slot brings the total to 1243, and the report slot adds 300
// more for its comparison.
class TstComandoCentral : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    std::unique_ptr<ServidorPostgres> m_pg;
    std::unique_ptr<ProcessoLumivox> m_lumivox;

    // A failure report on the error output only raises a warning here, because QVERIFY cannot be
    // used in a function that returns a value. The caller still gets the result and does the
    // checking.
    ProcessoLumivox::Resultado rodar(const QStringList &argumentos) const
    {
        const ProcessoLumivox::Resultado r = m_lumivox->executar(argumentos);
        if (!ProcessoLumivox::semRelatorioDeFalha(r.erro))
            qWarning("%s", r.erro.constData());
        return r;
    }

    static QString texto(const QByteArray &b) { return QString::fromUtf8(b); }

    // The result comes back as text, with columns separated by "|", so even counts are compared as
    // strings.
    QString naCentral(const QString &sql) const { return m_pg->consultar(sql, u"rede"_s); }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        m_pg = std::make_unique<ServidorPostgres>();
        m_pg->executar(u"CREATE DATABASE rede"_s);
        m_lumivox = std::make_unique<ProcessoLumivox>(m_amb->raiz(), m_amb->localAppData());
    }

    void cleanupTestCase() { m_pg.reset(); }

    void configurarPrepararTestarEnviar()
    {
        // Nothing configured yet: said so.
        auto r = rodar({u"central"_s, u"testar"_s});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(texto(r.erro).contains(u"não está configurada"_s), r.erro.constData());

        // A password inside the connection string must be refused, with an error that points to
        // PGPASSFILE instead.
        r = rodar({u"central"_s, u"configurar"_s, m_pg->conexao(u"rede"_s) + u" password=x"_s, u"--loja"_s,
                   u"SP-1"_s});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(texto(r.erro).contains(u"PGPASSFILE"_s), r.erro.constData());
        QCOMPARE(rodar({u"central"_s, u"testar"_s}).codigo, 1);

        r = rodar({u"central"_s, u"configurar"_s, m_pg->conexao(u"rede"_s), u"--loja"_s, u"SP-1"_s,
                   u"--nome"_s, u"Loja Paulista"_s});
        QVERIFY2(r.codigo == 0, r.erro.constData());
        QVERIFY(texto(r.saida).contains(u"loja SP-1 (\"Loja Paulista\"), envio a cada 5 min"_s));

        // The connection now works but the schema does not exist yet, so the error has to name the
        // command that creates it.
        r = rodar({u"central"_s, u"testar"_s});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(texto(r.erro).contains(u"central preparar"_s), r.erro.constData());
        r = rodar({u"central"_s, u"preparar"_s});
        QVERIFY2(r.codigo == 0, r.erro.constData());
        QVERIFY(texto(r.saida).contains(u"criado na versão 2"_s));
        // Preparing twice must be harmless: the second run only reports the version already there.
        QVERIFY(texto(rodar({u"central"_s, u"preparar"_s}).saida).contains(u"já está na versão 2"_s));

        const BancoLoja loja(ConexaoLeitura::caminhoBanco());
        // A number above 999 also exercises the thousands separator, shown as 1.234 in the output
        // checked below.
        loja.votosEmSerie(1234);
        TerminalRegistrado t;
        t.chave = t.mac = u"AA:BB:CC:00:00:01"_s;
        t.nome = u"Caixa 1"_s;
        // The contact time is the present moment, to go with the "online" state expected from the
        // terminal list further down.
        t.ultimoContato = QDateTime::currentMSecsSinceEpoch();
        loja.terminais({t});
        r = rodar({u"central"_s, u"testar"_s});
        QVERIFY2(r.codigo == 0, r.erro.constData());
        // Ties the test to a server of major version 15; another one fails here.
        QVERIFY2(texto(r.saida).contains(u"PostgreSQL 15"_s), r.saida.constData());
        QVERIFY(texto(r.saida).contains(u"Esquema: versão 2"_s));
        QVERIFY2(texto(r.saida).contains(u"ainda não enviou nada; 1.234 votos aguardando"_s),
                 r.saida.constData());

        r = rodar({u"central"_s, u"enviar"_s});
        QVERIFY2(r.codigo == 0, r.erro.constData());
        QVERIFY2(texto(r.saida).contains(u"1.234 votos enviados; 1 terminais atualizados"_s),
                 r.saida.constData());
        QCOMPARE(naCentral(u"SELECT count(*) FROM lumivox.voto WHERE loja = 'SP-1'"_s), u"1234"_s);
        QVERIFY(texto(rodar({u"central"_s, u"testar"_s}).saida).contains(u"; 0 votos aguardando"_s));

        // The chain's terminals, read back from the central.
        r = rodar({u"terminais"_s, u"--central"_s, u"--json"_s});
        QVERIFY2(r.codigo == 0, r.erro.constData());
        const QJsonArray lista = QJsonDocument::fromJson(r.saida).array();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0][u"loja"_s].toString(), u"SP-1"_s);
        QCOMPARE(lista[0][u"lojaNome"_s].toString(), u"Loja Paulista"_s);
        QCOMPARE(lista[0][u"nome"_s].toString(), u"Caixa 1"_s);
        QCOMPARE(lista[0][u"estado"_s].toString(), u"online"_s);
        r = rodar({u"terminais"_s, u"--central"_s});
        QVERIFY2(texto(r.saida).contains(u"SP-1"_s) && texto(r.saida).contains(u"em 1 loja"_s),
                 r.saida.constData());
    }

    void enviarSemCentralFalhaDizendoPorque()
    {
        m_pg->parar();
        const auto r = rodar({u"central"_s, u"enviar"_s});
        // Restarted before the checks, because a failing QCOMPARE leaves the slot at once and
        // would leave the later slots without a server.
        m_pg->iniciar();
        QCOMPARE(r.codigo, 1);
        QVERIFY2(texto(r.erro).contains(u"Sem conexão com a central"_s), r.erro.constData());
    }

    // "servidor" sends what is waiting when it starts, and at its clean stop what came after.
    void servidorEnviaAoIniciarEAoParar()
    {
        const BancoLoja loja(ConexaoLeitura::caminhoBanco());
        loja.votosEmSerie(6);
        // The server starts only with a general package; any file will do.
        escreverArquivo(m_amb->caminho(u"pacote_multimidia_selecionado.zip"_s), "zip");
        // Port 0 lets the system pick a free one; the real number is then read from what the
        // process announces.
        m_lumivox->definir(u"LUMIVOX_PORTA_SERVIDOR"_s, u"0"_s);
        // If a check below fails, destroying the QProcess kills the server, so it does not outlive
        // the slot.
        std::unique_ptr<QProcess> servidor(m_lumivox->iniciar({u"servidor"_s}));
        const quint16 porta = ProcessoLumivox::portaAnunciada(*servidor);
        QVERIFY(porta > 0);
        // 1234 + 6 = 1240. The 60 s limit is shorter than the 5 minute interval, so the periodic
        // send cannot be what delivers these six.
        QTRY_COMPARE_WITH_TIMEOUT(naCentral(u"SELECT count(*) FROM lumivox.voto"_s), u"1240"_s, 60000);

        QTcpSocket cliente;
        cliente.connectToHost(QHostAddress::LocalHost, porta);
        QVERIFY(cliente.waitForConnected(10000));
        for (int i = 0; i < 3; ++i) {
            cliente.write(u"GET /satisfacao/55%1/4 HTTP/1.1\r\nHost: x\r\n\r\n"_s.arg(i).toLatin1());
            QByteArray resposta;
            // A reply may arrive in pieces, so each retry appends what has come in. Waiting for it
            // before the next request also keeps the votes in the order 550, 551, 552.
            QTRY_VERIFY_WITH_TIMEOUT((resposta += cliente.readAll()).contains("Voto Processado."), 30000);
        }
        servidor->terminate();
        QVERIFY(servidor->waitForFinished(60000));
        QCOMPARE(servidor->exitCode(), 0);
        QVERIFY(ProcessoLumivox::semRelatorioDeFalha(servidor->readAllStandardError()));
        // count(*) covers every vote, 1240 + 3 = 1243, while the FILTER limits the list to the
        // three codes sent over HTTP. Sorting by id_local makes the text predictable.
        QCOMPARE(naCentral(u"SELECT count(*), string_agg(codigo_barra, ',' ORDER BY id_local) FILTER (WHERE "
                           u"codigo_barra LIKE '55%') FROM lumivox.voto"_s),
                 u"1243|550,551,552"_s);
    }

    // "relatorio --central" prints, through the same writers, what the shop's own report prints for
    // the same votes; by shop (its default) the feeding shop holds the shop's whole total.
    void relatorioCentralComoODaLoja()
    {
        const BancoLoja loja(ConexaoLeitura::caminhoBanco());
        // Votes in the previous period of 06–07/05 too, for a trend.
        loja.votosEmSerie(300, u"2024-05-04"_s, u"Caixa 2"_s);
        // The central must hold the same votes as the shop before the two reports can be compared.
        const auto envio = rodar({u"central"_s, u"enviar"_s});
        QVERIFY2(envio.codigo == 0, envio.erro.constData());
        const QStringList periodo{u"--de"_s, u"06/05/2024"_s, u"--ate"_s, u"07/05/2024"_s};
        for (const QString &por : {u"produto"_s, u"dia"_s}) {
            for (const QString &formato : {u"--json"_s, u"--csv"_s, QString()}) {
                // Two groupings in three formats give six pairs of reports; the empty format
                // stands for the plain text output.
                QStringList argumentos = QStringList{u"relatorio"_s, u"--por"_s, por} + periodo;
                if (!formato.isEmpty())
                    argumentos << formato;
                const auto local = rodar(argumentos);
                // The << changes argumentos itself, so the local report has to run before this
                // line.
                const auto central = rodar(argumentos << u"--central"_s);
                QVERIFY2(local.codigo == 0 && central.codigo == 0, central.erro.constData());
                // Two empty reports would also be equal, so the product report must show at least
                // one product code.
                QVERIFY(texto(local.saida).contains(u"P0"_s) || por == u"dia"_s);
                QCOMPARE(texto(central.saida), texto(local.saida));
            }
        }
        const auto daLoja = rodar(QStringList{u"relatorio"_s, u"--por"_s, u"loja"_s, u"--json"_s} + periodo);
        // No --por here: grouping by shop has to come from the default, as the "agrupamento" check
        // confirms.
        const auto daRede = rodar(QStringList{u"relatorio"_s, u"--central"_s, u"--json"_s} + periodo);
        QVERIFY2(daRede.codigo == 0, daRede.erro.constData());
        const QJsonObject loja1 = QJsonDocument::fromJson(daLoja.saida).object();
        const QJsonObject rede = QJsonDocument::fromJson(daRede.saida).object();
        QCOMPARE(rede[u"agrupamento"_s].toString(), u"loja"_s);
        QCOMPARE(rede[u"total"_s], loja1[u"total"_s]);
        // Guards the equality above against two zero totals. The two days before 06/05 are 04/05
        // and 05/05, so the 300 votes of 04/05 make up the previous period.
        QVERIFY(rede[u"total"_s][u"votos"_s].toInt() > 0 &&
                rede[u"total"_s][u"anterior"_s][u"votos"_s].toInt() > 0);
        const QJsonArray grupos = rede[u"grupos"_s].toArray();
        QCOMPARE(grupos.size(), 1);
        QCOMPARE(grupos[0][u"chave"_s].toString(), u"SP-1"_s);
        QCOMPARE(grupos[0][u"rotulo"_s].toString(), u"Loja Paulista (SP-1)"_s);
        // With a single shop feeding the central, its group must equal the shop's own total.
        QCOMPARE(grupos[0][u"votos"_s], loja1[u"total"_s][u"votos"_s]);

        // What cannot be: a spreadsheet of the chain; the central unreachable says why.
        auto r = rodar({u"relatorio"_s, u"--central"_s, u"--xlsx"_s, m_amb->raiz()});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(texto(r.erro).contains(u"--xlsx não se aplica a --central"_s), r.erro.constData());
        m_pg->parar();
        r = rodar({u"relatorio"_s, u"--central"_s});
        // Back up before the checks, so that a failure here still leaves the server running.
        m_pg->iniciar();
        QCOMPARE(r.codigo, 1);
        QVERIFY2(texto(r.erro).contains(u"Sem conexão com a central"_s), r.erro.constData());
    }
};

QTEST_GUILESS_MAIN(TstComandoCentral)
#include "tst_comandoCentral.moc"
