// The satisfaction alert: rolling counters per terminal and overall, one firing per hour, the vote
// minimum, the operator's command (real child processes), its settings, and the origin row that
// goes with a vote in its transaction.
#include "AmbienteTeste.h"

#include "base/Excecao.h"
#include "db/DbCore.h"
#include "db/OrigemVoto.h"
#include "db/iniciarTabelas.h"
#include "satisfacao/AjustesSatisfacao.h"
#include "satisfacao/AlertaSatisfacao.h"
#include "satisfacao/atualizarSatisfacaoEvento.h"
#include "satisfacao/comandoAlerta.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kMinuto = 60 * 1000;
// A fixed moment, so windows and hours are the test's own.
constexpr qint64 kT0 = 1715000000000;

RegraAlerta regra(int minutos = 60, double limite = 0, int votos = 10)
{
    RegraAlerta r;
    r.minutos = minutos;
    r.indiceLimite = limite;
    r.minimoVotos = votos;
    return r;
}

// Running: its /proc entry exists and it is not a zombie waiting to be reaped.
bool vivo(pid_t pid)
{
    const QByteArray stat = lerArquivo(u"/proc/%1/stat"_s.arg(pid));
    const qsizetype fim = stat.lastIndexOf(')');
    return fim > 0 && stat.size() > fim + 2 && stat.at(fim + 2) != 'Z';
}

QString script(const QString &caminho, const QByteArray &corpo)
{
    escreverArquivo(caminho, "#!/bin/sh\n" + corpo);
    QFile::setPermissions(caminho, QFile::permissions(caminho) | QFileDevice::ExeOwner);
    return caminho;
}
} // namespace

