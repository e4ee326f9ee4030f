#include "AmbienteTeste.h"

#include "db/iniciarTabelas.h"
#include "pacote/FalhaProcessarImagemException.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CadastroImagemModel.h"
#include "pacote/gerenciarAlteracoes.h"
#include "pacote/gifEscritor.h"
#include "pacote/pastaDados.h"
#include "pacote/redimensionarImagem.h"
#include "utils/tarefas.h"
#include "utils/progresso/PercentBarController.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <memory>

namespace {

// Each pixel names its own position, so a wrong sample shows at once.
QImage imagemPosicional(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | (uint(x) << 12) | uint(y));
    return img;
}

// The reference: orient the whole picture the way Qt does (mirror/flip, then rotate 90
// clockwise), then sample.
QImage referencia(const QImage &bruta, QImageIOHandler::Transformations t)
{
    QImage o = bruta.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                              t.testFlag(QImageIOHandler::TransformationFlip));
    if (t.testFlag(QImageIOHandler::TransformationRotate90))
        o = o.transformed(QTransform().rotate(90));
    const int w = static_cast<int>(static_cast<double>(o.width()) / o.height() * 400);
    QImage r(w, 400, o.format());
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < w; ++x)
            r.setPixel(x, y,
                       o.pixel(static_cast<int>(x * (static_cast<double>(o.width()) / w)),
                               static_cast<int>(y * (static_cast<double>(o.height()) / 400))));
    return r;
}

QByteArray jpegComOrientacao(const QImage &img, quint16 orientacao)
{
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 95);
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01", 18);
    tiff += char(orientacao >> 8);
    tiff += char(orientacao & 0xFF);
    tiff += QByteArray(6, '\0');
    const QByteArray carga = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char((carga.size() + 2) >> 8);
    app1 += char((carga.size() + 2) & 0xFF);
    return jpeg.left(2) + app1 + carga + jpeg.mid(2);
}

QByteArray chunkPng(const QByteArray &tipo, const QByteArray &dados)
{
    QByteArray c(4, '\0');
    qToBigEndian<quint32>(dados.size(), c.data());
    const QByteArray corpo = tipo + dados;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(0, reinterpret_cast<const Bytef *>(corpo.constData()), corpo.size()),
                          crc.data());
    return c + corpo + crc;
}

} // namespace

