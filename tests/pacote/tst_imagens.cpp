/*
 * Checks how pictures are turned, resized to 400 pixels of height and written again, and how
 * changed pictures are found between runs. Helpers build sources whose right result can be
 * computed apart from the code under test: pictures whose pixels hold their own coordinates, and
 * JPEG, PNG and WebP bytes with a hand-made EXIF orientation. Most format tests write such a
 * source, pass it to an AjustadorImagens and compare the copy with a slower reference, by pixel or
 * by whole file. The change tests share the data folder, the folder of adjusted copies and one
 * progress controller, and their steps build on one another, so their order matters.
 */
#include "AmbienteTeste.h"
#include "jpegTeste.h"

#include "base/tarefas.h"
#include "db/iniciarTabelas.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CadastroImagemModel.h"
#include "pacote/midias/EscritorGif.h"
#include "pacote/midias/FalhaProcessarImagemException.h"
#include "pacote/midias/gerenciarAlteracoes.h"
#include "pacote/midias/imagemUtils.h"
#include "pacote/midias/redimensionarImagem.h"
#include "pacote/pastaDados.h"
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
    // The column goes into bits 12 to 23 and the row into bits 0 to 11, so a pixel is unique as
    // long as both sides stay within 4096. Pixel (3, 4) is 0xFF003004.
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
    // Mirroring must come before the turn: the two steps do not commute, and the other order would
    // give a different picture for the combined orientations.
    QImage o = bruta.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                              t.testFlag(QImageIOHandler::TransformationFlip));
    // The y axis points down in Qt, so a positive angle turns clockwise. A 640x360 picture becomes
    // 360x640 here, which the width below must already see.
    if (t.testFlag(QImageIOHandler::TransformationRotate90))
        o = o.transformed(QTransform().rotate(90));
    // The height is fixed at 400 and the width is cut, not rounded: 800x600 gives 533.33 and so
    // 533.
    const int w = static_cast<int>(static_cast<double>(o.width()) / o.height() * 400);
    QImage r(w, 400, o.format());
    // Nearest-pixel sampling with the position cut to an integer. The tests compare exact pixels,
    // so a change in the order of these floating-point steps could move a sample by one.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < w; ++x)
            r.setPixel(x, y,
                       o.pixel(static_cast<int>(x * (static_cast<double>(o.width()) / w)),
                               static_cast<int>(y * (static_cast<double>(o.height()) / 400))));
    return r;
}

// A TIFF header with one directory holding the orientation tag (and a tag before it).
QByteArray tiffComOrientacao(quint16 orientacao, bool intel)
{
    // Header of 8 bytes, entry count of 2, two entries of 12 and the offset of the next directory,
    // 38 bytes in all. The zero fill leaves that last offset at 0, which ends the chain of
    // directories.
    QByteArray t(8 + 2 + 2 * 12 + 4, '\0');
    char *d = t.data();
    // Both writers follow the byte order chosen by the caller, so one layout serves for the two
    // kinds of TIFF header.
    const auto u16 = [&](int pos, quint16 v) {
        intel ? qToLittleEndian(v, d + pos) : qToBigEndian(v, d + pos);
    };
    const auto u32 = [&](int pos, quint32 v) {
        intel ? qToLittleEndian(v, d + pos) : qToBigEndian(v, d + pos);
    };
    // "II" announces little-endian numbers and "MM" big-endian ones; the number 42 and the offset
    // 8 of the first directory follow.
    t[0] = t[1] = intel ? 'I' : 'M';
    u16(2, 42);
    u32(4, 8);
    u16(8, 2);
    u16(10, 0x010F); // Make, ASCII, 4 bytes in place
    u16(12, 2);
    u32(14, 4);
    // The second entry starts at 10 + 12 = 22: tag, type 3 (a 16-bit number), count 1, then the
    // value in place at 30. A reader that does not step over the first entry misses it.
    u16(22, 0x0112);
    u16(24, 3);
    u32(26, 1);
    u16(30, orientacao);
    return t;
}