class TstAlertaSatisfacao : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    AlertaSatisfacao &alerta = AlertaSatisfacao::instancia();

    void votos(const QString &terminal, int nota, int quantidade, qint64 quando)
    {
        for (int i = 0; i < quantidade; ++i)
            alerta.registrarVoto(terminal, QString(), nota, quando);
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    void init()
    {
        alerta.reiniciar();
        alerta.definirRegra(regra());
    }

    void disparaUmaVezPorHora()
    {
        QSignalSpy disparos(&alerta, &AlertaSatisfacao::disparou);
        // 9 bad votes: below the minimum of 10, nothing fires.
        votos(u"caixa1"_s, 1, 9, kT0);
        QCOMPARE(disparos.size(), 0);
        QVERIFY(!alerta.algumEmAlerta());
        // The 10th fires for the terminal and for all terminals together.
        votos(u"caixa1"_s, 2, 1, kT0 + 1000);
        QCOMPARE(disparos.size(), 2);
        const auto terminal = disparos.at(0).at(0).value<DisparoAlerta>();
        QVERIFY(!terminal.geral);
        QCOMPARE(terminal.terminal, u"caixa1"_s);
        QCOMPARE(terminal.contagem.votos(), 10);
        QCOMPARE(terminal.indice, -100.0);
        QVERIFY(terminal.texto().contains(
            u"o terminal caixa1: índice \u2212100 nos últimos 60 minutos (10 votos"_s));
        QVERIFY(disparos.at(1).at(0).value<DisparoAlerta>().geral);
        QVERIFY(alerta.emAlerta(u"caixa1"_s));

        // Still bad 59 minutes later: no second notice within the hour.
        votos(u"caixa1"_s, 1, 5, kT0 + 59 * kMinuto);
        QCOMPARE(disparos.size(), 2);
        // An hour after the first notice, a vote that keeps the rule true fires again.
        votos(u"caixa1"_s, 1, 10, kT0 + 61 * kMinuto);
        QCOMPARE(disparos.size(), 4);
    }

    void janelaDeslizanteEFronteiraDoLimite()
    {
        alerta.definirRegra(regra(10, 0, 4));
        QSignalSpy disparos(&alerta, &AlertaSatisfacao::disparou);
        QSignalSpy estados(&alerta, &AlertaSatisfacao::estadoMudou);
        // Index exactly at the limit (two 5s, two 1s: 0) does not fire: "below" only.
        votos(u"t"_s, 5, 2, kT0);
        votos(u"t"_s, 1, 2, kT0 + 5 * kMinuto);
        QCOMPARE(disparos.size(), 0);
        // Eleven minutes on, the two 5s have left the window; it holds the two 1s and one more,
        // below the minimum of 4 votes: still nothing.
        votos(u"t"_s, 1, 1, kT0 + 11 * kMinuto);
        QCOMPARE(disparos.size(), 0);
        votos(u"t"_s, 3, 1, kT0 + 11 * kMinuto);
        QCOMPARE(disparos.size(), 2); // 1,1,1,3: −75
        QVERIFY(alerta.textoAlertaTerminal(u"t"_s, QString())
                    ->startsWith(u"Satisfação em alerta: índice \u221275"_s));
        // With no more votes the minute check lets the window leave the alert.
        const qsizetype antes = estados.size();
        alerta.verificar(kT0 + 30 * kMinuto);
        QVERIFY(!alerta.algumEmAlerta());
        QVERIFY(estados.size() > antes);
        QVERIFY(!alerta.textoAlertaTerminal(u"t"_s, QString()));
    }

    void porTerminalEGeral()
    {
        alerta.definirRegra(regra(60, 0, 3));
        QSignalSpy disparos(&alerta, &AlertaSatisfacao::disparou);
        // One bad terminal among good ones: it alerts, the whole does not.
        votos(u"bom"_s, 5, 6, kT0);
        votos(u"ruim"_s, 1, 3, kT0);
        QCOMPARE(disparos.size(), 1);
        QVERIFY(!disparos.at(0).at(0).value<DisparoAlerta>().geral);
        QVERIFY(!alerta.emAlertaGeral());
        QVERIFY(!alerta.emAlerta(u"bom"_s));
        // Matched on the register by MAC first, then by a name whose votes came with no other MAC.
        alerta.registrarVoto(u"outro"_s, u"AABBCCDDEEFF"_s, 1, kT0);
        alerta.registrarVoto(u"outro"_s, u"AABBCCDDEEFF"_s, 1, kT0);
        alerta.registrarVoto(u"outro"_s, u"AABBCCDDEEFF"_s, 1, kT0);
        QVERIFY(alerta.textoAlertaTerminal(u"nome diferente"_s, u"AABBCCDDEEFF"_s));
        QVERIFY(!alerta.textoAlertaTerminal(u"outro"_s, u"112233445566"_s));
        QVERIFY(alerta.textoAlertaTerminal(u"ruim"_s, u"112233445566"_s));
        // Switched off, every window leaves the alert at the next check and nothing fires.
        RegraAlerta desligado = regra(60, 0, 3);
        desligado.ligado = false;
        alerta.definirRegra(desligado);
        QVERIFY(!alerta.algumEmAlerta());
        votos(u"novo"_s, 1, 5, kT0 + 1000);
        QCOMPARE(disparos.size(), 2);
    }

    void nomeDaRedeNaoViraMarcacao()
    {
        DisparoAlerta d;
        d.terminal = u"<b>caixa</b>\u0007 1"_s;
        QCOMPARE(d.quem(), u"o terminal \u2039b\u203Acaixa\u2039/b\u203A 1"_s);
    }

    void dividirComandoSemShell_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QStringList>("palavras");
        QTest::newRow("simples") << u"/bin/avisar --loja 3"_s
                                 << QStringList{u"/bin/avisar"_s, u"--loja"_s, u"3"_s};
        QTest::newRow("aspas") << u"'/opt/meu app/avisar' \"dois  espaços\" a\\ b"_s
                               << QStringList{u"/opt/meu app/avisar"_s, u"dois  espaços"_s, u"a b"_s};
        QTest::newRow("nada se expande")
            << u"echo $HOME; rm -rf * | x > y"_s
            << QStringList{u"echo"_s, u"$HOME;"_s, u"rm"_s, u"-rf"_s, u"*"_s, u"|"_s, u"x"_s, u">"_s, u"y"_s};
        QTest::newRow("aspa escapada") << u"\"a\\\"b\" ''"_s << QStringList{u"a\"b"_s, QString()};
        QTest::newRow("aspa aberta") << u"avisar 'sem fim"_s << QStringList();
        QTest::newRow("vazio") << u"   "_s << QStringList();
    }

    void dividirComandoSemShell()
    {
        QFETCH(QString, comando);
        QFETCH(QStringList, palavras);
        const auto lidas = dividirComando(comando);
        if (palavras.isEmpty())
            QVERIFY(!lidas);
        else
            QCOMPARE(*lidas, palavras);
    }

    void comandoRecebeOJson()
    {
        QVERIFY(QDir().mkpath(m_amb->caminho(u"recebido"_s)));
        const QString saida = m_amb->caminho(u"recebido/json"_s);
        // One file per run (the terminal's alert and the overall one run side by side).
        const QString cmd = script(m_amb->caminho(u"com espaço/receber.sh"_s),
                                   "cat > \"$1.$$\"\necho \"$#\" >> \"$1.args\"\n");
        RegraAlerta r = regra(60, 0, 2);
        r.comando = u"'"_s + cmd + u"' '"_s + saida + u"'"_s;
        alerta.definirRegra(r);
        alerta.registrarVoto(u"caixa 7"_s, u"0011AABBCCDD"_s, 1, kT0);
        alerta.registrarVoto(u"caixa 7"_s, u"0011AABBCCDD"_s, 2, kT0);
        // The terminal's alert and the overall one: two runs; the loop goes on meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(saida + u".args"_s) && lerArquivo(saida + u".args"_s).count('\n') == 2, 30000);
        QJsonObject o;
        int recebidos = 0;
        for (const QString &nome : QDir(m_amb->caminho(u"recebido"_s)).entryList({u"json.*"_s})) {
            if (nome.endsWith(u".args"_s))
                continue;
            ++recebidos;
            const QJsonObject lido =
                QJsonDocument::fromJson(lerArquivo(m_amb->caminho(u"recebido/"_s + nome))).object();
            if (!lido.value(u"geral"_s).toBool())
                o = lido;
        }
        QCOMPARE(recebidos, 2);
        QCOMPARE(o.value(u"tipo"_s).toString(), u"alertaSatisfacao"_s);
        QCOMPARE(o.value(u"terminal"_s).toString(), u"caixa 7"_s);
        QCOMPARE(o.value(u"mac"_s).toString(), u"0011AABBCCDD"_s);
        QCOMPARE(o.value(u"votos"_s).toInt(), 2);
        QCOMPARE(o.value(u"indice"_s).toDouble(), -100.0);
        QCOMPARE(o.value(u"minutos"_s).toInt(), 60);
        QCOMPARE(o.value(u"notas"_s).toObject().value(u"2"_s).toInt(), 1);
        QVERIFY(o.contains(u"momento"_s));
        QCOMPARE(lerArquivo(saida + u".args"_s), QByteArray("1\n1\n"));
    }

    void comandoMortoNoLimite()
    {
        const QString pids = m_amb->caminho(u"pids"_s);
        // The command and a child it starts both outlive the limit unless the group is killed.
        const QString cmd = script(m_amb->caminho(u"demorar.sh"_s),
                                   "sleep 300 &\necho $! > \"$1\"\nwait\necho terminou > \"$1.fim\"\n");
        std::optional<ResultadoComandoAlerta> resultado;
        QObject contexto;
        // Time enough for a shell to start on a busy machine, far less than the sleep.
        executarComandoAlerta(u"'"_s + cmd + u"' '"_s + pids + u"'"_s, "{}\n", 5, &contexto,
                              [&](const ResultadoComandoAlerta &r) { resultado = r; });
        QTRY_VERIFY_WITH_TIMEOUT(resultado.has_value(), 60000);
        QVERIFY(resultado->iniciou);
        QVERIFY(resultado->excedeuLimite);
        QVERIFY(!QFile::exists(pids + u".fim"_s));
        const pid_t filho = pid_t(lerArquivo(pids).trimmed().toInt());
        QVERIFY(filho > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(filho), 10000);
    }

    void comandoQueNaoExisteSoRegistra()
    {
        std::optional<ResultadoComandoAlerta> resultado;
        QObject contexto;
        executarComandoAlerta(m_amb->caminho(u"nao-existe"_s), "{}\n", 5, &contexto,
                              [&](const ResultadoComandoAlerta &r) { resultado = r; });
        QTRY_VERIFY_WITH_TIMEOUT(resultado.has_value(), 30000);
        QVERIFY(!resultado->iniciou);
        QVERIFY(!resultado->motivo.isEmpty());
    }

    void ajustesGuardadosERecusados()
    {
        // Absent parameters read as the defaults.
        QCOMPARE(AjustesSatisfacao::regraAlerta(), RegraAlerta());
        QCOMPARE(AjustesSatisfacao::minimoVotos(), 10);
        RegraAlerta r = regra(15, -20, 5);
        r.comando = u"  /bin/avisar 'loja 3'  "_s;
        r.limiteComandoSegundos = 3;
        AjustesSatisfacao::definirRegraAlerta(r);
        AjustesSatisfacao::definirMinimoVotos(25);
        AjustesSatisfacao::esquecerValores();
        r.comando = r.comando.trimmed();
        QCOMPARE(AjustesSatisfacao::regraAlerta(), r);
        QCOMPARE(AjustesSatisfacao::minimoVotos(), 25);
        // A refused rule stores nothing.
        RegraAlerta ruim = r;
        ruim.comando = u"avisar 'sem fim"_s;
        QVERIFY_THROWS_EXCEPTION(Excecao, AjustesSatisfacao::definirRegraAlerta(ruim));
        ruim = r;
        ruim.minutos = 0;
        QVERIFY(AjustesSatisfacao::problemaRegra(ruim));
        AjustesSatisfacao::esquecerValores();
        QCOMPARE(AjustesSatisfacao::regraAlerta(), r);
        // A value stored out of its range (by hand) reads as the default.
        DbCore::instance().getDB().execute(
            u"UPDATE parametros SET buffer = '-5' WHERE nome = 'Param:AlertaSatisfacaoMinutos'"_s);
        AjustesSatisfacao::esquecerValores();
        QCOMPARE(AjustesSatisfacao::regraAlerta().minutos, 60);
    }

    void origemNaMesmaTransacaoDoVoto()
    {
        OrigemVoto origem;
        origem.loja = u"Loja Sul"_s;
        origem.mac = u"0011AABBCCDD"_s;
        const SatisfacaoEvento salvo =
            atualizarSatisfacaoEvento(u"123"_s, 4, u"2024-05-08 10:00:00"_s, 10, u"caixa1"_s, origem);
        QVERIFY(salvo.id);
        const auto linhas = DaoOrigemVoto().getListWhere(u"idVoto = ?"_s, {*salvo.id});
        QCOMPARE(linhas.size(), 1);
        QCOMPARE(linhas.first().loja, u"Loja Sul"_s);
        QCOMPARE(linhas.first().mac, u"0011AABBCCDD"_s);
        // A vote with nothing to say about its origin writes no row.
        const SatisfacaoEvento semOrigem =
            atualizarSatisfacaoEvento(u"123"_s, 4, u"2024-05-08 10:00:00"_s, 10, u"caixa1"_s, OrigemVoto());
        QVERIFY(DaoOrigemVoto().getListWhere(u"idVoto = ?"_s, {*semOrigem.id}).isEmpty());

        // When the origin row cannot be written, the vote is not stored either.
        const int antes = DaoSatisfacaoEvento().getList().size();
        DbCore::instance().getDB().execute(u"DROP TABLE votoOrigem"_s);
        DbCore::instance().getDB().execute(u"CREATE TABLE votoOrigem(idVoto INTEGER PRIMARY KEY, "
                                           "loja TEXT CHECK (loja <> 'Loja Sul'), mac TEXT, nome TEXT)"_s);
        QVERIFY_THROWS_EXCEPTION(
            std::exception,
            atualizarSatisfacaoEvento(u"123"_s, 4, u"2024-05-08 10:00:00"_s, 10, u"caixa1"_s, origem));
        QCOMPARE(DaoSatisfacaoEvento().getList().size(), antes);
    }
};

QTEST_GUILESS_MAIN(TstAlertaSatisfacao)
#include "tst_alertaSatisfacao.moc"