class TstImagens : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_dados;
    QString m_imagens;
    QString m_ajustadas;
    PercentBarController m_ctrl;

    QStringList preparar()
    {
        auto lista = executarAteFim(prepareAdjust(m_imagens, m_ajustadas, &m_ctrl));
        QStringList nomes;
        for (const QString &a : lista)
            nomes << getFileNameFromPath(a);
        nomes.sort();
        return nomes;
    }
    void ajustarEListar(const QStringList &arquivos)
    {
        executarAteFim(adjustImagesInBatches(m_ajustadas, arquivos, &m_ctrl));
        QVERIFY(executarAteFim(atualizarListaImagens()));
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        m_dados = m_amb->criarPastaDados();
        m_imagens = *getParametroPastaImage();
        m_ajustadas = getParametroPastaImagesAjustadasTemporary();
    }

    void amostragem_data()
    {
        QTest::addColumn<QSize>("origem");
        QTest::addColumn<QSize>("alvo");
        QTest::newRow("reduz") << QSize(800, 600) << QSize(533, 400);
        QTest::newRow("amplia") << QSize(300, 200) << QSize(600, 400);
        QTest::newRow("mesmo tamanho") << QSize(500, 400) << QSize(500, 400);
    }
    void amostragem()
    {
        QFETCH(QSize, origem);
        QFETCH(QSize, alvo);
        const QImage src = imagemPosicional(origem.width(), origem.height());
        const QImage r = resizeImage(src);
        QCOMPARE(r.size(), alvo);
        QCOMPARE(r, referencia(src, QImageIOHandler::TransformationNone));
        // Hand-checked positions for 800x600: x * 1.50093..., y * 1.5.
        if (origem == QSize(800, 600)) {
            QCOMPARE(r.pixel(1, 1), src.pixel(1, 1));
            QCOMPARE(r.pixel(532, 399), src.pixel(798, 598));
            QCOMPARE(r.pixel(2, 3), src.pixel(3, 4));
        }
    }

    void orientacaoNaAmostragem()
    {
        const QImage src = imagemPosicional(640, 360);
        for (int t = 0; t < 8; ++t) {
            const auto tr = QImageIOHandler::Transformations(t);
            QCOMPARE(resizeImage(src, tr), referencia(src, tr));
        }
        QCOMPARE(resizeImage(src, QImageIOHandler::TransformationRotate90).size(), QSize(225, 400));
    }

    // The whole path with a real EXIF orientation 6: the copy equals orienting first, and
    // ".JPG" skips the quality-50 pass that ".jpg" takes.
    void exifEPassagemQualidade50()
    {
        QImage cena(480, 320, QImage::Format_RGB32);
        cena.fill(Qt::white);
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 160; ++x)
                cena.setPixel(x, y, qRgb(200, x, y % 256));
        const QByteArray bytes = jpegComOrientacao(cena, 6);
        const QString pasta = m_amb->caminho(QStringLiteral("exif"));
        escreverArquivo(pasta + QStringLiteral("/FOTO.JPG"), bytes);
        escreverArquivo(pasta + QStringLiteral("/foto.jpg"), bytes);

        QImageReader orientado(pasta + QStringLiteral("/FOTO.JPG"));
        orientado.setAutoTransform(true);
        const QImage ref = referencia(orientado.read(), QImageIOHandler::TransformationNone);
        QCOMPARE(ref.size(), QSize(266, 400));

        const QString saida = m_amb->caminho(QStringLiteral("exifSaida"));
        AjustadorImagens aj(saida);
        aj.ajustar(pasta + QStringLiteral("/FOTO.JPG"));
        aj.ajustar(pasta + QStringLiteral("/foto.jpg"));
        gravarImagemPorExtensao(ref, m_amb->caminho(QStringLiteral("ref/sem50.jpg")));
        gravarImagemPorExtensao(compressJpgImage(ref), m_amb->caminho(QStringLiteral("ref/com50.jpg")));
        QCOMPARE(lerArquivo(saida + QStringLiteral("/FOTO.JPG")),
                 lerArquivo(m_amb->caminho(QStringLiteral("ref/sem50.jpg"))));
        QCOMPARE(lerArquivo(saida + QStringLiteral("/foto.jpg")),
                 lerArquivo(m_amb->caminho(QStringLiteral("ref/com50.jpg"))));
        QVERIFY(lerArquivo(saida + QStringLiteral("/foto.jpg")) !=
                lerArquivo(saida + QStringLiteral("/FOTO.JPG")));
    }

    void formatoPorExtensao()
    {
        const QImage img = imagemPosicional(20, 10);
        QVERIFY(gravarImagemPorExtensao(img, m_amb->caminho(QStringLiteral("fmt/a.bmp"))));
        QCOMPARE(QImageReader(m_amb->caminho(QStringLiteral("fmt/a.bmp"))).format(), QByteArray("bmp"));
        QVERIFY(gravarImagemPorExtensao(img, m_amb->caminho(QStringLiteral("fmt/a.jpeg"))));
        QCOMPARE(QImageReader(m_amb->caminho(QStringLiteral("fmt/a.jpeg"))).format(), QByteArray("jpeg"));
        QVERIFY(!gravarImagemPorExtensao(img, m_amb->caminho(QStringLiteral("fmt/a.xyz"))));
        QVERIFY(!QFile::exists(m_amb->caminho(QStringLiteral("fmt/a.xyz"))));
    }

    // One worker decodes pictures of mixed sizes and formats into one reused block: each copy
    // must come from its own picture, never from the previous one's pixels.
    void tamanhosMisturadosNoMesmoTrabalhador()
    {
        const QString pasta = m_amb->caminho(QStringLiteral("misturadas"));
        QDir().mkpath(pasta);
        QImage cinza = imagemPosicional(500, 300).convertToFormat(QImage::Format_Grayscale8);
        const QList<std::pair<QString, QImage>> fontes{
            {QStringLiteral("grande.png"), imagemPosicional(900, 700)},
            {QStringLiteral("pequena.png"), imagemPosicional(120, 90)},
            {QStringLiteral("cinza.png"), cinza},
            {QStringLiteral("grande2.png"), imagemPosicional(700, 900)},
        };
        AjustadorImagens ajustador(pasta + QStringLiteral("/saida"));
        for (const auto &[nome, img] : fontes) {
            QVERIFY(img.save(pasta + QLatin1Char('/') + nome));
            ajustador.ajustar(pasta + QLatin1Char('/') + nome);
        }
        for (const auto &[nome, img] : fontes) {
            const QImage saida(pasta + QStringLiteral("/saida/") + nome);
            QCOMPARE(saida.convertToFormat(QImage::Format_RGB32),
                     resizeImage(QImage(pasta + QLatin1Char('/') + nome)).convertToFormat(QImage::Format_RGB32));
        }
    }

    // Every frame of an animated GIF is resized and written again as an animated GIF with its
    // delays and repeat count; a large noisy frame fills the LZW table several times over.
    // Qt's own GIF decoder reads both our source and our result.
    void gifAnimadoTodosOsQuadros()
    {
        const auto quadro = [](int w, int h, quint32 semente, int cores) {
            QImage img(w, h, QImage::Format_ARGB32);
            quint32 x = semente;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    x = x * 1664525u + 1013904223u;
                    const int c = int((x >> 16) % quint32(cores));
                    img.setPixel(i, j, c == 0 ? 0u : qRgb(c * 7 % 256, c * 13 % 256, c * 29 % 256));
                }
            return img;
        };
        const QList<QImage> fonte{quadro(300, 250, 1, 200), quadro(300, 250, 2, 3), quadro(300, 250, 3, 255)};
        const QList<int> atrasos{100, 250, 40};
        const QString origem = m_amb->caminho(QStringLiteral("gif/anim.gif"));
        QDir().mkpath(QFileInfo(origem).path());
        {
            QFile f(origem);
            QVERIFY(f.open(QIODevice::WriteOnly));
            EscritorGif escritor(&f, QSize(300, 250), -1);
            for (int i = 0; i < fonte.size(); ++i)
                QVERIFY(escritor.adicionar(fonte[i], atrasos[i]));
            QVERIFY(escritor.terminar());
        }
        const auto lerQuadros = [](const QString &caminho, int *repeticoes) {
            QImageReader leitor(caminho);
            QList<std::pair<QImage, int>> quadros;
            QImage img;
            while (leitor.read(&img)) {
                img.convertTo(QImage::Format_ARGB32);
                // Transparent is transparent whatever colour the decoder leaves under it.
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if (qAlpha(img.pixel(x, y)) == 0)
                            img.setPixel(x, y, 0);
                quadros.append({img, leitor.nextImageDelay()});
            }
            *repeticoes = leitor.loopCount();
            return quadros;
        };
        int repeticoes = 0;
        const auto lidos = lerQuadros(origem, &repeticoes);
        QCOMPARE(lidos.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lidos[i].first, fonte[i]);

        const QString saida = m_amb->caminho(QStringLiteral("gif/ajustadas"));
        AjustadorImagens(saida).ajustar(origem);
        const auto ajustados = lerQuadros(saida + QStringLiteral("/anim.gif"), &repeticoes);
        QCOMPARE(repeticoes, -1);
        QCOMPARE(ajustados.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage &q = ajustados[i].first;
            QCOMPARE(q.size(), QSize(480, 400));
            QCOMPARE(ajustados[i].second, atrasos[i]);
            for (const QPoint p : {QPoint(0, 0), QPoint(479, 399), QPoint(77, 311), QPoint(301, 5)})
                QCOMPARE(q.pixel(p), fonte[i].pixel(int(p.x() * (300.0 / 480)), int(p.y() * (250.0 / 400))));
        }
    }

    // A picture whose header announces more pixels than the limit is skipped with no copy.
    void bombaDeDescompressao()
    {
        QByteArray ihdr(13, '\0');
        qToBigEndian<quint32>(30000, ihdr.data());
        qToBigEndian<quint32>(30000, ihdr.data() + 4);
        ihdr[8] = 8;
        ihdr[9] = 6;
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunkPng("IHDR", ihdr) +
                               chunkPng("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                               chunkPng("IEND", {});
        const QString arquivo = m_amb->caminho(QStringLiteral("bomba/b.png"));
        escreverArquivo(arquivo, png);
        AjustadorImagens aj(m_amb->caminho(QStringLiteral("bombaSaida")));
        aj.ajustar(arquivo);
        aj.ajustar(m_amb->caminho(QStringLiteral("nao/existe.png")));
        QVERIFY(!QFile::exists(m_amb->caminho(QStringLiteral("bombaSaida/b.png"))));
    }

    void deteccaoDeMudancas()
    {
        for (const char *nome : {"a.png", "b.png", "c.jpg"})
            QVERIFY(imagemPosicional(60, 50).save(m_imagens + QLatin1Char('/') + QLatin1String(nome)));
        QDir(m_ajustadas).removeRecursively();

        // First run: the folder is created and every plain file is listed, marker included.
        m_ctrl.initialSettingsBarraDeProgresso(7, QStringLiteral("Atualizando"));
        const auto primeira = executarAteFim(prepareAdjust(m_imagens, m_ajustadas, &m_ctrl));
        QCOMPARE(primeira.size(), 4);
        QCOMPARE(m_ctrl.getTotalArquivos(), 4);
        ajustarEListar(primeira);
        QCOMPARE(m_ctrl.getContadorArquivos(), 4);
        QCOMPARE(m_ctrl.getTempoEstimado(), std::optional<int>(0));
        QCOMPARE(QImageReader(m_ajustadas + QStringLiteral("/a.png")).size(), QSize(480, 400));
        QCOMPARE(carregarModelImagensCSV().size(), 3);

        QCOMPARE(preparar(), QStringList());
        QCOMPARE(m_ctrl.getTotalArquivos(), 0);

        QFile::remove(m_ajustadas + QStringLiteral("/b.png"));
        QCOMPARE(preparar(), QStringList{"b.png"});
        ajustarEListar({m_imagens + QStringLiteral("/b.png")});

        // Replaced under the same name while its copy is still the recorded one.
        QVERIFY(imagemPosicional(90, 50).save(m_imagens + QStringLiteral("/a.png")));
        // ".jpeg" is a picture like ".jpg"; ".gif" is not hashed.
        QVERIFY(imagemPosicional(30, 30).save(m_imagens + QStringLiteral("/d.jpeg"), "JPEG"));
        QCOMPARE(preparar(), (QStringList{"a.png", "d.jpeg"}));

        // A removed source takes its copy with it.
        QFile::remove(m_imagens + QStringLiteral("/c.jpg"));
        preparar();
        QVERIFY(!QFile::exists(m_ajustadas + QStringLiteral("/c.jpg")));
        QVERIFY(QFile::exists(m_ajustadas + QStringLiteral("/b.png")));
    }

    void pastaDeImagensAusente()
    {
        try {
            executarAteFim(gerarMD5DasImagens(m_amb->caminho(QStringLiteral("nada")), m_ajustadas));
            QFAIL("expected failure");
        } catch (const FalhaProcessarImagemException &e) {
            QCOMPARE(e.texto(), QStringLiteral("Falha ao processar imagens, pasta de imagens não existe"));
        }
        // Zero pictures: one empty batch, no total, no estimate.
        PercentBarController c;
        executarAteFim(adjustImagesInBatches(m_ajustadas, {}, &c));
        QCOMPARE(c.getContadorArquivos(), 0);
    }
};

QTEST_GUILESS_MAIN(TstImagens)
#include "tst_imagens.moc"
