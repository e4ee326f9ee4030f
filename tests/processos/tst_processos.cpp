#include "AmbienteTeste.h"
#include "ClienteTeste.h"
#include "ProcessoLumivox.h"
#include "TravaBanco.h"

#include "pacote/ZipEscritor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <sqlite3.h>

#include <memory>

// The command line as separate processes, and two Lumivox processes on the same files.
class TstProcessos : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;
    int m_pastas = 0;

    using Programa = ProgramaComExemplo;

    Programa novoPrograma()
    {
        Programa p = novoProgramaComExemplo(*m_ambiente, QStringLiteral("programa%1").arg(++m_pastas));
        if (p.selecao.codigo != 0)
            qWarning() << p.selecao.erro;
        return p;
    }

    static QStringList produtosDosVotos(const QString &banco)
    {
        sqlite3 *db = nullptr;
        QStringList lista;
        if (sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "SELECT codigoBarra FROM satisfacaoEvento ORDER BY id", -1, &st, nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW)
                lista << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(db);
        return lista;
    }

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    // Every step is its own process, as a shop's scheduler runs them; the chain runs several
    // times because a process that ends while its workers still run crashes only sometimes.
    void cadeiaDeComandos()
    {
        const Programa p = novoPrograma();
        const QString dados = p.dados();
        const QString saida = p.pasta + QStringLiteral("/exportado");
        QDir().mkpath(saida);
        {
            ZipEscritor mau(p.pasta + QStringLiteral("/mau.lvz"));
            mau.adicionarBytes(QStringLiteral("../fora.txt"), "x", QDateTime::currentDateTime(), 0644);
            mau.concluir();
        }
        for (int volta = 0; volta < 5; ++volta) {
            exigir(p.lumivox->executar({QStringLiteral("atualizar")}), 0, "atualizar");
            QImage nova(64 + volta, 48, QImage::Format_RGB32);
            nova.fill(QColor(volta * 40, 90, 160));
            QVERIFY(nova.save(dados + QStringLiteral("/images/7891000100103.jpg")));
            QFile::remove(dados + QStringLiteral("/images/7891000100196.jpg"));
            exigir(p.lumivox->executar({QStringLiteral("atualizar")}), 0, "atualizar após mudar imagens");
            exigir(p.lumivox->executar({QStringLiteral("exportar"), saida}), 0, "exportar");
            const auto recusado = p.lumivox->executar(
                {QStringLiteral("importar"), p.pasta + QStringLiteral("/mau.lvz"), QStringLiteral("--sim")});
            exigir(recusado, 1, "importar arquivo com ../");
            QVERIFY(!QFile::exists(p.pasta + QStringLiteral("/fora.txt")));
            exigir(p.lumivox->executar({QStringLiteral("importar"), saida + QStringLiteral("/export.lvz"),
                                        QStringLiteral("--sim")}),
                   0, "importar a exportação");
            // 2: the sample names a video that is not in its folder.
            exigir(p.lumivox->executar({QStringLiteral("campanhas")}), 2, "campanhas");
        }
    }

    // Each sub-command of "firmware" reaches its own step of the catalogue, one process each.
    void subcomandosDoFirmware()
    {
        const Programa p = novoPrograma();
        const QString arquivo = p.pasta + QStringLiteral("/KVN42_1.2.3.sig");
        escreverArquivo(arquivo, "firmware");
        const auto firmware = [&p](QStringList palavras) {
            palavras.prepend(QStringLiteral("firmware"));
            return p.lumivox->executar(palavras);
        };
        auto r = firmware({QStringLiteral("listar")});
        exigir(r, 0, "listar vazio");
        QCOMPARE(r.saida, QByteArray("Nenhuma atualização cadastrada.\n"));
        r = firmware({QStringLiteral("adicionar"), arquivo});
        exigir(r, 0, "adicionar");
        QCOMPARE(r.saida, QByteArray("Atualização cadastrada: 1.2.3\n"));
        exigir(firmware({QStringLiteral("selecionar"), QStringLiteral("1.2.3")}), 0, "selecionar");
        r = firmware({QStringLiteral("listar")});
        exigir(r, 0, "listar");
        QVERIFY2(r.saida.startsWith("* 1.2.3\tid ") && r.saida.endsWith("\t(ativa)\n"), r.saida.constData());
        r = firmware({QStringLiteral("remover"), QStringLiteral("9.9.9")});
        exigir(r, 1, "remover versão que não há");
        QCOMPARE(r.erro, QByteArray("Versão não cadastrada: 9.9.9\n"));
        r = firmware({QStringLiteral("selecionar"), QStringLiteral("nenhuma")});
        exigir(r, 0, "selecionar nenhuma");
        QCOMPARE(r.saida, QByteArray("Nenhuma atualização ativa.\n"));
        r = firmware({QStringLiteral("servidor-atualizacao"), QStringLiteral("atualiza.local")});
        exigir(r, 0, "servidor-atualizacao");
        QCOMPARE(r.saida, QByteArray("atualiza.local\n"));
        r = firmware({QStringLiteral("remover"), QStringLiteral("1.2.3")});
        exigir(r, 0, "remover");
        QCOMPARE(r.saida, QByteArray("Atualização removida: 1.2.3\n"));
        r = firmware({QStringLiteral("listar")});
        QCOMPARE(r.saida, QByteArray("Nenhuma atualização cadastrada.\n"));
    }

    // While another process holds the database's write lock, votes are answered at once and the
    // other terminals are served; every vote is stored once the lock is free, and a clean stop
    // (SIGTERM) ends with code 0. A command run beside the server keeps the server's log lines.
    void votosComBancoTravadoPorOutroProcesso()
    {
        Programa p = novoPrograma();
        exigir(p.lumivox->executar({QStringLiteral("atualizar")}), 0, "atualizar");
        p.lumivox->definir(QStringLiteral("LUMIVOX_PORTA_SERVIDOR"), QStringLiteral("0"));
        std::unique_ptr<QProcess> servidor(p.lumivox->iniciar({QStringLiteral("servidor")}));
        const quint16 porta = ProcessoLumivox::portaAnunciada(*servidor);
        QVERIFY2(porta > 0, servidor->readAllStandardError().constData());

        const QString banco = p.pasta + QStringLiteral("/database/dbLumivox.db");
        QStringList esperados;
        {
            TravaBanco outro(banco);
            outro.travar();
            ClienteTeste cliente(porta);
            QVERIFY(cliente.conectado());
            for (int i = 1; i <= 20; ++i) {
                cliente.enviar(QStringLiteral("GET /satisfacao/%1/%2 HTTP/1.1\r\nHost: x\r\n\r\n")
                                   .arg(i)
                                   .arg(1 + i % 5)
                                   .toLatin1());
                const RespostaTeste r = cliente.ler();
                QCOMPARE(r.status, 200);
                QCOMPARE(r.corpo, QByteArray("Voto Processado."));
                esperados << QString::number(i);
            }
            QElapsedTimer relogio;
            relogio.start();
            cliente.enviar("GET /update/status HTTP/1.1\r\nHost: x\r\n\r\n");
            QCOMPARE(cliente.ler().status, 200);
            // The fault this pins took the whole busy timeout (10 s).
            QVERIFY2(relogio.elapsed() < 1000, qPrintable(QString::number(relogio.elapsed())));
            QVERIFY(produtosDosVotos(banco).isEmpty());

            const auto campanhas = p.lumivox->executar({QStringLiteral("campanhas")});
            exigir(campanhas, 2, "campanhas ao lado do servidor");
        }
        QTRY_COMPARE_WITH_TIMEOUT(produtosDosVotos(banco), esperados, 20000);
        // One more while nothing is held, then a clean stop.
        {
            ClienteTeste cliente(porta);
            cliente.enviar("GET /satisfacao/21/5 HTTP/1.1\r\nHost: x\r\n\r\n");
            QCOMPARE(cliente.ler().status, 200);
        }
        servidor->terminate();
        QVERIFY(servidor->waitForFinished(30000));
        const QByteArray erro = servidor->readAllStandardError();
        QVERIFY2(ProcessoLumivox::semRelatorioDeFalha(erro), erro.constData());
        QCOMPARE(servidor->exitCode(), 0);
        QCOMPARE(produtosDosVotos(banco), esperados << QStringLiteral("21"));
        // The server's lines survived the command run in the same folder.
        const QByteArray log = lerArquivo(p.pasta + QStringLiteral("/app.log"));
        QVERIFY(log.contains("Registro de voto vindo do KVN42."));
        // Emptied by the server's start (alone then), not by the command beside it.
        QCOMPARE(log.count("Iniciando Lumivox."), 2);
    }

    // The headless server's standard output carries its start line, warnings and errors only:
    // under a shell redirect a flood of requests once grew that file without bound beside the
    // rotated app.log, which keeps every line.
    void servidorSoMostraAvisosEErros()
    {
        Programa p = novoPrograma();
        exigir(p.lumivox->executar({QStringLiteral("atualizar")}), 0, "atualizar");
        QVERIFY(QFile::remove(p.pasta + QStringLiteral("/selecionados/pacote_produto_dados.zip")));
        p.lumivox->definir(QStringLiteral("LUMIVOX_PORTA_SERVIDOR"), QStringLiteral("0"));
        std::unique_ptr<QProcess> servidor(p.lumivox->iniciar({QStringLiteral("servidor")}));
        QByteArray saida;
        const quint16 porta = ProcessoLumivox::portaAnunciada(*servidor, &saida);
        QVERIFY2(porta > 0, servidor->readAllStandardError().constData());
        {
            ClienteTeste cliente(porta);
            for (int i = 0; i < 20; ++i) {
                cliente.enviar("GET /update/status HTTP/1.1\r\nHost: x\r\n\r\n");
                QCOMPARE(cliente.ler().status, 200);
            }
            cliente.enviar("GET /update/dadosProdutos HTTP/1.1\r\nHost: x\r\n\r\n");
            QCOMPARE(cliente.ler().status, 500);
        }
        servidor->terminate();
        QVERIFY(servidor->waitForFinished(30000));
        QCOMPARE(servidor->exitCode(), 0);
        saida += servidor->readAllStandardOutput();
        QVERIFY2(saida.contains("Servidor em execução na porta "), saida.constData());
        QVERIFY2(saida.contains("|error|Arquivo para download não existe"), saida.constData());
        QVERIFY2(!saida.contains("|info|"), saida.constData());
        QVERIFY2(saida.endsWith("Servidor parado.\n"), saida.constData());
        // The full record stays in the log.
        const QByteArray log = lerArquivo(p.pasta + QStringLiteral("/app.log"));
        QVERIFY(log.count("/update/status") >= 20);
    }

    // An update run and an import on the same data at the same time: the later one refuses with
    // the coordinator's message, the other completes, and the data is whole.
    void atualizacaoEImportacaoAoMesmoTempo()
    {
        const Programa p = novoPrograma();
        // Enough pictures that the update is still running when the import starts.
        QImage img(1600, 1200, QImage::Format_RGB32);
        img.fill(QColor(30, 40, 200));
        const QString modelo = p.pasta + QStringLiteral("/modelo.jpg");
        QVERIFY(img.save(modelo, "JPG", 95));
        for (int i = 0; i < 150; ++i)
            QVERIFY(QFile::copy(
                modelo, p.dados() + QStringLiteral("/images/9%1.jpg").arg(i, 6, 10, QLatin1Char('0'))));
        const QString saida = p.pasta + QStringLiteral("/exportado");
        QDir().mkpath(saida);
        exigir(p.lumivox->executar({QStringLiteral("exportar"), saida}), 0, "exportar");
        const QString trava = m_ambiente->localAppData() + QStringLiteral("/Norvel/Lumivox/operacao.lock");
        QFile::remove(p.pasta + QStringLiteral("/selecionados/pacote_produto_imagens.zip"));

        std::unique_ptr<QProcess> atualizacao(p.lumivox->iniciar({QStringLiteral("atualizar")}));
        QTRY_VERIFY_WITH_TIMEOUT(lerArquivo(trava).contains("\natualizacao\n"), 60000);
        const auto importacao = p.lumivox->executar(
            {QStringLiteral("importar"), saida + QStringLiteral("/export.lvz"), QStringLiteral("--sim")});
        exigir(importacao, 1, "importar durante a atualização");
        QVERIFY2(importacao.erro.contains("Outro processo Lumivox (PID "), importacao.erro.constData());
        QVERIFY2(importacao.erro.contains("está atualizando os dados."), importacao.erro.constData());

        QVERIFY(atualizacao->waitForFinished(300000));
        const QByteArray erro = atualizacao->readAllStandardError();
        QVERIFY2(ProcessoLumivox::semRelatorioDeFalha(erro), erro.constData());
        QCOMPARE(atualizacao->exitCode(), 0);
        QVERIFY(QFile::exists(p.pasta + QStringLiteral("/selecionados/pacote_produto_imagens.zip")));
        QCOMPARE(QDir(p.dados() + QStringLiteral("/images")).entryList(QDir::Files).size(), 160);
        // Free again: the lock of a finished run does not refuse.
        exigir(p.lumivox->executar({QStringLiteral("importar"), saida + QStringLiteral("/export.lvz"),
                                    QStringLiteral("--sim")}),
               0, "importar depois");
    }
};

QTEST_GUILESS_MAIN(TstProcessos)
#include "tst_processos.moc"