QByteArray jpegComOrientacao(const QImage &img, quint16 orientacao)
{
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 95);
    // The length is given because the prefix holds NUL bytes, at which a plain C string would end.
    const QByteArray carga = QByteArray("Exif\0\0", 6) + tiffComOrientacao(orientacao, false);
    QByteArray app1("\xFF\xE1", 2);
    // The segment length is big-endian and counts its own two bytes but not the marker: 6 + 38 + 2
    // = 46, written as 00 2E.
    app1 += char((carga.size() + 2) >> 8);
    app1 += char((carga.size() + 2) & 0xFF);
    // The APP1 segment goes right after the two bytes that start a JPEG, ahead of the segments Qt
    // wrote.
    return jpeg.left(2) + app1 + carga + jpeg.mid(2);
}

QByteArray chunkPng(const QByteArray &tipo, const QByteArray &dados)
{
    QByteArray c(4, '\0');
    // The length counts the data alone, while the checksum below covers type and data. A 13-byte
    // header chunk stores 13 and has its checksum taken over 17 bytes.
    qToBigEndian<quint32>(dados.size(), c.data());
    const QByteArray corpo = tipo + dados;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(0, reinterpret_cast<const Bytef *>(corpo.constData()), corpo.size()),
                          crc.data());
    return c + corpo + crc;
}

// Encodes in memory, so the callers can cut the bytes and insert chunks before anything reaches
// the disk.
QByteArray codificar(const QImage &img, const char *formato)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato);
    return bytes;
}

// PNG with an "eXIf" chunk right after the header chunk.
QByteArray pngComOrientacao(const QImage &img, quint16 orientacao)
{
    const QByteArray png = codificar(img, "PNG");
    // Signature 8, then the header chunk: length 4, type 4, data 13, checksum 4. The cut falls at
    // byte 33, and the EXIF chunk placed there holds the TIFF block without the "Exif" prefix that
    // JPEG uses.
    const qsizetype depoisDoIhdr = 8 + 4 + 4 + 13 + 4;
    return png.left(depoisDoIhdr) + chunkPng("eXIf", tiffComOrientacao(orientacao, false)) +
           png.mid(depoisDoIhdr);
}

// WebP in the extended form: a "VP8X" chunk that announces EXIF, the image, then "EXIF".
QByteArray webpComOrientacao(const QImage &img, quint16 orientacao)
{
    const QByteArray simples = codificar(img, "WEBP");
    // Payload size 10, then the flag byte with the EXIF bit and three reserved bytes. The six
    // bytes of the canvas size complete the ten.
    QByteArray vp8x("VP8X\x0a\0\0\0\x08\0\0\0", 12);
    QByteArray tela(6, '\0');
    // Width and height are stored less one, in 24 bits each. This write covers four bytes and so
    // spills into the first byte of the height, which is why the height has to be written after
    // it. For 600x400 the bytes are 57 02 00 8F 01 00.
    qToLittleEndian<quint32>(img.width() - 1, tela.data());
    qToLittleEndian<quint16>(quint16(img.height() - 1), tela.data() + 3);
    tela[5] = char((img.height() - 1) >> 16);
    QByteArray exif = QByteArray("Exif\0\0", 6) + tiffComOrientacao(orientacao, true);
    QByteArray cabecalhoExif("EXIF", 4);
    cabecalhoExif += QByteArray(4, '\0');
    // The size is taken before the padding: RIFF chunks start at even offsets, but the filler byte
    // is not counted in the chunk's own size.
    qToLittleEndian<quint32>(exif.size(), cabecalhoExif.data() + 4);
    if (exif.size() % 2)
        exif += '\0';
    // The first 12 bytes of the simple file are its RIFF header and "WEBP", which are rebuilt here
    // around the extended form.
    const QByteArray corpo = QByteArray("WEBP") + vp8x + tela + simples.mid(12) + cabecalhoExif + exif;
    QByteArray riff("RIFF\0\0\0\0", 8);
    // The RIFF size counts what follows these eight bytes, the word "WEBP" included.
    qToLittleEndian<quint32>(corpo.size(), riff.data() + 4);
    return riff + corpo;
}

} // namespace

