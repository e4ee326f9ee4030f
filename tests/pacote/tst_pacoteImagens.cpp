#include "AmbienteTeste.h"
#include "lerZip.h"

#include "base/tarefas.h"
#include "db/iniciarTabelas.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/download/StreamImagensDownload.h"
#include "pacote/pastaDados.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <memory>

class TstPacoteImagens : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_imagens;
    QString m_ajustadas;

    QList<EntradaZip> pacote(const QStringList &nomes, bool esperado = true)
    {
        StreamImagensDownload s(nomes);
        if (executarAteFim(s.prepararDados()) != esperado || s.exists() != esperado) {
            EntradaZip erro;
            erro.nome = QStringLiteral("<prepararDados inesperado>");
            return {erro};
        }
        const QString zip = m_amb->caminho(QStringLiteral("lido.zip"));
        QFile f(zip);
        f.open(QIODevice::WriteOnly);
        f.write(s.getStream()->readAll());
        f.close();
        return lerZip(zip);
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        QDir().mkpath(m_amb->caminho(QStringLiteral("dados")));
        selecionarPastaDados(m_amb->caminho(QStringLiteral("dados")));
        m_imagens = *getParametroPastaImage();
        m_ajustadas = getParametroPastaImagesAjustadasTemporary();
        escreverArquivo(m_imagens + QStringLiteral("/b.jpg"), "original b");
        escreverArquivo(m_imagens + QStringLiteral("/c.jpg"), "original c");
        escreverArquivo(m_ajustadas + QStringLiteral("/c.jpg"), "reduzida c");
        escreverArquivo(m_amb->caminho(QStringLiteral("segredo.txt")), "segredo");
    }

    void faltandoEExistente()
    {
        const auto entradas = pacote({"a.jpg", "b.jpg", "c.jpg"});
        QCOMPARE(entradas.size(), 2);
        QCOMPARE(entradas[0].nome, QStringLiteral("b.jpg"));
        QCOMPARE(entradas[0].conteudo, QByteArray("original b"));
        QCOMPARE(entradas[1].conteudo, QByteArray("reduzida c")); // the resized copy wins
        QCOMPARE(QDir(ConfiguracaoRetaguarda::getPathTmp()).entryList(QDir::Files | QDir::Hidden),
                 QStringList());

        StreamImagensDownload s({"b.jpg"});
        QCOMPARE(s.getControleVersao(), QStringLiteral("0"));
        QCOMPARE(s.getIdentificador(), QStringLiteral("ArquivoTemporario"));
        QVERIFY(!s.exists());
        QCOMPARE(s.getStream()->size(), 0);
    }

    void nomesQueSaemDasPastas()
    {
        const QString fora = QStringLiteral("../../segredo.txt");
        QCOMPARE(
            pacote({fora, m_amb->caminho(QStringLiteral("segredo.txt")), "..", "", "sub\\x"}, false).size(),
            0);
        QCOMPARE(pacote({fora, "b.jpg"}).size(), 1);
    }

    void nomeTemporario()
    {
        const QString a = StreamImagensDownload::nextTmpFile();
        const QString b = StreamImagensDownload::nextTmpFile();
        static const QRegularExpression forma(
            QStringLiteral("^\\./selecionados/tmp/temp\\d{8}_(0[1-9]|1[0-2])\\d{4}_(\\d+)\\.images\\.lvx$"));
        const auto ma = forma.match(a);
        const auto mb = forma.match(b);
        QVERIFY2(ma.hasMatch(), qPrintable(a));
        QVERIFY(mb.hasMatch());
        QCOMPARE(mb.captured(2).toInt(), ma.captured(2).toInt() + 1);
        QCOMPARE(a.left(a.lastIndexOf('_')), b.left(b.lastIndexOf('_')));
    }
};

QTEST_GUILESS_MAIN(TstPacoteImagens)
#include "tst_pacoteImagens.moc"
