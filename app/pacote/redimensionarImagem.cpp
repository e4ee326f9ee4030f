/*
 * Resizes pictures to a fixed height and writes the copies into an output folder.
 * AjustadorImagens::ajustar drives the work: the reader inspects the file, prepararBuffer offers
 * it reusable memory, resizeImage samples the decoded pixels with the orientation applied, and the
 * result goes to the GIF writer or to gravarImagemPorExtensao. The decode buffer is shared between
 * calls, so one object handles one picture at a time. Files that cannot be decoded or are too
 * large are skipped, while encoding failures throw.
 */
#include "pacote/redimensionarImagem.h"

#include "logs/loggers.h"
#include "pacote/gifEscritor.h"
#include "utils/Excecao.h"
#include "utils/escritaArquivo.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Mirroring and flipping keep the size; only the quarter turn swaps the sides, so a raw 4000x3000
// picture becomes 3000x4000.
QSize tamanhoOrientado(QSize bruto, QImageIOHandler::Transformations t)
{
    return t.testFlag(QImageIOHandler::TransformationRotate90) ? bruto.transposed() : bruto;
}

// Maps a pixel of the oriented picture back to the decoded (raw) one. Qt orients by mirroring
// and flipping first, then rotating 90 degrees clockwise.
QPoint paraBruto(int ox, int oy, QSize bruto, QImageIOHandler::Transformations t)
{
    // The steps are undone in reverse order, rotation first. With a raw 4x3 picture and only
    // Rotate90, oriented (0, 0) gives mx = 0 and my = 3 - 1 - 0 = 2: the raw bottom left pixel,
    // which a clockwise turn brings to the top left.
    int mx = ox;
    int my = oy;
    if (t.testFlag(QImageIOHandler::TransformationRotate90)) {
        mx = oy;
        my = bruto.height() - 1 - ox;
    }
    const int rx = t.testFlag(QImageIOHandler::TransformationMirror) ? bruto.width() - 1 - mx : mx;
    const int ry = t.testFlag(QImageIOHandler::TransformationFlip) ? bruto.height() - 1 - my : my;
    return {rx, ry};
}

} // namespace

QImage resizeImage(const QImage &entrada, QImageIOHandler::Transformations orientacao)
{
    if (entrada.isNull())
        return {};
    QImage origem = entrada;
    // The sampling below copies whole bytes per pixel, so formats packed tighter, such as 1-bit
    // pictures, are converted first. 8-bit pictures pass unchanged and keep their palette.
    if (origem.depth() < 8 || origem.depth() % 8 != 0)
        origem =
            origem.convertToFormat(origem.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    const QSize bruto = origem.size();
    const QSize orientado = tamanhoOrientado(bruto, orientacao);
    // The width is truncated: 800x600 gives 800 / 600 * 400 = 533.3, so 533. The minimum of 1
    // matters for very narrow pictures: 1x1000 would give 0 and an image without pixels.
    const int alvoW = std::max(
        1, static_cast<int>(static_cast<double>(orientado.width()) / orientado.height() * kAlturaAjustada));
    const int alvoH = kAlturaAjustada;
    // A deep copy, because the input may lie in the caller's reusable decode block, which the next
    // picture overwrites.
    if (orientado == QSize(alvoW, alvoH) && orientacao == QImageIOHandler::TransformationNone)
        return origem.copy();

    // The largest index is alvoW - 1, so the truncated product stays inside the source: for 800 to
    // 533 the scale is about 1.501, and x = 532 reads column 798 of 0 to 799.
    const double escalaX = static_cast<double>(orientado.width()) / alvoW;
    const double escalaY = static_cast<double>(orientado.height()) / alvoH;
    QImage destino(alvoW, alvoH, origem.format());
    if (destino.isNull())
        throw Excecao(QStringLiteral("Falha ao alocar imagem"));
    // For palette formats the copied bytes are indices, meaningful only with the same colour
    // table.
    destino.setColorTable(origem.colorTable());
    destino.setDotsPerMeterX(origem.dotsPerMeterX());
    destino.setDotsPerMeterY(origem.dotsPerMeterY());
    destino.setColorSpace(origem.colorSpace());
    const int bpp = origem.depth() / 8;
    const uchar *bits = origem.constBits();
    const qsizetype linhaBytes = origem.bytesPerLine();

    // The raw coordinates are separable: without rotation the raw column follows the target
    // x and the raw row the target y; with rotation it is the other way round.
    if (!orientacao.testFlag(QImageIOHandler::TransformationRotate90)) {
        // Byte offsets of the sampled columns, worked out once and reused for every row. The y
        // passed as 0 has no effect on the raw column when there is no rotation.
        std::vector<qsizetype> colunas(alvoW);
        for (int x = 0; x < alvoW; ++x)
            colunas[x] =
                static_cast<qsizetype>(paraBruto(static_cast<int>(x * escalaX), 0, bruto, orientacao).x()) *
                bpp;
        for (int y = 0; y < alvoH; ++y) {
            const int linhaBruta = paraBruto(0, static_cast<int>(y * escalaY), bruto, orientacao).y();
            const uchar *src = bits + linhaBruta * linhaBytes;
            uchar *dst = destino.scanLine(y);
            // Four-byte pixels move as one word each; other pixel sizes go through memcpy.
            if (bpp == 4) {
                auto *dst32 = reinterpret_cast<quint32 *>(dst);
                for (int x = 0; x < alvoW; ++x)
                    dst32[x] = *reinterpret_cast<const quint32 *>(src + colunas[x]);
            } else {
                for (int x = 0; x < alvoW; ++x)
                    std::memcpy(dst + x * bpp, src + colunas[x], bpp);
            }
        }
    } else {
        // With rotation each target x selects a raw row, so row pointers are cached and the column
        // is fixed per target line. For a raw 4000x3000 picture with only Rotate90, the target is
        // 300x400 at scale 10: x = 0 reads raw row 2999 and x = 299 reads row 9.
        std::vector<const uchar *> linhas(alvoW);
        for (int x = 0; x < alvoW; ++x)
            linhas[x] =
                bits + paraBruto(static_cast<int>(x * escalaX), 0, bruto, orientacao).y() * linhaBytes;
        for (int y = 0; y < alvoH; ++y) {
            const qsizetype coluna =
                static_cast<qsizetype>(paraBruto(0, static_cast<int>(y * escalaY), bruto, orientacao).x()) *
                bpp;
            uchar *dst = destino.scanLine(y);
            if (bpp == 4) {
                auto *dst32 = reinterpret_cast<quint32 *>(dst);
                for (int x = 0; x < alvoW; ++x)
                    dst32[x] = *reinterpret_cast<const quint32 *>(linhas[x] + coluna);
            } else {
                for (int x = 0; x < alvoW; ++x)
                    std::memcpy(dst + x * bpp, linhas[x] + coluna, bpp);
            }
        }
    }
    return destino;
}

QImage compressJpgImage(const QImage &imagem)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "jpeg");
    escritor.setQuality(50);
    if (!escritor.write(imagem))
        throw Excecao(QStringLiteral("Falha ao comprimir imagem: ") + escritor.errorString());
    // Decoding straight back yields an ordinary picture, which gravarImagemPorExtensao can then
    // encode like any other.
    QImage volta;
    if (!volta.loadFromData(bytes, "jpeg"))
        throw Excecao(QStringLiteral("Falha ao comprimir imagem"));
    return volta;
}

