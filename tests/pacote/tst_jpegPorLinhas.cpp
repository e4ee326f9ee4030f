/*
 * Encodes made-up pictures as JPEG files in the test environment's folder and decodes each one
 * along two paths: QImageReader followed by resizeImage as the reference, and ajustarJpegPorLinhas
 * as the code under test. The results are compared as whole QImages, so no stored pictures are
 * needed. The cases vary size, colour layout and scan type, then resolution, colour profile and
 * cut-off files. m_amb supplies the paths, so initTestCase has to run before the tests.
 */
#include "AmbienteTeste.h"
#include "jpegTeste.h"

#include "pacote/midias/ImagemNaoPreparadaException.h"
#include "pacote/midias/redimensionarImagem.h"
#include "pacote/midias/redimensionarImagemJpeg.h"

#include <QColorSpace>
#include <QImageReader>
#include <QTest>

#include <memory>

// The line-by-line JPEG decoder must give, pixel for pixel, what decoding the whole picture
// with Qt's reader and resizing it gives: shops' copies must not change.
class TstJpegPorLinhas : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

    static QImage pelaLeituraDoQt(const QString &arquivo, QImageIOHandler::Transformations t)
    {
        QImageReader leitor(arquivo);
        // Orientation has to come from t alone, through resizeImage; one applied by the reader as
        // well would turn the reference twice.
        leitor.setAutoTransform(false);
        return resizeImage(leitor.read(), t);
    }

private slots:
    void initTestCase() { m_amb = std::make_unique<AmbienteTeste>(); }

    void igualAoLeitorDoQt_data()
    {
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<int>("cor");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        QTest::addColumn<bool>("progressivo");
        QTest::addColumn<int>("reinicio");
        QTest::newRow("4:2:0 reduz") << QSize(640, 480) << int(OpcoesJpeg::Ycc) << 2 << 2 << false << 0;
        QTest::newRow("4:4:4 tamanho impar")
            << QSize(333, 221) << int(OpcoesJpeg::Ycc) << 1 << 1 << false << 0;
        QTest::newRow("4:2:2 amplia") << QSize(250, 181) << int(OpcoesJpeg::Ycc) << 2 << 1 << false << 0;
        QTest::newRow("4:4:0") << QSize(410, 405) << int(OpcoesJpeg::Ycc) << 1 << 2 << false << 0;
        // A 4:2:0 picture is coded in squares of 16 by 16 pixels, so nine rows end inside the
        // first row of squares.
        QTest::newRow("fino amplia muito") << QSize(170, 9) << int(OpcoesJpeg::Ycc) << 2 << 2 << false << 0;
        QTest::newRow("cinza") << QSize(300, 500) << int(OpcoesJpeg::Cinza) << 1 << 1 << false << 0;
        QTest::newRow("progressivo") << QSize(420, 300) << int(OpcoesJpeg::Ycc) << 2 << 2 << true << 0;
        QTest::newRow("reinicio") << QSize(500, 380) << int(OpcoesJpeg::Ycc) << 2 << 2 << false << 1;
        QTest::newRow("cmyk") << QSize(260, 190) << int(OpcoesJpeg::Cmyk) << 1 << 1 << false << 0;
        QTest::newRow("ycck") << QSize(260, 190) << int(OpcoesJpeg::Ycck) << 2 << 2 << false << 0;
    }
    void igualAoLeitorDoQt()
    {
        QFETCH(QSize, tamanho);
        QFETCH(int, cor);
        QFETCH(int, h);
        QFETCH(int, v);
        QFETCH(bool, progressivo);
        QFETCH(int, reinicio);
        OpcoesJpeg o;
        o.cor = OpcoesJpeg::Cor(cor);
        o.h = h;
        o.v = v;
        o.progressivo = progressivo;
        o.reinicio = reinicio;
        // The row's tag names the file, so each row needs a tag of its own to keep its picture
        // apart.
        const QString arquivo = m_amb->caminho(QStringLiteral("j/%1.jpg").arg(QTest::currentDataTag()));
        escreverArquivo(arquivo, codificarJpeg(imagemFotografica(tamanho.width(), tamanho.height()), o));

        // The flags are mirror 1, flip 2 and quarter turn 4, so 0 to 7 covers each combination: 3
        // is a half turn, 7 is 270 degrees.
        for (int t = 0; t < 8; ++t) {
            const auto orientacao = QImageIOHandler::Transformations(t);
            const QImage esperado = pelaLeituraDoQt(arquivo, orientacao);
            // Two null images compare equal, so an unreadable reference must fail here and not
            // count as a match.
            QVERIFY(!esperado.isNull());
            const QImage nosso = ajustarJpegPorLinhas(arquivo, orientacao, 64 * 1024 * 1024);
            QVERIFY2(nosso == esperado, qPrintable(QStringLiteral("orientação %1").arg(t)));
        }
    }

    // The copy carries the picture's resolution and colour profile into the file written.
    void resolucaoEPerfilDeCor()
    {
        OpcoesJpeg o;
        o.icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        QVERIFY(o.icc.size() > 146);
        o.unidadeDensidade = 1;
        o.densidadeX = 300;
        o.densidadeY = 150;
        const QString arquivo = m_amb->caminho(QStringLiteral("perfil.jpg"));
        escreverArquivo(arquivo, codificarJpeg(imagemFotografica(500, 420), o));
        const QImage esperado = pelaLeituraDoQt(arquivo, QImageIOHandler::TransformationRotate90);
        const QImage nosso = ajustarJpegPorLinhas(arquivo, QImageIOHandler::TransformationRotate90, 1 << 26);
        QCOMPARE(nosso, esperado);
        // Two invalid colour spaces are equal too; this check rules out both paths having lost the
        // profile.
        QVERIFY(nosso.colorSpace().isValid());
        QCOMPARE(nosso.colorSpace(), esperado.colorSpace());
        QCOMPARE(nosso.dotsPerMeterX(), esperado.dotsPerMeterX());
        QCOMPARE(nosso.dotsPerMeterY(), esperado.dotsPerMeterY());
        // 300 dots per inch over 0.0254 m is 11811.02, kept as 11811. It stays the X value after
        // the quarter turn, so the densities do not swap along with the sides.
        QCOMPARE(nosso.dotsPerMeterX(), 11811);
    }

    // A truncated file decodes (grey where data is missing), as in Qt's reader; a file that
    // breaks off inside its header is no picture.
    void arquivoTruncado()
    {
        const QByteArray bytes = codificarJpeg(imagemFotografica(400, 300), OpcoesJpeg{});
        const QString metade = m_amb->caminho(QStringLiteral("metade.jpg"));
        escreverArquivo(metade, bytes.left(bytes.size() / 2));
        QCOMPARE(ajustarJpegPorLinhas(metade, {}, 1 << 26), pelaLeituraDoQt(metade, {}));

        const QString cabecalho = m_amb->caminho(QStringLiteral("cabecalho.jpg"));
        escreverArquivo(cabecalho, bytes.left(100));
        // A broken header has to raise the exception, not come back as a null image.
        QVERIFY_THROWS_EXCEPTION(ImagemNaoPreparadaException, ajustarJpegPorLinhas(cabecalho, {}, 1 << 26));
    }
};

// Q_OBJECT sits in a .cpp here, so the moc output must be included after the class.
QTEST_GUILESS_MAIN(TstJpegPorLinhas)
#include "tst_jpegPorLinhas.moc"
