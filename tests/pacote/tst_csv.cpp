/*
 * Checks the splitting and joining of separated text lines, the saving and loading of the image
 * list, the cutting of a list into lots and the measuring of a picture's aspect ratio. Set-up
 * makes one data folder that the tests share, so a test that plants, removes or unsets something
 * there has to put it back for those that run after it. Tests of the image list first arrange
 * files in the csv folder, then call the code and look at the resulting file or at the text of the
 * exception.
 */
#include "AmbienteTeste.h"
#include "ReferenciaGolden.h"

#include "db/iniciarTabelas.h"
#include "pacote/csv/CSVHelper.h"
#include "pacote/csv/CadastroImagemModel.h"
#include "pacote/midias/imagemUtils.h"
#include "pacote/pastaDados.h"
#include "pacote/separarLotes.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>

// Qt Test runs the private slots in the order they are declared, initTestCase first. A slot whose
// name ends in _data fills the table of rows for the slot named without that ending.
class TstCsv : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_dados;

    QString csv(const QString &nome) const { return m_dados + QStringLiteral("/csv/") + nome; }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        // csv() builds its paths from this value, so it has to be set before a test asks for one.
        m_dados = m_amb->criarPastaDados();
    }

    void linhas_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("separador");
        QTest::addColumn<QStringList>("campos");
        QTest::newRow("sem separador") << "abc"
                                       << ";" << QStringList{"abc"};
        QTest::newRow("vazio no meio") << "a;;b"
                                       << ";" << QStringList{"a", "", "b"};
        QTest::newRow("brancos") << " x ; y "
                                 << ";" << QStringList{"x", "y"};
        // An empty line still holds one field, an empty one, so the result is a list of one
        // element and not an empty list.
        QTest::newRow("linha vazia") << ""
                                     << ";" << QStringList{""};
        QTest::newRow("virgula") << "a, b"
                                 << "," << QStringList{"a", "b"};
    }
    void linhas()
    {
        QFETCH(QString, linha);
        QFETCH(QString, separador);
        QFETCH(QStringList, campos);
        QCOMPARE(csvParaLista(linha, separador), campos);
    }

    void listaParaCsv()
    {
        QCOMPARE(listaParaCSV(QStringList{}), QString());
        QCOMPARE(listaParaCSV(QStringList{"a", "b", ""}), QStringLiteral("a;b;"));
        // With the flag set, an absent value is dropped along with its separator. Without it, as
        // in the next check, the value keeps its place as an empty field and gives ";b".
        QCOMPARE(listaParaCSV(QList<std::optional<QString>>{std::nullopt, QStringLiteral("b")}, true,
                              QStringLiteral(",")),
                 QStringLiteral("b"));
        QCOMPARE(listaParaCSV(QList<std::optional<QString>>{std::nullopt, QStringLiteral("b")}),
                 QStringLiteral(";b"));
        // In a plain string list a null QString counts as absent and is dropped by the flag.
        QCOMPARE(listaParaCSV(QStringList{"a", QString(), "c"}, true), QStringLiteral("a;c"));
        QCOMPARE(getListElementOrNull({"a"}, 1), std::nullopt);
        QCOMPARE(getListElementOrNull({"a"}, 0), std::optional<QString>(QStringLiteral("a")));
    }

    // Writing creates the campaign files through the guard; reading accepts every line end.
    void gravarELer()
    {
        // Both files must be gone first, or their presence after the save would prove nothing.
        QFile::remove(csv(QStringLiteral("CampanhaArquivos.csv")));
        QFile::remove(csv(QStringLiteral("CampanhaAgendamento.csv")));
        // Three fields whatever is absent, in the order given (not sorted), names as UTF-8.
        salvarModeloCadastroImagemCSV({{"z.png", "1", std::nullopt},
                                       {"b c.jpg", "2", "3"},
                                       {QStringLiteral("promoção.bmp"), std::nullopt, "5"},
                                       {"a.png", std::nullopt, std::nullopt}});
        COMPARAR_COM_GOLDEN(csv(kListaImagensCsv), QStringLiteral("listaImagens/listaImagens.csv"));
        QVERIFY(QFile::exists(csv(QStringLiteral("CampanhaArquivos.csv"))));
        QCOMPARE(QFileInfo(csv(QStringLiteral("CampanhaAgendamento.csv"))).size(), 0);

        // Four lines ended by CRLF, a lone CR and LF give three records: the line with just a name
        // has no hash field and is left out.
        escreverArquivo(csv(kListaImagensCsv), "foto.jpg;abc\r\nf2.jpg;abc;\rsó nome\nx ; y;z \n");
        const auto lista = carregarModelImagensCSV();
        QCOMPARE(lista.size(), 3);
        // Two fields mean the reduced hash is absent. A closing separator, as on the second line,
        // makes it present but empty.
        QCOMPARE(lista[0].hashReduzido, std::nullopt);
        QCOMPARE(lista[1].hashReduzido, std::optional<QString>(QString()));
        QCOMPARE(lista[2].nomeImagem, QStringLiteral("x"));
        QCOMPARE(lista[2].hashImagem, std::optional<QString>(QStringLiteral("y")));

        // A field holding the separator is not escaped: it reads back as two fields. So the
        // image list leaves out a name it cannot hold rather than shift the hashes.
        QCOMPARE(csvParaLista(listaParaCSV(QStringList{"a;b", "1", "2"})).size(), 4);
        salvarModeloCadastroImagemCSV({{"a;b", "1", "2"}, {"c\nd", "1", "2"}, {"e", "3", "4"}});
        QCOMPARE(lerArquivo(csv(kListaImagensCsv)), QByteArray("e;3;4\n"));
    }

    void guardaArquivoAberto()
    {
        // A folder in place of the campaign file refuses opening like a file held by another
        // program (root ignores permission bits, so permissions cannot stand in for it).
        const QString campanha = csv(QStringLiteral("CampanhaArquivos.csv"));
        // The old content has to survive the refused save, which shows that the guard acts before
        // the list is opened for writing.
        escreverArquivo(csv(kListaImagensCsv), "antigo\n");
        // An earlier test leaves a plain file here, and mkpath cannot make a folder over a file.
        QFile::remove(campanha);
        QDir().mkpath(campanha);
        try {
            salvarModeloCadastroImagemCSV({{"a", "1", "2"}});
            QFAIL("the guard let the save through");
        } catch (const CSVException &e) {
            QCOMPARE(e.texto(),
                     QStringLiteral("Falha ao salvar, pois o arquivo 'CampanhaArquivos.csv' está aberto "
                                    "em outro programa. Feche o programa e tente novamente."));
        }
        // The folder must go, or later saves in this data folder would be refused too.
        QDir(campanha).removeRecursively();
        QCOMPARE(lerArquivo(csv(kListaImagensCsv)), QByteArray("antigo\n"));
    }

    void semPastaDeDados()
    {
        getParametroPastaUnificada().setParametro(std::nullopt);
        try {
            carregarModelImagensCSV();
            QFAIL("expected CSVException");
        } catch (const CSVException &e) {
            QCOMPARE(e.texto(),
                     QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
        }
        // The parameter is shared by the whole process, so the folder unset above is put back.
        getParametroPastaUnificada().setParametro(m_dados);
    }

    void lotes_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("tamanhos");
        // Zero items give one empty lot, not zero lots.
        QTest::newRow("0") << 0 << QList<int>{0};
        QTest::newRow("10") << 10 << QList<int>{10};
        QTest::newRow("25") << 25 << QList<int>{10, 10, 5};
        // The rows fit a lot size of n / 8 rounded, but at least 10: 100 / 8 = 12.5 gives 13, so
        // seven lots of 13 and one of 9. For 81, 10.125 gives 10, and the leftover item makes a
        // ninth lot.
        QTest::newRow("100") << 100 << QList<int>{13, 13, 13, 13, 13, 13, 13, 9};
        QTest::newRow("81") << 81 << QList<int>{10, 10, 10, 10, 10, 10, 10, 10, 1};
        QTest::newRow("84 half rounds up") << 84 << QList<int>{11, 11, 11, 11, 11, 11, 11, 7};
    }
    void lotes()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, tamanhos);
        QList<int> lista;
        for (int i = 0; i < n; ++i)
            lista << i;
        const auto lotes = separarLotes(lista);
        QList<int> obtidos;
        QList<int> juntos;
        for (const auto &lote : lotes) {
            obtidos << lote.size();
            juntos << lote;
        }
        QCOMPARE(obtidos, tamanhos);
        // Joined again, the lots must give the input back, so no item is lost, repeated or moved.
        QCOMPARE(juntos, lista);
    }

    void aspecto()
    {
        const QString png = m_amb->caminho(QStringLiteral("a.png"));
        QImage(800, 400, QImage::Format_RGB32).save(png);
        QCOMPARE(getAspectRatio(png), std::optional<double>(2.0));
        // A PNG under a wrong extension is still recognised from its content.
        QFile::copy(png, m_amb->caminho(QStringLiteral("b.jpg")));
        QCOMPARE(getAspectRatio(m_amb->caminho(QStringLiteral("b.jpg"))), std::optional<double>(2.0));
        // Content that is no picture gives no ratio, and a missing file answers the same way
        // instead of throwing.
        escreverArquivo(m_amb->caminho(QStringLiteral("v.mp4")), QByteArray(1000, 'x'));
        QCOMPARE(getAspectRatio(m_amb->caminho(QStringLiteral("v.mp4"))), std::nullopt);
        QCOMPARE(getAspectRatio(m_amb->caminho(QStringLiteral("nada.png"))), std::nullopt);
    }
};

// QImage works without a window system, so a QCoreApplication is enough. The moc include below is
// needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TstCsv)
#include "tst_csv.moc"