namespace {

// GIF through our own writer (Qt has none). With a reader, that already gave the first frame,
// the other frames are read one at a time and resized too.
void gravarGifAjustado(const QImage &primeiro, QImageReader *leitor, const QString &destino)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Without a reader, or with one that cannot animate, the result is a single frame with delay
    // and loop count 0.
    const bool animada = leitor && leitor->supportsAnimation();
    const int quadros = animada ? leitor->imageCount() : 1;
    EscritorGif escritor(&buffer, primeiro.size(), animada ? leitor->loopCount() : 0);
    // The delay is asked right after a frame is read and before the next read, so that it belongs
    // to the frame being added.
    bool ok = escritor.adicionar(primeiro, animada ? leitor->nextImageDelay() : 0);
    QImage bruto;
    // A frame that cannot be read ends the loop without an error, and the GIF keeps the frames
    // added so far. A failure of the writer does throw.
    for (int i = 1; ok && i < quadros && leitor->read(&bruto); ++i)
        ok = escritor.adicionar(resizeImage(bruto), leitor->nextImageDelay());
    if (!ok || !escritor.terminar())
        throw Excecao(QStringLiteral("Falha ao gravar imagem ") + destino);
    criarPasta(QFileInfo(destino).absolutePath());
    gravarArquivo(destino, bytes);
}

} // namespace

bool gravarImagemPorExtensao(const QImage &imagem, const QString &destino)
{
    const QString ext = QFileInfo(destino).suffix().toLower();
    if (ext == QLatin1String("gif")) {
        gravarGifAjustado(imagem, nullptr, destino);
        return true;
    }
    QByteArray formato;
    // A negative value leaves the writer's own default quality in place; only JPEG sets one.
    int qualidade = -1;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        formato = "jpeg";
        qualidade = 100;
    } else if (ext == QLatin1String("png") || ext == QLatin1String("bmp")) {
        formato = ext.toLatin1();
    } else if (!ext.isEmpty() && QImageWriter::supportedImageFormats().contains(ext.toLatin1())) {
        formato = ext.toLatin1();
    } else {
        // Decided before anything is encoded, so an unknown extension creates neither folder nor
        // file.
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, formato);
    if (qualidade >= 0)
        escritor.setQuality(qualidade);
    if (!escritor.write(imagem))
        throw Excecao(QStringLiteral("Falha ao gravar imagem ") + destino + QStringLiteral(": ") +
                      escritor.errorString());
    // Encoded in memory first, so a write failure names the system's reason; the copy gets
    // its name only when complete.
    criarPasta(QFileInfo(destino).absolutePath());
    gravarArquivo(destino, bytes);
    return true;
}

