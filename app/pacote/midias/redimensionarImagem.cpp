/*
 * Makes the copy of one source picture at the target size and writes it in the format its name
 * calls for. AjustadorImagens drives the work: it checks the header, the name and the size,
 * decodes, samples and encodes, and turns a failure into a reason after removing the older copy.
 * JPEG content takes the line-by-line decoder; other content is decoded whole into a block kept
 * between pictures and sampled by resizeImage. GIF names leave by a path of their own, because
 * further frames still have to be read from the same reader.
 */
#include "pacote/midias/redimensionarImagem.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "logs/loggers.h"
#include "pacote/csv/CadastroImagemModel.h"
#include "pacote/midias/EscritorGif.h"
#include "pacote/midias/ImagemNaoPreparadaException.h"
#include "pacote/midias/imagemUtils.h"
#include "pacote/midias/redimensionarImagemJpeg.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

QImage resizeImage(const QImage &entrada, QImageIOHandler::Transformations orientacao)
{
    if (entrada.isNull())
        return {};
    QImage origem = entrada;
    // The sampling below moves whole bytes, so 1-bit pictures are widened first; a pixel that
    // shares its byte with others could not be copied alone.
    if (origem.depth() < 8 || origem.depth() % 8 != 0)
        origem =
            origem.convertToFormat(origem.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    const MapaAmostragem mapa = mapaAmostragem(origem.size(), orientacao);
    // A deep copy, so the result never points into the caller's pixels: the decode buffer wraps a
    // raw block that the next picture overwrites.
    if (origem.size() == mapa.alvo && orientacao == QImageIOHandler::TransformationNone)
        return origem.copy();

    QImage destino(mapa.alvo, origem.format());
    if (destino.isNull())
        throw Excecao(QStringLiteral("Falha ao alocar imagem"));
    // Must be set for indexed pictures, whose copied bytes are positions in this table and not
    // colours.
    destino.setColorTable(origem.colorTable());
    destino.setDotsPerMeterX(origem.dotsPerMeterX());
    destino.setDotsPerMeterY(origem.dotsPerMeterY());
    destino.setColorSpace(origem.colorSpace());
    const int bpp = origem.depth() / 8;
    const uchar *bits = origem.constBits();
    const qsizetype linhaBytes = origem.bytesPerLine();
    const int alvoW = mapa.alvo.width();
    const int alvoH = mapa.alvo.height();

    if (!mapa.girado) {
        // Without a quarter turn, copy column x reads raw column colunaBruta[x]. Byte offsets are
        // worked out once and reused on each row: raw column 7 at 4 bytes per pixel starts at byte
        // 28.
        std::vector<qsizetype> colunas(alvoW);
        for (int x = 0; x < alvoW; ++x)
            colunas[x] = static_cast<qsizetype>(mapa.colunaBruta[x]) * bpp;
        for (int y = 0; y < alvoH; ++y) {
            const uchar *src = bits + mapa.linhaBruta[y] * linhaBytes;
            uchar *dst = destino.scanLine(y);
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
        // With a quarter turn the axes swap: a copy column takes its pixels from one raw row, and
        // a copy row from one raw column. Hence linhaBruta is indexed by x here and colunaBruta by
        // y.
        std::vector<const uchar *> linhas(alvoW);
        for (int x = 0; x < alvoW; ++x)
            linhas[x] = bits + mapa.linhaBruta[x] * linhaBytes;
        for (int y = 0; y < alvoH; ++y) {
            const qsizetype coluna = static_cast<qsizetype>(mapa.colunaBruta[y]) * bpp;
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

// The round trip stays in memory. What comes back is decoded pixels, so a later save at a higher
// quality keeps the losses made here.
QImage compressJpgImage(const QImage &imagem)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "jpeg");
    escritor.setQuality(50);
    if (!escritor.write(imagem))
        throw Excecao(QStringLiteral("Falha ao comprimir imagem: ") + escritor.errorString());
    QImage volta;
    if (!volta.loadFromData(bytes, "jpeg"))
        throw Excecao(QStringLiteral("Falha ao comprimir imagem"));
    return volta;
}

namespace {

// A copy is not flushed on its own: the image list records its hash, so a copy that a power
// cut left short is found and made again by the next run, and the packages built from it are
// flushed themselves.
constexpr Sincronizar kSincronizarCopia = Sincronizar::nao;

// GIF through our own writer (Qt has none). With a reader, that already gave the first frame,
// the other frames are read one at a time and resized too.
void gravarGifAjustado(const QImage &primeiro, QImageReader *leitor, const QString &destino)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Without a reader, or with a still picture, exactly one frame is written, with no delay and a
    // loop count of 0.
    const bool animada = leitor && leitor->supportsAnimation();
    const int quadros = animada ? leitor->imageCount() : 1;
    EscritorGif escritor(&buffer, primeiro.size(), animada ? leitor->loopCount() : 0);
    bool ok = escritor.adicionar(primeiro, animada ? leitor->nextImageDelay() : 0);
    QImage bruto;
    // Starts at 1 because the caller has already taken frame 0 from this reader. The delay is
    // asked after each read so that it belongs to that frame. A read that fails ends the loop with
    // ok still true, keeping the frames so far; only a writer failure throws.
    for (int i = 1; ok && i < quadros && leitor->read(&bruto); ++i)
        ok = escritor.adicionar(resizeImage(bruto), leitor->nextImageDelay());
    if (!ok || !escritor.terminar())
        throw Excecao(QStringLiteral("Falha ao gravar imagem ") + destino);
    criarPasta(QFileInfo(destino).absolutePath());
    gravarArquivo(destino, bytes, kSincronizarCopia);
}

} // namespace

std::optional<QByteArray> formatoDaCopia(const QString &caminho)
{
    // Asked of Qt once and kept; the initialisation of a local static is thread-safe, which
    // matters as pictures are prepared on workers.
    static const QList<QByteArray> gravaveis = QImageWriter::supportedImageFormats();
    const QByteArray ext = QFileInfo(caminho).suffix().toLower().toLatin1();
    // Both spellings give one name, so callers compare with "jpeg" alone: "Foto.JPG" gives "jpeg",
    // "a.b.PNG" gives "png", and a name without a suffix gives nothing.
    if (ext == "jpg" || ext == "jpeg")
        return QByteArray("jpeg");
    if (ext == "gif" || ext == "png" || ext == "bmp" || (!ext.isEmpty() && gravaveis.contains(ext)))
        return ext;
    return std::nullopt;
}

bool gravarImagemPorExtensao(const QImage &imagem, const QString &destino)
{
    const std::optional<QByteArray> formato = formatoDaCopia(destino);
    if (!formato)
        return false;
    if (*formato == "gif") {
        gravarGifAjustado(imagem, nullptr, destino);
        return true;
    }
    // -1 means no quality is set and the writer keeps its default.
    const int qualidade = *formato == "jpeg" ? 100 : -1;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, *formato);
    if (qualidade >= 0)
        escritor.setQuality(qualidade);
    if (!escritor.write(imagem))
        throw Excecao(QStringLiteral("Falha ao gravar imagem ") + destino + QStringLiteral(": ") +
                      escritor.errorString());
    // Encoded in memory first, so a write failure names the system's reason; the copy gets
    // its name only when complete.
    criarPasta(QFileInfo(destino).absolutePath());
    gravarArquivo(destino, bytes, kSincronizarCopia);
    return true;
}

namespace {

// A file whose extension names an image format is meant as a picture: when it cannot be read,
// the operator must hear of it. Any other file (".version.txt") is skipped silently.
bool extensaoDeImagem(const QString &arquivo)
{
    static const QList<QByteArray> formatos = QImageReader::supportedImageFormats();
    const QByteArray ext = QFileInfo(arquivo).suffix().toLower().toLatin1();
    return !ext.isEmpty() && formatos.contains(ext);
}

} // namespace

// One instance serves one thread at a time, since each call to ajustar decodes into the same
// m_buffer.
AjustadorImagens::AjustadorImagens(QString pastaAjustadas, int limiteDecodificacaoMB)
    : m_pastaAjustadas(std::move(pastaAjustadas))
    , m_limiteMB(limiteDecodificacaoMB)
{
}

void AjustadorImagens::prepararBuffer(QSize tamanho, QImage::Format formato)
{
    // The decoders write into an image of the right size and format instead of allocating a
    // new one. Shops mix picture sizes, so one image per worker would be reallocated for
    // almost every picture; one raw block grown to the largest size serves them all, and
    // touching fresh tens of megabytes per picture costs more than decoding them.
    if (!tamanho.isValid() || formato == QImage::Format_Invalid || formato == QImage::Format_Indexed8) {
        // A null image makes the reader allocate its own; the block stays for later pictures.
        m_buffer = QImage();
        return;
    }
    // The address is compared too, because a read may have left m_buffer with memory of its own
    // instead of the block.
    if (m_buffer.size() == tamanho && m_buffer.format() == formato && m_buffer.constBits() == m_bloco.get())
        return;
    // Rows are rounded up to 4 bytes, as QImage expects: 401 pixels of 24 bits are 9624 bits,
    // (9624 + 31) / 32 = 301 words, so 1204 bytes for 1203 of data.
    const int bits = QImage::toPixelFormat(formato).bitsPerPixel();
    const qsizetype linha = ((qsizetype(tamanho.width()) * bits + 31) / 32) * 4;
    const size_t bytes = size_t(linha) * size_t(tamanho.height());
    // Let go of the image before the block it points into may be freed below.
    m_buffer = QImage();
    // The block only grows. Old contents are not carried over, as the next decode overwrites them.
    if (bytes > m_capacidade) {
        m_bloco.reset(static_cast<uchar *>(std::malloc(bytes)));
        // After a failed allocation the capacity returns to 0, so the next call tries again;
        // m_buffer stays null and the reader allocates for itself.
        m_capacidade = m_bloco ? bytes : 0;
        if (!m_bloco)
            return;
    }
    m_buffer = QImage(m_bloco.get(), tamanho.width(), tamanho.height(), linha, formato);
}

// The order of the handlers matters: bad_alloc is itself a std::exception and would lose its own
// message if the general handler came first. The removal of the older copy sits outside the try,
// so its exception reaches the caller instead of becoming one more reason.
std::optional<QString> AjustadorImagens::ajustar(const QString &arquivo)
{
    QString motivo;
    QString detalhe;
    try {
        ajustarOuFalhar(arquivo);
        return std::nullopt;
    } catch (const ImagemNaoPreparadaException &falha) {
        motivo = falha.mensagem();
        detalhe = falha.detalhe();
    } catch (const std::bad_alloc &) {
        motivo = QStringLiteral("memória insuficiente para processar a imagem");
    } catch (const std::exception &falha) {
        motivo = QStringLiteral("falha ao preparar a cópia reduzida");
        detalhe = textoDaFalha(falha);
    }
    const QString nome = QFileInfo(arquivo).fileName();
    const QString copia = m_pastaAjustadas + QLatin1Char('/') + nome;
    QFile antiga(copia);
    if (antiga.exists() && !antiga.remove())
        throw Excecao(QStringLiteral("Falha ao remover a cópia antiga da imagem ") + nomeImagemLegivel(nome) +
                      QStringLiteral(", que não pôde ser preparada (") + motivo + QStringLiteral("): ") +
                      antiga.errorString());
    logger().w(QStringLiteral("Imagem não preparada, deixada fora da lista e dos pacotes: ") +
               nomeImagemLegivel(arquivo) + QStringLiteral(" - ") + motivo +
               (detalhe.isEmpty() ? QString() : QStringLiteral(" [") + detalhe + QLatin1Char(']')));
    return motivo;
}

// Returns normally when the copy is written or the file is not a picture, and throws otherwise.
// The cheap checks on header, name and size come before any pixel is decoded.
void AjustadorImagens::ajustarOuFalhar(const QString &arquivo)
{
    QImageReader leitor(arquivo);
    // Content decides the decoder, while the name still decides the output: a PNG called "a.jpg"
    // is decoded as PNG and saved as JPEG.
    leitor.setDecideFormatFromContent(true);
    // The orientation is applied during sampling; letting the reader apply it as well would turn
    // the picture twice.
    leitor.setAutoTransform(false);
    leitor.setAllocationLimit(m_limiteMB);
    if (!leitor.canRead()) {
        if (!extensaoDeImagem(arquivo))
            return; // not a picture: skipped silently
        throw ImagemNaoPreparadaException(
            QStringLiteral("não foi possível ler a imagem (arquivo danificado ou formato não suportado)"),
            leitor.errorString());
    }
    const QFileInfo info(arquivo);
    if (!nomeCabeNaListaImagens(info.fileName()))
        throw ImagemNaoPreparadaException(
            QStringLiteral("o nome tem \";\", quebra de linha ou caractere nulo, que a lista de imagens não "
                           "comporta; renomeie o arquivo"));

    const QSize tamanho = leitor.size();
    QImageIOHandler::Transformations orientacao = leitor.transformation();
    // The file's EXIF block is searched only when the reader cannot report an orientation, so a
    // reader that supports the option and answers "none" is believed.
    if (orientacao == QImageIOHandler::TransformationNone &&
        !leitor.supportsOption(QImageIOHandler::ImageTransformation))
        orientacao = orientacaoExif(arquivo, leitor.format());
    if (tamanho.isValid())
        verificarTamanhoAjustado(tamanho, orientacao);

    const QString destino = m_pastaAjustadas + QLatin1Char('/') + info.fileName();
    QImage ajustada;
    if (leitor.format() == "jpeg") {
        // Line by line: a 108-megapixel phone photo is an ordinary picture, and the copy needs
        // only 400 of its rows.
        ajustada = ajustarJpegPorLinhas(arquivo, orientacao, size_t(m_limiteMB) * 1024 * 1024);
    } else {
        // Counts 4 bytes per pixel whatever the format, in 64 bits so the product cannot overflow
        // an int. With a limit of 256, 8192x8192 is exactly 268435456 bytes and passes; 8193x8192
        // is refused.
        if (tamanho.isValid() &&
            static_cast<qint64>(tamanho.width()) * tamanho.height() * 4 > qint64(m_limiteMB) * 1024 * 1024)
            throw ImagemNaoPreparadaException(QStringLiteral("imagem grande demais para processar (") +
                                              textoTamanho(tamanho) + QLatin1Char(')'));
        prepararBuffer(tamanho, leitor.imageFormat());
        if (!leitor.read(&m_buffer))
            throw ImagemNaoPreparadaException(
                QStringLiteral("não foi possível ler a imagem (arquivo danificado ou formato não suportado)"),
                leitor.errorString());
        // Repeated on the decoded size because some readers cannot tell the size from the header,
        // and then the earlier checks were skipped.
        verificarTamanhoAjustado(m_buffer.size(), orientacao);
        ajustada = resizeImage(m_buffer, orientacao);
        // Handled before the common ending because the reader stands just after frame 0 and the
        // remaining frames must come from it.
        if (info.suffix().toLower() == QLatin1String("gif")) {
            gravarGifAjustado(ajustada, &leitor, destino);
            return;
        }
    }
    // The match is case-sensitive and on ".jpg" alone: other names, ".jpeg" included, go straight
    // to the writer.
    if (info.absoluteFilePath().endsWith(QLatin1String(".jpg")))
        ajustada = compressJpgImage(ajustada);
    gravarImagemPorExtensao(ajustada, destino);
}
