#include "AmbienteTeste.h"
#include "lerZip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {
struct Resultado
{
    int codigo = -1;
    QString saida;
    QString erro;
};

Resultado rodar(const QStringList &argumentos)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(AmbienteTeste::executavel(), argumentos);
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

class TstComandosPacote : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase() { m_amb = std::make_unique<AmbienteTeste>(); }

    void atualizarSemPasta()
    {
        const auto r = rodar({"atualizar"});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.erro.contains(QStringLiteral("Selecione uma pasta")), qPrintable(r.erro));
    }

    void atualizarExportarImportar()
    {
        const QString dados = m_amb->caminho(QStringLiteral("dados"));
        QDir().mkpath(dados);
        QCOMPARE(rodar({"pasta-dados", dados}).codigo, 0);
        escreverArquivo(dados + QStringLiteral("/csv/CampanhaArquivos.csv"), "c1;v.mp4\n");
        escreverArquivo(dados + QStringLiteral("/csv/CampanhaAgendamento.csv"), "c1;;;;\n");
        escreverArquivo(dados + QStringLiteral("/propaganda/v.mp4"), "video");
        escreverArquivo(dados + QStringLiteral("/propaganda/sobra.mp4"), "sobra");
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(dados + QStringLiteral("/images/a.png")));

        auto r = rodar({"atualizar"});
        QCOMPARE(r.codigo, 0);
        QVERIFY(r.saida.contains(QStringLiteral("(7/7) Processando produtos...")));
        QVERIFY(r.erro.contains(QStringLiteral("'sobra.mp4'")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/sobra.mp4")));
        QVERIFY(QFile::exists(m_amb->caminho(QStringLiteral("selecionados/pacote_produto_imagens.zip"))));

        r = rodar({"atualizar", "--excluir-nao-utilizados"});
        QCOMPARE(r.codigo, 0);
        QVERIFY2(r.saida.contains(QStringLiteral("excluído(s): sobra.mp4")), qPrintable(r.saida));
        QVERIFY(!QFile::exists(dados + QStringLiteral("/propaganda/sobra.mp4")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/v.mp4")));

        const QString destino = m_amb->caminho(QStringLiteral("exp"));
        QDir().mkpath(destino);
        QCOMPARE(rodar({"exportar", destino}).codigo, 0);
        QVERIFY(QFile::exists(destino + QStringLiteral("/export.lvz")));

        // Standard input is not a terminal: the import needs --sim.
        escreverArquivo(dados + QStringLiteral("/csv/extra.csv"), "x");
        r = rodar({"importar", destino + QStringLiteral("/export.lvz")});
        QCOMPARE(r.codigo, 1);
        QVERIFY(QFile::exists(dados + QStringLiteral("/csv/extra.csv")));
        r = rodar({"importar", destino + QStringLiteral("/export.lvz"), "--sim"});
        QCOMPARE(r.codigo, 0);
        QVERIFY(!QFile::exists(dados + QStringLiteral("/csv/extra.csv")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/infosPacote.txt")));
    }

    // The clean-up runs only on campaign files read completely and cleanly: a damaged or
    // missing file deletes nothing and says why.
    void limpezaRecusadaComCampanhasIlegiveis_data()
    {
        QTest::addColumn<QByteArray>("arquivos");
        QTest::addColumn<QByteArray>("agendamento");
        QTest::newRow("lixo binário") << QByteArray("\xff\xfe\x00\x9c lixo\n", 8) << QByteArray("c1;;;;\n");
        QTest::newRow("lixo em texto") << QByteArray("asdf qwer\nzxcv\n") << QByteArray("c1;;;;\n");
        QTest::newRow("agendamento ausente") << QByteArray("c1;v.mp4\n") << QByteArray();
        QTest::newRow("campanha sem agendamento")
            << QByteArray("c1;v.mp4\nc2;w.mp4\n") << QByteArray("c1;;;;\n");
    }
    void limpezaRecusadaComCampanhasIlegiveis()
    {
        QFETCH(QByteArray, arquivos);
        QFETCH(QByteArray, agendamento);
        const QString dados = m_amb->caminho(QStringLiteral("dadosLimpeza"));
        QDir(dados).removeRecursively();
        QDir().mkpath(dados);
        QCOMPARE(rodar({"pasta-dados", dados}).codigo, 0);
        escreverArquivo(dados + QStringLiteral("/csv/CampanhaArquivos.csv"), arquivos);
        if (agendamento.isEmpty())
            QFile::remove(dados + QStringLiteral("/csv/CampanhaAgendamento.csv"));
        else
            escreverArquivo(dados + QStringLiteral("/csv/CampanhaAgendamento.csv"), agendamento);
        escreverArquivo(dados + QStringLiteral("/propaganda/v.mp4"), "video");
        escreverArquivo(dados + QStringLiteral("/propaganda/w.mp4"), "video");

        const auto r = rodar({"atualizar", "--excluir-nao-utilizados"});
        QVERIFY(r.codigo != 0);
        QVERIFY2(r.erro.contains(
                     QStringLiteral("As campanhas não puderam ser lidas; nenhum arquivo foi excluído.")),
                 qPrintable(r.erro));
        QVERIFY(!r.saida.contains(QStringLiteral("excluído(s):")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/v.mp4")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/w.mp4")));
    }

    // Pictures that cannot be prepared never fail the run nor ship an older copy: each is named
    // on standard error, left out of the image list and the packages, exit code 2; the other
    // pictures and the packages are done. A later run warns again instead of taking it as done.
    void imagensQueFicamDeFora()
    {
        const QString dados = m_amb->caminho(QStringLiteral("dadosRuins"));
        QDir().mkpath(dados);
        QCOMPARE(rodar({"pasta-dados", dados}).codigo, 0);
        const QString imagens = dados + QStringLiteral("/images");
        const QString ajustadas =
            m_amb->localAppData() + QStringLiteral("/Norvel/Lumivox/images_ajustadas/images");
        QDir(ajustadas).removeRecursively();
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(imagens + QStringLiteral("/boa.png")));
        QVERIFY(img.save(imagens + QStringLiteral("/foto.jpg")));
        auto r = rodar({"atualizar"});
        QCOMPARE(r.codigo, 0);
        QVERIFY(r.saida.contains(QStringLiteral("Dados atualizados com sucesso.")));
        QVERIFY(QFile::exists(ajustadas + QStringLiteral("/foto.jpg")));

        // The product photo is replaced by a file that does not decode; and new odd pictures come.
        escreverArquivo(imagens + QStringLiteral("/foto.jpg"), "não é mais uma foto");
        QVERIFY(img.scaled(200, 1).save(imagens + QStringLiteral("/fina.jpg")));
        QVERIFY(img.scaled(4000, 2).save(imagens + QStringLiteral("/fina.png")));
        QVERIFY(img.save(imagens + QStringLiteral("/nome;com;ponto.jpg")));
        QVERIFY(img.save(imagens + QStringLiteral("/duas\nlinhas.png")));
        for (int vez = 0; vez < 2; ++vez) {
            r = rodar({"atualizar"});
            QCOMPARE(r.codigo, 2);
            QVERIFY2(r.erro.contains(
                         QStringLiteral("Aviso: 5 imagem(ns) não preparada(s), fora da lista de imagens "
                                        "e dos pacotes:")),
                     qPrintable(r.erro));
            for (const QString &linha : {QStringLiteral("\nduas\\nlinhas.png: o nome tem"),
                                         QStringLiteral("\nfina.jpg: proporção extrema"),
                                         QStringLiteral("\nfina.png: proporção extrema"),
                                         QStringLiteral("\nfoto.jpg: não foi possível ler a imagem"),
                                         QStringLiteral("\nnome;com;ponto.jpg: o nome tem")})
                QVERIFY2(r.erro.contains(linha), qPrintable(linha + QStringLiteral(" em ") + r.erro));
            QVERIFY(r.saida.contains(QStringLiteral("Dados atualizados com avisos.")));
            QVERIFY(!r.saida.contains(QStringLiteral("com sucesso")));

            QCOMPARE(QDir(ajustadas).entryList(QDir::Files), QStringList{"boa.png"});
            const QByteArray md5 =
                QCryptographicHash::hash(lerArquivo(ajustadas + QStringLiteral("/boa.png")),
                                         QCryptographicHash::Md5)
                    .toHex();
            const QByteArray md5Original =
                QCryptographicHash::hash(lerArquivo(imagens + QStringLiteral("/boa.png")),
                                         QCryptographicHash::Md5)
                    .toHex();
            QCOMPARE(lerArquivo(dados + QStringLiteral("/csv/listaImagens.csv")),
                     "boa.png;" + md5Original + ";" + md5 + "\n");
            QStringList entradas;
            for (const EntradaZip &e :
                 lerZip(m_amb->caminho(QStringLiteral("selecionados/pacote_produto_imagens.zip"))))
                entradas << e.nome;
            QCOMPARE(entradas, QStringList{"images/boa.png"});
        }
    }
};

QTEST_GUILESS_MAIN(TstComandosPacote)
#include "tst_comandosPacote.moc"