AjustadorImagens::AjustadorImagens(QString pastaAjustadas)
    : m_pastaAjustadas(std::move(pastaAjustadas))
{
}

void AjustadorImagens::prepararBuffer(QSize tamanho, QImage::Format formato)
{
    // The decoders write into an image of the right size and format instead of allocating a
    // new one. Shops mix picture sizes, so one image per worker would be reallocated for
    // almost every picture; one raw block grown to the largest size serves them all, and
    // touching fresh tens of megabytes per picture costs more than decoding them.
    if (!tamanho.isValid() || formato == QImage::Format_Invalid || formato == QImage::Format_Indexed8) {
        // A null image makes the reader allocate its own. The raw block is kept for later
        // pictures.
        m_buffer = QImage();
        return;
    }
    // The address is compared too, because a decoder may have replaced m_buffer with its own
    // allocation of the same size and format.
    if (m_buffer.size() == tamanho && m_buffer.format() == formato && m_buffer.constBits() == m_bloco.get())
        return;
    const int bits = QImage::toPixelFormat(formato).bitsPerPixel();
    // Rows are rounded up to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 +
    // 31) / 32 = 4 words, so 16 bytes.
    const qsizetype linha = ((qsizetype(tamanho.width()) * bits + 31) / 32) * 4;
    const size_t bytes = size_t(linha) * size_t(tamanho.height());
    // The old image is dropped before its block can be freed, so it never points at released
    // memory.
    m_buffer = QImage();
    if (bytes > m_capacidade) {
        // The block only grows. If malloc fails, the old block is gone, the capacity returns to 0
        // and m_buffer stays null, so the reader allocates for itself.
        m_bloco.reset(static_cast<uchar *>(std::malloc(bytes)));
        m_capacidade = m_bloco ? bytes : 0;
        if (!m_bloco)
            return;
    }
    m_buffer = QImage(m_bloco.get(), tamanho.width(), tamanho.height(), linha, formato);
}

void AjustadorImagens::ajustar(const QString &arquivo)
{
    QImageReader leitor(arquivo);
    // The content chooses the decoder, while the extension still chooses the format of the copy.
    leitor.setDecideFormatFromContent(true);
    // resizeImage applies the orientation during sampling; letting the reader apply it too would
    // turn the picture twice.
    leitor.setAutoTransform(false);
    leitor.setAllocationLimit(kLimiteDecodificacaoMB);
    if (!leitor.canRead())
        return; // not a picture: skipped silently
    const QSize tamanho = leitor.size();
    // Estimated at four bytes per pixel, in 64 bits so the product cannot overflow an int.
    // 8192x8192 is exactly 256 MB and still passes. When the size is unknown, the reader's
    // allocation limit remains.
    if (tamanho.isValid() && static_cast<qint64>(tamanho.width()) * tamanho.height() * 4 >
                                 qint64(kLimiteDecodificacaoMB) * 1024 * 1024) {
        logger().w(QStringLiteral("Imagem ignorada por ser grande demais para processar: ") + arquivo +
                   QStringLiteral(" (") + QString::number(tamanho.width()) + QLatin1Char('x') +
                   QString::number(tamanho.height()) + QLatin1Char(')'));
        return;
    }
    const QImageIOHandler::Transformations orientacao = leitor.transformation();
    prepararBuffer(tamanho, leitor.imageFormat());
    if (!leitor.read(&m_buffer)) {
        // Only damaged data in a picture of known size is logged; other read failures are skipped
        // quietly.
        if (leitor.error() == QImageReader::InvalidDataError && tamanho.isValid())
            logger().w(QStringLiteral("Imagem ignorada, falha ao decodificar: ") + arquivo +
                       QStringLiteral(" - ") + leitor.errorString());
        return;
    }
    QImage ajustada = resizeImage(m_buffer, orientacao);
    const QFileInfo info(arquivo);
    if (info.suffix().toLower() == QLatin1String("gif")) {
        // The reader still stands after the first frame, so the remaining ones can be read from
        // it.
        gravarGifAjustado(ajustada, &leitor, m_pastaAjustadas + QLatin1Char('/') + info.fileName());
        return;
    }
    if (info.absoluteFilePath().endsWith(QLatin1String(".jpg")))
        ajustada = compressJpgImage(ajustada);
    gravarImagemPorExtensao(ajustada, m_pastaAjustadas + QLatin1Char('/') + info.fileName());
}
