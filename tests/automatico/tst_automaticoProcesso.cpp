/*
 * Runs the real program as separate processes, the way a shop would use it: commands set the data
 * folder, build the packages and turn the automatic update on, then the server is started and a
 * picture is dropped in. The test polls the server over HTTP until the image version changes,
 * opens the resulting package, stops the server and reads its log. The configuration and the
 * environment variables are set before the server starts.
 */
#include "AmbienteTeste.h"
#include "ClienteTeste.h"
#include "ProcessoLumivox.h"
#include "lerZip.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// `Lumivox servidor` with the automatic update on: a picture copied into the data folder
// reaches the terminals by itself.
class TstAutomaticoProcesso : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;

    // Opens a new connection for each question, so it can be polled while the server works. An
    // answer without valid JSON or without the field gives an empty string.
    static QString carimboImagens(quint16 porta)
    {
        ClienteTeste cliente(porta);
        cliente.enviar("GET /update/status HTTP/1.1\r\nHost: x\r\n\r\n");
        const RespostaTeste r = cliente.ler();
        return QJsonDocument::fromJson(r.corpo).object().value(u"versaoImagem"_s).toString();
    }

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }

    void imagemCopiadaChegaAosTerminais()
    {
        const QString pasta = m_ambiente->caminho(u"programa"_s);
        const QString dados = pasta + u"/dados"_s;
        copiarPasta(QStringLiteral(LUMIVOX_BIN_DIR "/Exemplo"), dados);
        ProcessoLumivox lumivox(pasta, m_ambiente->localAppData());
        // The order is needed: "atualizar" works on the folder that "pasta-dados" has just set. It
        // also leaves complete packages, so the server has a version to report from the start.
        for (const QStringList &comando :
             {QStringList{u"pasta-dados"_s, dados}, QStringList{u"atualizar"_s}}) {
            const auto r = lumivox.executar(comando);
            QVERIFY2(r.codigo == 0, qPrintable(ProcessoLumivox::resumo(r)));
        }
        const auto ligada =
            lumivox.executar({u"atualizacao-automatica"_s, u"sim"_s, u"--horario"_s, u"06:30"_s});
        QVERIFY2(ligada.codigo == 0, qPrintable(ProcessoLumivox::resumo(ligada)));
        QVERIFY(ligada.saida.contains("Atualização automática: sim\nHorário diário: 06:30\n"));

        // Port 0 lets the system choose a free one, so parallel tests do not collide; the real
        // number is read from what the server announces.
        lumivox.definir(u"LUMIVOX_PORTA_SERVIDOR"_s, u"0"_s);
        lumivox.definir(u"LUMIVOX_ESPERA_AUTOMATICA_MS"_s, u"500"_s);
        std::unique_ptr<QProcess> servidor(lumivox.iniciar({u"servidor"_s}));
        const quint16 porta = ProcessoLumivox::portaAnunciada(*servidor);
        QVERIFY2(porta > 0, servidor->readAllStandardError().constData());
        const QString antes = carimboImagens(porta);
        // An empty stamp would make the later comparison meaningless, so a real first version is
        // required.
        QVERIFY(!antes.isEmpty());

        // Written under another name and renamed in, as a shop's system would drop it.
        QImage nova(800, 600, QImage::Format_RGB32);
        nova.fill(QColor(10, 200, 30));
        // The format is named explicitly because Qt cannot derive it from the ".parcial" suffix.
        QVERIFY(nova.save(dados + u"/images/7899999000019.jpg.parcial"_s, "JPG"));
        QVERIFY(QDir().rename(dados + u"/images/7899999000019.jpg.parcial"_s,
                              dados + u"/images/7899999000019.jpg"_s));
        QTRY_VERIFY_WITH_TIMEOUT(carimboImagens(porta) != antes, 60000);

        // Stays empty when the package has no such entry, which the check after the loop reports.
        QByteArray copia;
        for (const EntradaZip &e : lerZip(pasta + u"/selecionados/pacote_produto_imagens.zip"_s)) {
            if (e.nome == u"images/7899999000019.jpg"_s)
                copia = e.conteudo;
        }
        QVERIFY(!copia.isEmpty());
        // The package holds the adjusted copy, not the original: 800x600 reduced to a height of
        // 400 gives a width of 800 * 400 / 600 = 533.
        QCOMPARE(QImage::fromData(copia).size(), QSize(533, 400));

        // Asks the server to end instead of killing it, because an orderly exit with code 0 is
        // part of what is tested.
        servidor->terminate();
        QVERIFY(servidor->waitForFinished(60000));
        const QByteArray erro = servidor->readAllStandardError();
        QVERIFY2(ProcessoLumivox::semRelatorioDeFalha(erro), erro.constData());
        QCOMPARE(servidor->exitCode(), 0);
        const QByteArray log = lerArquivo(pasta + u"/app.log"_s);
        QVERIFY(log.contains("Atualização automática: 1 arquivo alterado em images/"));
        QVERIFY(log.contains("Atualização automática concluída com sucesso"));
        // A new process is asked after the server has ended, so the answer can come only from what
        // was stored.
        const auto estado = lumivox.executar({u"atualizacao-automatica"_s});
        QVERIFY2(estado.saida.contains("Última atualização automática: hoje às "),
                 qPrintable(ProcessoLumivox::resumo(estado)));
    }
};

QTEST_GUILESS_MAIN(TstAutomaticoProcesso)
#include "tst_automaticoProcesso.moc"