class TstImagens : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_dados;
    QString m_imagens;
    QString m_ajustadas;
    // One controller serves several steps, so its counters carry over from one to the next until a
    // preparation sets them again.
    PercentBarController m_ctrl;

    // Returns the names of the pictures that need a new copy, sorted so that the comparisons do
    // not depend on the order of the listing. The call also deletes copies whose source is gone.
    QStringList preparar()
    {
        auto lista = executarAteFim(prepareAdjust(m_imagens, m_ajustadas, &m_ctrl));
        QStringList nomes;
        for (const QString &a : lista)
            nomes << getFileNameFromPath(a);
        nomes.sort();
        return nomes;
    }
    // The copies are made first and the image list is updated after them. A later preparar() finds
    // nothing to do only once both steps have run.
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
        // 300 / 200 * 400 = 600: a picture lower than 400 pixels is enlarged, not left as it is.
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
            // Positions are cut, not rounded: (1, 1) falls on 1.5009 and 1.5 and must read pixel
            // (1, 1), where rounding would read (2, 2). The last pixel falls on 798.499 and 598.5.
            QCOMPARE(r.pixel(1, 1), src.pixel(1, 1));
            QCOMPARE(r.pixel(532, 399), src.pixel(798, 598));
            QCOMPARE(r.pixel(2, 3), src.pixel(3, 4));
        }
    }

    void orientacaoNaAmostragem()
    {
        const QImage src = imagemPosicional(640, 360);
        // The values 0 to 7 are all the combinations of the mirror, flip and rotate-90 bits, so
        // the eight EXIF orientations are covered.
        for (int t = 0; t < 8; ++t) {
            const auto tr = QImageIOHandler::Transformations(t);
            QCOMPARE(resizeImage(src, tr), referencia(src, tr));
        }
        // The size follows the turned picture: 360 / 640 * 400 = 225. Without the turn it would be
        // 711 wide.
        QCOMPARE(resizeImage(src, QImageIOHandler::TransformationRotate90).size(), QSize(225, 400));
    }

    // The whole path with a real EXIF orientation 6: the copy equals orienting first, and
    // ".JPG" skips the quality-50 pass that ".jpg" takes.
    void exifEPassagemQualidade50()
    {
        QImage cena(480, 320, QImage::Format_RGB32);
        // White with a coloured left third, so a wrong turn or mirror puts the colours on another
        // side.
        cena.fill(Qt::white);
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 160; ++x)
                cena.setPixel(x, y, qRgb(200, x, y % 256));
        const QByteArray bytes = jpegComOrientacao(cena, 6);
        const QString pasta = m_amb->caminho(QStringLiteral("exif"));
        // The same bytes go under both names, so a difference between the copies can come from the
        // extension alone. The names differ just in case, which calls for a file system that tells
        // case apart.
        escreverArquivo(pasta + QStringLiteral("/FOTO.JPG"), bytes);
        escreverArquivo(pasta + QStringLiteral("/foto.jpg"), bytes);

        QImageReader orientado(pasta + QStringLiteral("/FOTO.JPG"));
        // Here Qt applies the orientation itself, so the reference needs no further turn: 320x480
        // gives 320 / 480 * 400 = 266.67, cut to 266.
        orientado.setAutoTransform(true);
        const QImage ref = referencia(orientado.read(), QImageIOHandler::TransformationNone);
        QCOMPARE(ref.size(), QSize(266, 400));

        const QString saida = m_amb->caminho(QStringLiteral("exifSaida"));
        AjustadorImagens aj(saida);
        aj.ajustar(pasta + QStringLiteral("/FOTO.JPG"));
        aj.ajustar(pasta + QStringLiteral("/foto.jpg"));
        // The references go through the same writer as the copies, so equal pixels give equal
        // files and whole files can be compared.
        gravarImagemPorExtensao(ref, m_amb->caminho(QStringLiteral("ref/sem50.jpg")));
        gravarImagemPorExtensao(compressJpgImage(ref), m_amb->caminho(QStringLiteral("ref/com50.jpg")));
        QCOMPARE(lerArquivo(saida + QStringLiteral("/FOTO.JPG")),
                 lerArquivo(m_amb->caminho(QStringLiteral("ref/sem50.jpg"))));
        QCOMPARE(lerArquivo(saida + QStringLiteral("/foto.jpg")),
                 lerArquivo(m_amb->caminho(QStringLiteral("ref/com50.jpg"))));
        // Without this check the test would also pass if the quality-50 pass changed nothing.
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
        // An unknown extension is refused, and no file is left under that name.
        QVERIFY(!gravarImagemPorExtensao(img, m_amb->caminho(QStringLiteral("fmt/a.xyz"))));
        QVERIFY(!QFile::exists(m_amb->caminho(QStringLiteral("fmt/a.xyz"))));
    }

    // One worker decodes pictures of mixed sizes and formats into one reused block: each copy
    // must come from its own picture, never from the previous one's pixels.
    void tamanhosMisturadosNoMesmoTrabalhador()
    {
        const QString pasta = m_amb->caminho(QStringLiteral("misturadas"));
        QDir().mkpath(pasta);
        // One byte per pixel instead of four, so the rows have another length in the reused block.
        QImage cinza = imagemPosicional(500, 300).convertToFormat(QImage::Format_Grayscale8);
        // The order matters: a small picture after a large one, then another pixel format, then a
        // large one with its sides swapped. Leftover pixels or an old row length would show in the
        // next copy.
        const QList<std::pair<QString, QImage>> fontes{
            {QStringLiteral("grande.png"), imagemPosicional(900, 700)},
            {QStringLiteral("pequena.png"), imagemPosicional(120, 90)},
            {QStringLiteral("cinza.png"), cinza},
            {QStringLiteral("grande2.png"), imagemPosicional(700, 900)},
        };
        // One object for all four pictures; a new one for each would not exercise the reuse.
        AjustadorImagens ajustador(pasta + QStringLiteral("/saida"));
        for (const auto &[nome, img] : fontes) {
            QVERIFY(img.save(pasta + QLatin1Char('/') + nome));
            ajustador.ajustar(pasta + QLatin1Char('/') + nome);
        }
        for (const auto &[nome, img] : fontes) {
            const QImage saida(pasta + QStringLiteral("/saida/") + nome);
            // The expected picture is read from disk and resized on its own. Both sides are
            // brought to one format, since a PNG may load in another than the one it was built in.
            QCOMPARE(
                saida.convertToFormat(QImage::Format_RGB32),
                resizeImage(QImage(pasta + QLatin1Char('/') + nome)).convertToFormat(QImage::Format_RGB32));
        }
    }

    // Every frame of an animated GIF is resized and written again as an animated GIF with its
    // delays and repeat count; a large noisy frame fills the LZW table several times over.
    // Qt's own GIF decoder reads both our source and our result.
    void gifAnimadoTodosOsQuadros()
    {
        // Repeatable noise from a seed. Colour 0 is transparent, and since 7 is odd, c * 7 % 256
        // differs for each c below 256, so no two colours fall together. With at most 255 colours
        // a frame fits a GIF palette, and exact comparison is possible.
        const auto quadro = [](int w, int h, quint32 semente, int cores) {
            QImage img(w, h, QImage::Format_ARGB32);
            quint32 x = semente;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    x = x * 1664525u + 1013904223u;
                    // The high half is used because the low bits of such a generator repeat after
                    // short periods.
                    const int c = int((x >> 16) % quint32(cores));
                    img.setPixel(i, j, c == 0 ? 0u : qRgb(c * 7 % 256, c * 13 % 256, c * 29 % 256));
                }
            return img;
        };
        const QList<QImage> fonte{quadro(300, 250, 1, 200), quadro(300, 250, 2, 3), quadro(300, 250, 3, 255)};
        // Milliseconds, all multiples of 10, because GIF stores delays in hundredths of a second
        // and other values could not come back unchanged.
        const QList<int> atrasos{100, 250, 40};
        const QString origem = m_amb->caminho(QStringLiteral("gif/anim.gif"));
        QDir().mkpath(QFileInfo(origem).path());
        {
            // The inner block closes the file, and so flushes it, before the reader opens it
            // below.
            QFile f(origem);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A repeat count of -1 means without end, the same value QImageReader::loopCount()
            // gives back.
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
        // The source is checked first, so a failure further down points at the resizing and not at
        // the writer of the source.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lidos[i].first, fonte[i]);

        const QString saida = m_amb->caminho(QStringLiteral("gif/ajustadas"));
        AjustadorImagens(saida).ajustar(origem);
        const auto ajustados = lerQuadros(saida + QStringLiteral("/anim.gif"), &repeticoes);
        QCOMPARE(repeticoes, -1);
        QCOMPARE(ajustados.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage &q = ajustados[i].first;
            // 300 / 250 * 400 = 480. Both axes then scale by 0.625, so the corner (479, 399) must
            // show source pixel (299, 249) and (77, 311) pixel (48, 194).
            QCOMPARE(q.size(), QSize(480, 400));
            QCOMPARE(ajustados[i].second, atrasos[i]);
            for (const QPoint p : {QPoint(0, 0), QPoint(479, 399), QPoint(77, 311), QPoint(301, 5)})
                QCOMPARE(q.pixel(p), fonte[i].pixel(int(p.x() * (300.0 / 480)), int(p.y() * (250.0 / 400))));
        }
    }

    // With the decoded-size limit lowered to 1 MB, a 1200x900 JPEG stands for a 108-megapixel
    // phone photo: it is decoded line by line and its copy is the very file the whole-picture
    // decode gave, EXIF orientation and quality-50 pass included.
    void jpegAcimaDoLimiteDecodificadoPorLinhas()
    {
        // At four bytes a pixel this takes 4,320,000 bytes decoded, well over the limit of 1 MB
        // passed below.
        const QImage cena = imagemPosicional(1200, 900);
        const QString arquivo = m_amb->caminho(QStringLiteral("grandes/grande.jpg"));
        escreverArquivo(arquivo, jpegComOrientacao(cena, 6));
        QImageReader leitor(arquivo);
        // Keeps the stored 1200x900, so the turn is applied once, by resizeImage(). With the
        // automatic turn on, it would be applied twice.
        leitor.setAutoTransform(false);
        const QImage bruta = leitor.read();
        QCOMPARE(bruta.size(), QSize(1200, 900));
        const QString ref = m_amb->caminho(QStringLiteral("grandes/ref.jpg"));
        gravarImagemPorExtensao(compressJpgImage(resizeImage(bruta, QImageIOHandler::TransformationRotate90)),
                                ref);

        const QString saida = m_amb->caminho(QStringLiteral("grandesSaida"));
        // No value means no reason to refuse: the picture was prepared.
        QCOMPARE(AjustadorImagens(saida, 1).ajustar(arquivo), std::nullopt);
        QCOMPARE(lerArquivo(saida + QStringLiteral("/grande.jpg")), lerArquivo(ref));
    }

    // A picture that cannot be prepared answers why and loses the copy an earlier run left, so
    // no package ships an older picture under its name; a file that is no picture is skipped
    // silently. Decoded-size limit lowered to 1 MB.
    void imagensQueNaoPodemSerPreparadas_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("motivo"); // empty: no reason expected

        // A PNG header: width and height in four bytes each, 8 bits a channel, colour type 6
        // (RGBA), the rest zero. Decoded, 30000x30000 would take 3.6 GB, though the file has only
        // a few bytes, so the refusal has to come from the announced size.
        QByteArray ihdr(13, '\0');
        qToBigEndian<quint32>(30000, ihdr.data());
        qToBigEndian<quint32>(30000, ihdr.data() + 4);
        ihdr[8] = 8;
        ihdr[9] = 6;
        const QByteArray bomba = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunkPng("IHDR", ihdr) +
                                 chunkPng("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                                 chunkPng("IEND", {});
        // A progressive JPEG spreads each line over several scans, so it cannot be decoded line by
        // line in little memory and the limit applies to it.
        OpcoesJpeg progressivo;
        progressivo.progressivo = true;

        QTest::newRow("danificada") << "danificada.jpg" << QByteArray("isto não é uma imagem")
                                    << "não foi possível ler a imagem";
        // The marker file is no picture, so an empty reason is expected here, unlike for the
        // damaged .jpg above.
        QTest::newRow("marcador") << ".version.txt" << QByteArray("v01.02.00") << QString();
        // 200 / 1 * 400 = 80000 pixels of width, over the maximum of 65500 named in the message.
        QTest::newRow("JPEG 200x1") << "fina.jpg" << codificar(imagemPosicional(200, 1), "JPEG")
                                    << "proporção extrema: a cópia de 400 pixels de altura teria 80000 "
                                       "pixels de largura (máximo 65500)";
        QTest::newRow("PNG 4000x2") << "fina.png" << codificar(imagemPosicional(4000, 2), "PNG")
                                    << "teria 800000 pixels de largura";
        // The picture itself is good; its name is the problem, because the image list uses ";"
        // between fields and a line break between records.
        QTest::newRow("nome com ;") << "nome;com;ponto.jpg" << codificar(imagemPosicional(60, 50), "JPEG")
                                    << "o nome tem \";\"";
        QTest::newRow("nome com quebra de linha")
            << "duas\nlinhas.png" << codificar(imagemPosicional(60, 50), "PNG") << "o nome tem";
        // Same size as the JPEG that is accepted line by line in the test before; as a PNG it is
        // refused.
        QTest::newRow("PNG acima do limite") << "grande.png" << codificar(imagemPosicional(1200, 900), "PNG")
                                             << "imagem grande demais para processar (1200x900)";
        QTest::newRow("bomba") << "bomba.png" << bomba << "imagem grande demais para processar (30000x30000)";
        QTest::newRow("JPEG progressivo acima do limite")
            << "progressiva.jpg" << codificarJpeg(imagemFotografica(1200, 900), progressivo)
            << "imagem grande demais para processar (1200x900, JPEG progressivo)";
    }
    void imagensQueNaoPodemSerPreparadas()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, motivo);
        const QString origem = m_amb->caminho(QStringLiteral("ruins/") + nome);
        const QString saida = m_amb->caminho(QStringLiteral("ruinsSaida"));
        const QString copia = saida + QLatin1Char('/') + nome;
        escreverArquivo(origem, conteudo);
        // Planted under the name the new copy would take, to see whether it is removed.
        escreverArquivo(copia, "cópia de uma execução anterior");

        const std::optional<QString> obtido = AjustadorImagens(saida, 1).ajustar(origem);
        if (motivo.isEmpty()) {
            QCOMPARE(obtido, std::nullopt);
            // A file that is no picture leaves whatever lies under its name in the output folder
            // alone.
            QVERIFY(QFile::exists(copia));
        } else {
            QVERIFY(obtido);
            QVERIFY2(obtido->contains(motivo), qPrintable(*obtido));
            // The old copy must go together with the refusal, not just be left without an update.
            QVERIFY(!QFile::exists(copia));
        }
    }

    // PNG and WebP keep the EXIF orientation in chunks of their own, which Qt's readers ignore:
    // a 600x400 picture turned by orientation 6 becomes 266x400.
    void orientacaoExifDePngEWebp()
    {
        const QImage src = imagemPosicional(600, 400);
        const QString pasta = m_amb->caminho(QStringLiteral("exifOutros"));
        escreverArquivo(pasta + QStringLiteral("/foto.png"), pngComOrientacao(src, 6));
        escreverArquivo(pasta + QStringLiteral("/foto.webp"), webpComOrientacao(src, 6));
        const QString saida = pasta + QStringLiteral("/saida");
        AjustadorImagens ajustador(saida);
        QCOMPARE(ajustador.ajustar(pasta + QStringLiteral("/foto.png")), std::nullopt);
        QCOMPARE(ajustador.ajustar(pasta + QStringLiteral("/foto.webp")), std::nullopt);

        const QImage png(saida + QStringLiteral("/foto.png"));
        QCOMPARE(png.size(), QSize(266, 400));
        // PNG loses nothing, so the copy can be compared pixel by pixel with the turned source.
        QCOMPARE(png.convertToFormat(QImage::Format_RGB32),
                 referencia(src, QImageIOHandler::TransformationRotate90));

        // WebP is lossy here, so the reference has to start from the decoded file and not from the
        // original pixels. The size still being 600x400 shows that Qt did not turn it.
        const QImage webpBruta(pasta + QStringLiteral("/foto.webp"));
        QCOMPARE(webpBruta.size(), QSize(600, 400));
        gravarImagemPorExtensao(referencia(webpBruta.convertToFormat(QImage::Format_RGB32),
                                           QImageIOHandler::TransformationRotate90),
                                pasta + QStringLiteral("/ref.webp"));
        QCOMPARE(QImageReader(saida + QStringLiteral("/foto.webp")).size(), QSize(266, 400));
        // Reference and copy come from the same pixels and the same encoder, so the files must be
        // identical.
        QCOMPARE(lerArquivo(saida + QStringLiteral("/foto.webp")),
                 lerArquivo(pasta + QStringLiteral("/ref.webp")));
    }

    void orientacaoDoBlocoExif_data()
    {
        QTest::addColumn<QByteArray>("bloco");
        QTest::addColumn<int>("esperado");
        QTest::newRow("Motorola") << tiffComOrientacao(8, false)
                                  << int(QImageIOHandler::TransformationRotate270);
        QTest::newRow("Intel com prefixo") << QByteArray("Exif\0\0", 6) + tiffComOrientacao(5, true)
                                           << int(QImageIOHandler::TransformationFlipAndRotate90);
        // EXIF defines the orientations 1 to 8; another number counts as no turn.
        QTest::newRow("fora da faixa")
            << tiffComOrientacao(9, true) << int(QImageIOHandler::TransformationNone);
        // The cut at 30 bytes falls right before the value of the orientation entry, so the entry
        // is announced but its value is absent.
        QTest::newRow("cortado") << tiffComOrientacao(6, true).left(30)
                                 << int(QImageIOHandler::TransformationNone);
        QTest::newRow("vazio") << QByteArray() << int(QImageIOHandler::TransformationNone);
    }
    void orientacaoDoBlocoExif()
    {
        QFETCH(QByteArray, bloco);
        QFETCH(int, esperado);
        // The leading :: is needed because this slot has the same name as the free function and
        // hides it. The cast lets a failure print plain numbers.
        QCOMPARE(int(::orientacaoDoBlocoExif(bloco)), esperado);
    }

    void deteccaoDeMudancas()
    {
        for (const char *nome : {"a.png", "b.png", "c.jpg"})
            QVERIFY(imagemPosicional(60, 50).save(m_imagens + QLatin1Char('/') + QLatin1String(nome)));
        // Removing the folder of copies makes the next preparation a first run, whatever earlier
        // tests left there.
        QDir(m_ajustadas).removeRecursively();

        // First run: the folder is created and every plain file is listed, marker included.
        m_ctrl.initialSettingsBarraDeProgresso(7, QStringLiteral("Atualizando"));
        const auto primeira = executarAteFim(prepareAdjust(m_imagens, m_ajustadas, &m_ctrl));
        // Three pictures and the marker file of the folder.
        QCOMPARE(primeira.size(), 4);
        QCOMPARE(m_ctrl.getTotalArquivos(), 4);
        ajustarEListar(primeira);
        // The marker is counted as handled though it gets no copy; otherwise the bar would stop
        // short of the total of 4. The image list below holds just the three pictures.
        QCOMPARE(m_ctrl.getContadorArquivos(), 4);
        QCOMPARE(m_ctrl.getTempoEstimado(), std::optional<int>(0));
        QCOMPARE(QImageReader(m_ajustadas + QStringLiteral("/a.png")).size(), QSize(480, 400));
        QCOMPARE(carregarModelImagensCSV().size(), 3);

        QCOMPARE(preparar(), QStringList());
        QCOMPARE(m_ctrl.getTotalArquivos(), 0);

        // The source is unchanged; the missing copy alone must bring the picture back into the
        // list.
        QFile::remove(m_ajustadas + QStringLiteral("/b.png"));
        QCOMPARE(preparar(), QStringList{"b.png"});
        ajustarEListar({m_imagens + QStringLiteral("/b.png")});

        // A name at the file system's limit (254 bytes) gets its copy and its line like any other.
        const QString longo = QString(250, u'x') + QStringLiteral(".png");
        QVERIFY(imagemPosicional(40, 40).save(m_imagens + QLatin1Char('/') + longo));
        QVERIFY(preparar().contains(longo));
        // A temporary name made by adding a suffix to this one could pass the usual limit of 255
        // bytes, so the writing has to cope with that.
        ajustarEListar({m_imagens + QLatin1Char('/') + longo});
        QCOMPARE(QImageReader(m_ajustadas + QLatin1Char('/') + longo).size(), QSize(400, 400));
        QVERIFY(!preparar().contains(longo));
        // Removed again so that the exact list expected below stays at three names.
        QFile::remove(m_imagens + QLatin1Char('/') + longo);

        // Replaced under the same name while its copy is still the recorded one.
        QVERIFY(imagemPosicional(90, 50).save(m_imagens + QStringLiteral("/a.png")));
        // Every format the first run prepares is compared later too (".jpeg", ".webp", ...).
        QVERIFY(imagemPosicional(30, 30).save(m_imagens + QStringLiteral("/d.jpeg"), "JPEG"));
        QVERIFY(imagemPosicional(30, 30).save(m_imagens + QStringLiteral("/e.webp"), "WEBP"));
        // b.png and c.jpg are missing from the list because their sources and copies still match.
        QCOMPARE(preparar(), (QStringList{"a.png", "d.jpeg", "e.webp"}));

        // A removed source takes its copy with it.
        QFile::remove(m_imagens + QStringLiteral("/c.jpg"));
        // Called for its side effect, the clearing of copies without a source; the three pending
        // names it returns are not needed here.
        preparar();
        QVERIFY(!QFile::exists(m_ajustadas + QStringLiteral("/c.jpg")));
        // The clearing must spare the copy of a picture that still exists.
        QVERIFY(QFile::exists(m_ajustadas + QStringLiteral("/b.png")));
    }

    void pastaDeImagensAusente()
    {
        // The failure arises inside the task and has to reach the caller through executarAteFim()
        // with its own type.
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

// Reading, turning and writing a QImage needs no window system, so these tests run without a
// display.
QTEST_GUILESS_MAIN(TstImagens)
#include "tst_imagens.moc"
