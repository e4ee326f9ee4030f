#include "AmbienteTeste.h"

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

        QCOMPARE(rodar({"atualizar", "--excluir-nao-utilizados"}).codigo, 0);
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
};

QTEST_GUILESS_MAIN(TstComandosPacote)
#include "tst_comandosPacote.moc"
