// The satisfaction commands as a shop runs them: the reports of a day without a local midnight,
// the grouped reports in their three forms, and the alert fired by votes reaching the real
// server, with the operator's command receiving the JSON.
#include "AmbienteTeste.h"
#include "ClienteTeste.h"
#include "ProcessoLumivox.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

// Runs the real program as child processes and checks what a shop would see: exit codes, standard
// output, the log and the JSON handed to an alert command. Each test takes a fresh data folder
// from novoPrograma inside the shared environment, so votes of one test do not count in the other.
// The first test writes votes straight into the database and reads them back through the report
// command. The second sends them over HTTP to a running server, waits for the alert, stops the
// server and only then asks for a report.
class TstSatisfacaoProcesso : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;
    // Incremented before use, so the folders are programa1, programa2 and so on.
    int m_pastas = 0;

    using Programa = ProgramaComExemplo;

    // Passing TZ explicitly keeps the day limits independent of the time zone of the machine
    // running the tests.
    Programa novoPrograma()
    {
        // São Paulo, where 4 November 2018 had no midnight.
        Programa p = novoProgramaComExemplo(*m_ambiente, u"programa%1"_s.arg(++m_pastas),
                                            {{u"TZ"_s, u"America/Sao_Paulo"_s}});
        exigir(p.selecao, 0, "pasta-dados");
        return p;
    }

    // Each item of valores is a complete SQL tuple, joined by commas into a single INSERT, so
    // either all the votes go in or none. The text is not escaped and an empty list is a syntax
    // error: pass literals in the column order below.
    static void inserirVotos(const QString &banco, const QStringList &valores)
    {
        sqlite3 *db = nullptr;
        // Without SQLITE_OPEN_CREATE a wrong path fails here instead of creating an empty
        // database.
        QCOMPARE(sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QByteArray sql =
            "INSERT INTO satisfacaoEvento(dataEmitida, horaCheia, notaAvaliada, codigoBarra,"
            " terminalEmitida) VALUES " +
            valores.join(u',').toUtf8();
        char *erro = nullptr;
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &erro);
        // SQLite owns the message, so it is copied before being freed. The check comes last
        // because a failing QVERIFY2 returns at once and would leave the connection open.
        const QString texto = erro ? QString::fromUtf8(erro) : QString();
        sqlite3_free(erro);
        sqlite3_close_v2(db);
        QVERIFY2(rc == SQLITE_OK, qPrintable(texto));
    }

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    void relatoriosPelaLinhaDeComando()
    {
        Programa p = novoPrograma();
        // Only the first vote falls on the 3rd, which makes it the previous period; the other
        // three make up the day asked for. The vote with a NULL barcode still counts and forms a
        // product group of its own.
        inserirVotos(p.banco(), {u"('2018-11-03 23:30:00', 23, 1, '7891000100103', 'caixa1')"_s,
                                 u"('2018-11-04 01:00:00', 1, 5, '7891000100103', 'caixa1')"_s,
                                 u"('2018-11-04 10:00:00', 10, 1, '7891000100110', 'caixa2')"_s,
                                 u"('2018-11-04 11:00:00', 11, 2, NULL, 'caixa2')"_s});
        const QStringList dia{u"--de"_s, u"04/11/2018"_s, u"--ate"_s, u"04/11/2018"_s};
        auto r = p.lumivox->executar(QStringList{u"relatorio"_s} + dia);
        exigir(r, 0, "relatorio de um dia sem meia-noite");
        QVERIFY2(r.saida.contains("Total de votos: 3\n"), r.saida.constData());

        r = p.lumivox->executar(QStringList{u"relatorio"_s, u"--por"_s, u"produto"_s, u"--json"_s} + dia);
        exigir(r, 0, "relatorio --por produto --json");
        const QJsonObject o = QJsonDocument::fromJson(r.saida).object();
        QVERIFY2(!o.isEmpty(), r.saida.constData());
        QCOMPARE(o.value(u"periodoAnterior"_s).toObject().value(u"de"_s).toString(), u"2018-11-03"_s);
        const QJsonArray grupos = o.value(u"grupos"_s).toArray();
        QCOMPARE(grupos.size(), 3);
        // Below the default minimum of 10 votes nothing is ranked: most votes first.
        QCOMPARE(grupos.at(0).toObject().value(u"chave"_s).toString(), u"7891000100103"_s);
        // Names come from the data folder's product file.
        QCOMPARE(grupos.at(0).toObject().value(u"nome"_s).toString(), u"Molho de Tomate Tradicional 340g"_s);
        // The previous day holds one vote with score 1 for this product, hence -100.
        QCOMPARE(grupos.at(0).toObject().value(u"anterior"_s).toObject().value(u"indice"_s).toDouble(),
                 -100.0);

        // A minimum of 1 lets terminals with one or two votes be ranked, worst index first.
        r = p.lumivox->executar(
            QStringList{u"relatorio"_s, u"--por"_s, u"terminal"_s, u"--csv"_s, u"--minimo-votos"_s, u"1"_s} +
            dia);
        exigir(r, 0, "relatorio --por terminal --csv");
        const QStringList linhas = QString::fromUtf8(r.saida).split(u'\n', Qt::SkipEmptyParts);
        // A header and one line per terminal.
        QCOMPARE(linhas.size(), 3);
        // caixa2 has two votes: none of 5, 4 or 3, one of 2 and one of 1, average (2 + 1) / 2 =
        // 1,5. Decimals use a comma, so fields are split by semicolons.
        QVERIFY2(linhas.at(1).startsWith(u"1;caixa2;2;0;0;0;1;1;1,5;-100,0;"_s), qPrintable(linhas.at(1)));
        // caixa1 goes from one vote at -100 the day before to one at 100, a change of 200.
        QVERIFY2(linhas.at(2).startsWith(u"2;caixa1;1;1;0;0;0;0;5,0;100,0;1;-100,0;200,0"_s),
                 qPrintable(linhas.at(2)));

        // The votes were inserted without any origin row, so no shop is known for them.
        r = p.lumivox->executar(QStringList{u"relatorio"_s, u"--por"_s, u"loja"_s} + dia);
        exigir(r, 0, "relatorio --por loja");
        QVERIFY2(r.saida.contains("loja desconhecida"), r.saida.constData());

        exigir(p.lumivox->executar({u"relatorio"_s, u"--json"_s}), 1, "--json sem --por");
        exigir(p.lumivox->executar({u"relatorio"_s, u"--por"_s, u"cor"_s}), 1, "--por desconhecido");
        exigir(p.lumivox->executar({u"minimo-votos-satisfacao"_s, u"-1"_s}), 1, "mínimo negativo");
    }

    void alertaDoServidorChamaOComando()
    {
        Programa p = novoPrograma();
        exigir(p.lumivox->executar({u"atualizar"_s}), 0, "atualizar");
        const QString recebido = p.pasta + u"/alerta.json"_s;
        const QString script = p.pasta + u"/receber alerta.sh"_s;
        // Two runs (the terminal's alert and the overall one) may write at once: each renames its own.
        escreverArquivo(script, "#!/bin/sh\ncat > \"$1.$$\" && mv \"$1.$$\" \"$1\"\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        // The script's name has a space, so both paths go in single quotes to stay one word each.
        // The second becomes $1, the file to write; the JSON arrives on standard input.
        const auto ajustes =
            p.lumivox->executar({u"alerta-satisfacao"_s, u"--votos"_s, u"3"_s, u"--indice"_s, u"10"_s,
                                 u"--comando"_s, u"'"_s + script + u"' '"_s + recebido + u"'"_s});
        exigir(ajustes, 0, "alerta-satisfacao");
        QVERIFY2(ajustes.saida.contains("Mínimo de votos na janela: 3\n"), ajustes.saida.constData());

        // Port 0 lets the system pick a free one, which is then read from the server's
        // announcement.
        p.lumivox->definir(u"LUMIVOX_PORTA_SERVIDOR"_s, u"0"_s);
        std::unique_ptr<QProcess> servidor(p.lumivox->iniciar({u"servidor"_s}));
        const quint16 porta = ProcessoLumivox::portaAnunciada(*servidor);
        QVERIFY2(porta > 0, servidor->readAllStandardError().constData());
        {
            ClienteTeste cliente(porta);
            QVERIFY(cliente.conectado());
            // The third vote reaches the minimum of 3, and an index of -100 is below the limit of
            // 10.
            for (int i = 0; i < 3; ++i) {
                cliente.enviar("GET /satisfacao/7891000100103/1 HTTP/1.1\r\nHost: x\r\nterminal: caixa 3\r\n"
                               "nomeloja: Loja Sul\r\nmac: 00:11:22:33:44:55\r\n\r\n");
                QCOMPARE(cliente.ler().status, 200);
            }
        }
        // The script renames its file into place after cat has ended, so once the name exists the
        // JSON is complete.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recebido), 30000);
        // The terminal's alert or the overall one (both fire); the terminal's names it.
        const QJsonObject o = QJsonDocument::fromJson(lerArquivo(recebido)).object();
        QCOMPARE(o.value(u"tipo"_s).toString(), u"alertaSatisfacao"_s);
        // One terminal sent all the votes, so both alerts carry the same count and index,
        // whichever file was renamed last.
        QCOMPARE(o.value(u"votos"_s).toInt(), 3);
        QCOMPARE(o.value(u"indice"_s).toDouble(), -100.0);

        servidor->terminate();
        QVERIFY(servidor->waitForFinished(30000));
        // Read after the process has ended, so that reports written during shutdown are included.
        const QByteArray erro = servidor->readAllStandardError();
        QVERIFY2(ProcessoLumivox::semRelatorioDeFalha(erro), erro.constData());
        QCOMPARE(servidor->exitCode(), 0);
        const QByteArray log = lerArquivo(p.pasta + u"/app.log"_s);
        QVERIFY(log.contains("Alerta de satisfação: Satisfação em queda para o terminal caixa 3"));

        // Each vote carries the shop and MAC its terminal sent, beside the vote's own row.
        const auto loja = p.lumivox->executar({u"relatorio"_s, u"--por"_s, u"loja"_s, u"--json"_s});
        exigir(loja, 0, "relatorio --por loja");
        const QJsonArray lojas = QJsonDocument::fromJson(loja.saida).object().value(u"grupos"_s).toArray();
        QCOMPARE(lojas.size(), 1);
        QCOMPARE(lojas.at(0).toObject().value(u"chave"_s).toString(), u"Loja Sul"_s);
        QCOMPARE(lojas.at(0).toObject().value(u"votos"_s).toInt(), 3);
    }
};

// No display is needed: the windowless application object serves the event loop and the child
// processes.
QTEST_GUILESS_MAIN(TstSatisfacaoProcesso)
#include "tst_satisfacaoProcesso.moc"
