// The terminal register in the core: cleaning and keying of header values, the state rule,
// batched writes, the cap, forgetting, and the table brought to an old database.
#include "AmbienteTeste.h"

#include "base/trabalhosProcesso.h"
#include "db/ConexaoLeitura.h"
#include "db/DbCore.h"
#include "db/FilaEscrita.h"
#include "db/TerminalRegistrado.h"
#include "db/iniciarTabelas.h"
#include "terminais/RegistroTerminais.h"
#include "terminais/estadoTerminal.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
IdentificacaoTerminal porMac(const QString &mac, const QString &nome = u"Caixa"_s)
{
    return IdentificacaoTerminal::de(nome, u"Loja"_s, mac, u"1.2.3"_s, u"10.0.0.5"_s);
}

QList<TerminalRegistrado> gravados()
{
    return DaoTerminalRegistrado().getList();
}

constexpr qint64 kMinuto = 60 * 1000;
} // namespace

class TstRegistroTerminais : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    RegistroTerminais &registro() { return RegistroTerminais::instancia(); }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    void init()
    {
        registro().reiniciarParaTestes();
        DbCore::instance().getDB().execute(u"DELETE FROM terminal"_s);
    }

    void limpezaDosValores_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("controles") << u"Cai\u0007xa\r\n 2\u2028"_s << u"Caixa 2"_s;
        QTest::newRow("brancos em volta") << u"  Loja Centro\t"_s << u"Loja Centro"_s;
        QTest::newRow("longo") << QString(300, u'a') << QString(kTamanhoMaximoValor, u'a');
        // A cut that would split a surrogate pair drops the whole character.
        QTest::newRow("par no corte") << QString(kTamanhoMaximoValor - 1, u'a') + u"\U0001F600"_s
                                      << QString(kTamanhoMaximoValor - 1, u'a');
        QTest::newRow("acentos") << u"Padaria São João"_s << u"Padaria São João"_s;
        // Characters that reorder what follows them would show the name reversed.
        QTest::newRow("bidi") << u"\u202eanoz\u202c Caixa\u200f \u2066x\u2069\u200e\u061c"_s
                              << u"anoz Caixa x"_s;
    }
    void limpezaDosValores()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        QCOMPARE(limparValorCabecalho(entrada), esperado);
    }

    void chaves_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("loja");
        QTest::addColumn<QString>("chave");
        QTest::newRow("mac com dois pontos")
            << u"00:1a:2B:3c:4D:5e"_s << u"x"_s << u""_s << u"mac:00:1A:2B:3C:4D:5E"_s;
        QTest::newRow("mac com hífens")
            << u"00-1A-2B-3C-4D-5E"_s << u""_s << u""_s << u"mac:00:1A:2B:3C:4D:5E"_s;
        QTest::newRow("mac em grupos de quatro")
            << u"001a.2b3c.4d5e"_s << u""_s << u""_s << u"mac:00:1A:2B:3C:4D:5E"_s;
        // Not 12 hexadecimal digits: not a MAC, so the name and shop key the terminal.
        QTest::newRow("mac curto") << u"ab:cd"_s << u""_s << u""_s << QString();
        QTest::newRow("mac que não é hexadecimal") << u"zz:zz:zz:zz:zz:zz"_s << u"Caixa 2"_s << u"Centro"_s
                                                   << u"nome:caixa 2\x1f"
                                                      "centro"_s;
        QTest::newRow("nome e loja") << u""_s << u"Caixa 2"_s << u"Centro"_s
                                     << u"nome:caixa 2\x1f"
                                        "centro"_s;
        QTest::newRow("só controles") << u"\u0001"_s << u" "_s << u""_s << QString();
    }
    void chaves()
    {
        QFETCH(QString, mac);
        QFETCH(QString, nome);
        QFETCH(QString, loja);
        QFETCH(QString, chave);
        const auto id = IdentificacaoTerminal::de(nome, loja, mac, std::nullopt, u"1.2.3.4"_s);
        QCOMPARE(id.chave().value_or(QString()), chave);
    }

    void regraDeEstado()
    {
        const qint64 agora = 1'000'000'000'000;
        const struct
        {
            qint64 passado;
            EstadoConexao estado;
            const char *visto;
        } casos[] = {
            {0, EstadoConexao::Online, "há 0 s"},
            {2 * kMinuto, EstadoConexao::Online, "há 2 min"},
            {2 * kMinuto + 1000, EstadoConexao::SemContato, "há 2 min"},
            {60 * kMinuto, EstadoConexao::SemContato, "há 1 h"},
            {60 * kMinuto + 1000, EstadoConexao::Offline, "há 1 h"},
            {49 * 60 * kMinuto, EstadoConexao::Offline, "há 2 dias"},
        };
        for (const auto &c : casos) {
            QCOMPARE(estadoConexao(agora - c.passado, agora), c.estado);
            QCOMPARE(textoVistoHa(agora - c.passado, agora), QString::fromUtf8(c.visto));
        }
        QCOMPARE(textoEstadoConexao(EstadoConexao::SemContato), u"sem contato"_s);
    }

    void estadoDosDados()
    {
        const VersoesPacotes atuais{u"10"_s, u"20"_s, u"30"_s, QString()};
        TerminalRegistrado t;
        QCOMPARE(estadoDados(t, atuais).texto(), u"sem registro de download"_s);
        t.pacotes = {u"10"_s, QString(), QString(), QString()};
        const EstadoDados parcial = estadoDados(t, atuais);
        QCOMPARE(parcial.texto(), u"dados atualizados"_s);
        QCOMPARE(parcial.semRegistro.size(), 3);
        t.pacotes = {u"10"_s, u"19"_s, u"29"_s, u"5"_s}; // products not served now: not judged
        QCOMPARE(estadoDados(t, atuais).texto(), u"dados desatualizados: propaganda, imagens"_s);
        QCOMPARE(estadoFirmware(u"1.2.2"_s, u"1.2.3"_s), EstadoFirmware::Desatualizado);
        QCOMPARE(estadoFirmware(u"1.2.3"_s, u"1.2.3"_s), EstadoFirmware::Atualizado);
        QCOMPARE(estadoFirmware(u"1.2.3"_s, std::nullopt), EstadoFirmware::SemJulgamento);
    }

    // Changes are held in memory and written together by the one-second timer.
    void gravacaoEmLote()
    {
        const qint64 agora = QDateTime::currentMSecsSinceEpoch();
        QSignalSpy novos(&registro(), &RegistroTerminais::terminalNovo);
        for (int i = 0; i < 50; ++i)
            QVERIFY(
                registro().registrar(porMac(u"00:00:00:00:00:%1"_s.arg(i, 2, 10, QChar(u'0'))), {}, agora));
        QVERIFY(registro().registrar(porMac(u"00-00-00-00-00-07"_s, u"Renomeado"_s), {}, agora + 5));
        QVERIFY(!registro().registrar(IdentificacaoTerminal::de({}, {}, {}, u"1.0.0"_s, u"1.1.1.1"_s), {},
                                      agora));
        QCOMPARE(novos.size(), 50);
        QCOMPARE(registro().quantidade(), 50);
        QVERIFY(gravados().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(gravados().size(), 50, 5000);
        const auto sete = DaoTerminalRegistrado().getFirstWhere(u"chave = ?"_s, {u"mac:00:00:00:00:00:07"_s});
        QVERIFY(sete);
        QCOMPARE(sete->nome, u"Renomeado"_s);
        QCOMPARE(sete->loja, u"Loja"_s);
        QCOMPARE(sete->ip, u"10.0.0.5"_s);
        QCOMPARE(sete->primeiroContato, agora);
        QCOMPARE(sete->ultimoContato, agora + 5);
        // Most recently seen first.
        QCOMPARE(registro().terminais().first().nome, u"Renomeado"_s);
    }

    // The window's reload reads on the worker: another process's records come in, this one's
    // unwritten changes stay, and a read older than a batch written since is dropped.
    void recargaEmSegundoPlano()
    {
        registro().registrar(porMac(u"00:00:00:00:03:01"_s), {}, 1);
        QVERIFY(registro().gravarEsperando());
        registro().registrar(porMac(u"00:00:00:00:03:02"_s), {}, 2); // not written yet
        TerminalRegistrado outro;
        outro.chave = u"mac:00:00:00:00:03:03"_s;
        outro.mac = u"00:00:00:00:03:03"_s;
        outro.ultimoContato = 3;
        {
            ConexaoEscrita outroProcesso(ConexaoLeitura::caminhoBanco(), 5000);
            DaoTerminalRegistrado().gravar(outroProcesso, {outro}, {});
        }
        QSignalSpy lista(&registro(), &RegistroTerminais::listaAlterada);
        registro().recarregarEmSegundoPlano();
        QTRY_COMPARE(lista.size(), 1);
        QCOMPARE(registro().quantidade(), 3);
        QCOMPARE(registro().terminal(u"mac:00:00:00:00:03:02"_s)->ultimoContato, 2);

        // The read is queued before the batch that stores contact 9: its result is older.
        QVERIFY(registro().gravarEsperando());
        registro().registrar(porMac(u"00:00:00:00:03:01"_s), {}, 9);
        registro().recarregarEmSegundoPlano();
        QVERIFY(registro().gravarEsperando());
        // The worker is idle now (the write waited for it): its answer to the read is posted.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(registro().terminal(u"mac:00:00:00:00:03:01"_s)->ultimoContato, 9);
        registro().recarregarEmSegundoPlano();
        QTRY_COMPARE(lista.size(), 2);
        QCOMPARE(registro().terminal(u"mac:00:00:00:00:03:01"_s)->ultimoContato, 9);
    }

    // The poll path skips decoding only for the very bytes that were decoded before.
    void mesmosBytesSemDecodificar()
    {
        const IdentificacaoBruta bruta{"Caixa 1", "Loja", "aa-bb-cc-dd-ee-ff", "1.2.3", u"10.0.0.5"_s};
        const auto id = [](const IdentificacaoBruta &b) {
            return IdentificacaoTerminal::de(QString::fromLatin1(b.nome), QString::fromLatin1(b.loja),
                                             QString::fromLatin1(b.mac),
                                             QString::fromLatin1(b.versaoFirmware), b.ip);
        };
        const OcorrenciaTerminal status{OcorrenciaTerminal::Tipo::Status, {}, {}, 0};
        QVERIFY(!registro().registrarSeIgual(bruta, status, 1)); // never seen
        QVERIFY(registro().registrar(id(bruta), status, 1, &bruta));
        QVERIFY(registro().registrarSeIgual(bruta, status, 2));
        const QString chave = u"mac:AA:BB:CC:DD:EE:FF"_s;
        QCOMPARE(registro().terminal(chave)->ultimoStatus, 2);

        // Any byte that differs takes the full path, which records the change.
        IdentificacaoBruta outra = bruta;
        outra.nome = "Caixa 2";
        QVERIFY(!registro().registrarSeIgual(outra, status, 3));
        outra = bruta;
        outra.ip = u"10.0.0.6"_s;
        QVERIFY(!registro().registrarSeIgual(outra, status, 3));
        outra = bruta;
        outra.versaoFirmware = QByteArray();
        QVERIFY(!registro().registrarSeIgual(outra, status, 3));
        outra = bruta;
        outra.mac = "AA:BB:CC:DD:EE:FF"; // same terminal, other spelling: not known yet
        QVERIFY(!registro().registrarSeIgual(outra, status, 3));
        outra.nome = "Caixa 2";
        QVERIFY(registro().registrar(id(outra), status, 3, &outra));
        QCOMPARE(registro().terminal(chave)->nome, u"Caixa 2"_s);
        // The old bytes no longer describe the record.
        QVERIFY(!registro().registrarSeIgual(bruta, status, 4));

        // Recorded without its bytes, or forgotten: nothing to compare with.
        QVERIFY(registro().registrarSeIgual(outra, status, 4));
        QVERIFY(registro().registrar(id(outra), status, 5));
        QVERIFY(!registro().registrarSeIgual(outra, status, 6));
        QVERIFY(registro().registrar(id(outra), status, 6, &outra));
        QVERIFY(registro().esquecerChave(chave));
        QVERIFY(!registro().registrarSeIgual(outra, status, 7));
    }

    // Another process holds the write lock: the writer gives up after its wait, nothing is lost,
    // a reload meanwhile keeps what memory knows, and the batch goes in once the lock is free.
    void loteComBancoOcupado()
    {
        registro().setEsperaOcupadoMs(50);
        ConexaoEscrita outroProcesso(ConexaoLeitura::caminhoBanco(), 0);
        outroProcesso.executar("BEGIN IMMEDIATE");
        registro().registrar(porMac(u"00:00:00:00:01:01"_s), {}, 1);
        registro().gravarAgora();
        registro().registrar(porMac(u"00:00:00:00:01:02"_s), {}, 2);
        registro().gravarAgora(); // queued behind the first batch
        registro().recarregar();
        QCOMPARE(registro().quantidade(), 2);
        // At a window's close, work queued on the pools is dropped and the running one awaited.
        encerrarTrabalhosDoProcesso();
        QCoreApplication::processEvents();
        registro().recarregar();
        QCOMPARE(registro().quantidade(), 2);
        outroProcesso.executar("ROLLBACK");
        QVERIFY(registro().gravarEsperando());
        QCOMPARE(gravados().size(), 2);
    }

    // A batch that failed is retried by itself, without new requests.
    void loteRepetidoSozinho()
    {
        registro().setEsperaOcupadoMs(50);
        const auto falhasNoLog = [this] {
            return lerArquivo(m_amb->caminho(u"app.log"_s)).count("Falha ao gravar o registro de terminais.");
        };
        const qsizetype falhasAntes = falhasNoLog();
        {
            ConexaoEscrita outroProcesso(ConexaoLeitura::caminhoBanco(), 0);
            outroProcesso.executar("BEGIN IMMEDIATE");
            registro().registrar(porMac(u"00:00:00:00:02:01"_s), {}, 1);
            registro().gravarAgora();
            // Released only once the batch has failed against the lock.
            QTRY_COMPARE_WITH_TIMEOUT(falhasNoLog(), falhasAntes + 1, 10000);
            outroProcesso.executar("ROLLBACK");
        }
        QTRY_COMPARE_WITH_TIMEOUT(gravados().size(), 1, 5000);
    }

    void ocorrencias()
    {
        const QDateTime manha(QDate(2026, 3, 2), QTime(9, 0));
        const auto id = porMac(u"AA:BB:CC:DD:EE:FF"_s);
        const auto chave = *id.chave();
        OcorrenciaTerminal voto{OcorrenciaTerminal::Tipo::Voto, PacoteTerminal::Geral, {}, 4};
        registro().registrar(id, voto, manha.toMSecsSinceEpoch());
        voto.nota = 5;
        registro().registrar(id, voto, manha.addSecs(60).toMSecsSinceEpoch());
        QCOMPARE(registro().terminal(chave)->votosNoDia(u"2026-03-02"_s), 2);
        registro().registrar(id, voto, manha.addDays(1).toMSecsSinceEpoch()); // a new day counts anew
        QCOMPARE(registro().terminal(chave)->votosNoDia(u"2026-03-03"_s), 1);
        QCOMPARE(registro().terminal(chave)->ultimoVoto, 5);
        registro().registrar(id, {OcorrenciaTerminal::Tipo::Download, PacoteTerminal::Imagem, u"123"_s, 0},
                             1);
        registro().registrar(id, {OcorrenciaTerminal::Tipo::Firmware, PacoteTerminal::Geral, u"1.3.0"_s, 0},
                             2);
        const auto t = *registro().terminal(chave);
        QCOMPARE(t.pacotes[size_t(PacoteTerminal::Imagem)], u"123"_s);
        QCOMPARE(t.firmwareServido, u"1.3.0"_s);
        // An older event does not move "last seen" back.
        QCOMPARE(t.ultimoContato, manha.addDays(1).toMSecsSinceEpoch());
        // A clean stop stores what is still in memory.
        QVERIFY(FilaEscrita::instancia().descarregar());
        QCOMPARE(gravados().size(), 1);
        QCOMPARE(gravados().first().pacotes[size_t(PacoteTerminal::Imagem)], u"123"_s);
    }

    // A client that invents MACs costs at most the cap: the ones seen longest ago go first.
    void limite()
    {
        registro().setLimite(3);
        for (int i = 0; i < 5; ++i)
            registro().registrar(porMac(u"02:00:00:00:00:0%1"_s.arg(i)), {}, 1000 + i);
        registro().registrar(porMac(u"02:00:00:00:00:02"_s), {}, 2000); // seen again: kept
        registro().registrar(porMac(u"02:00:00:00:00:09"_s), {}, 2001);
        QStringList macs;
        for (const auto &t : registro().terminais())
            macs << t.mac;
        QCOMPARE(macs, (QStringList{u"02:00:00:00:00:09"_s, u"02:00:00:00:00:02"_s, u"02:00:00:00:00:04"_s}));
        QVERIFY(registro().gravarEsperando());
        QCOMPARE(gravados().size(), 3);
    }

    void esquecer()
    {
        registro().registrar(porMac(u"00:11:22:33:44:55"_s, u"Caixa 1"_s), {}, 1);
        registro().registrar(IdentificacaoTerminal::de(u"Caixa 2"_s, u"Centro"_s, {}, {}, {}), {}, 2);
        registro().registrar(IdentificacaoTerminal::de(u"Caixa 2"_s, u"Bairro"_s, {}, {}, {}), {}, 3);
        QVERIFY(registro().gravarEsperando());
        QCOMPARE(registro().esquecer(u"00-11-22-33-44-55"_s), QStringList{u"Caixa 1"_s});
        QCOMPARE(registro().esquecer(u"caixa 2"_s).size(), 2);
        QVERIFY(registro().esquecer(u"ninguém"_s).isEmpty());
        QVERIFY(registro().gravarEsperando());
        QVERIFY(gravados().isEmpty());
        // Another process (a command line) sees the same through the database.
        registro().registrar(porMac(u"00:11:22:33:44:56"_s), {}, 4);
        QVERIFY(registro().gravarEsperando());
        registro().reiniciarParaTestes();
        QCOMPARE(registro().terminais().size(), 1);
    }

    // A database of today's schema gets the table on its first start.
    void atualizaBancoAntigo()
    {
        QVERIFY(registro().gravarEsperando());
        DbCore::instance().getDB().execute(u"DROP TABLE terminal"_s);
        DbCore::instance().getDB().execute(u"DELETE FROM tableparameter WHERE nome = 'terminal'"_s);
        m_amb->novaExecucao(false);
        iniciarTabelas();
        QCOMPARE(DbCore::instance().ffiDb().getVersionTable(u"terminal"_s), 1);
        registro().reiniciarParaTestes();
        registro().registrar(porMac(u"00:11:22:33:44:57"_s), {}, 5);
        QVERIFY(registro().gravarEsperando());
        QCOMPARE(gravados().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstRegistroTerminais)
#include "tst_registroTerminais.moc"
