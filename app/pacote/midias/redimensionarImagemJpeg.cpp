/*
 * Decodes a JPEG one row at a time with libjpeg and builds the oriented, resampled copy directly,
 * so the full picture is never held as a decoded image here. The header gives the colour layout
 * and size, the sampling map tells which raw rows and columns the copy needs, and each decoded row
 * is either gathered into the copy or dropped. libjpeg reports errors by longjmp; the small
 * wrappers turn that into false, and the main function turns false into an exception. The wrappers
 * must run in libjpeg's order: header, start, rows, finish.
 */
#include "pacote/midias/redimensionarImagemJpeg.h"

#include "pacote/midias/ImagemNaoPreparadaException.h"
#include "pacote/midias/amostragemImagem.h"

#include <QColorSpace>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// base must stay the first member: libjpeg keeps a pointer to it, and the handlers cast that
// pointer back to the whole struct.
struct ErroJpeg
{
    jpeg_error_mgr base;
    std::jmp_buf retorno;
    char mensagem[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. It must not return, so it saves the
// text and jumps to the setjmp of the wrapper in progress.
void sairComErro(j_common_ptr info)
{
    auto *erro = reinterpret_cast<ErroJpeg *>(info->err);
    (*info->err->format_message)(info, erro->mensagem);
    std::longjmp(erro->retorno, 1);
}

// Warnings (a truncated file, corrupt data) do not stop Qt's reader either: the picture decodes,
// grey where data is missing.
void semMensagem(j_common_ptr) {}

std::jmp_buf &retorno(j_decompress_ptr info)
{
    return reinterpret_cast<ErroJpeg *>(info->err)->retorno;
}

// Each libjpeg call that may fail runs behind its own setjmp in a frame without C++ objects, so
// the longjmp of an error never skips a destructor.
bool lerCabecalho(j_decompress_ptr info)
{
    if (setjmp(retorno(info)))
        return false;
    // Has to be requested before the header is read, or the markers are skipped. 0xFFFF keeps each
    // one at full length.
    jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF); // ICC profile
    jpeg_read_header(info, TRUE);
    return true;
}

bool iniciar(j_decompress_ptr info)
{
    if (setjmp(retorno(info)))
        return false;
    jpeg_start_decompress(info);
    return true;
}

bool lerLinha(j_decompress_ptr info, JSAMPROW linha)
{
    if (setjmp(retorno(info)))
        return false;
    jpeg_read_scanlines(info, &linha, 1);
    return true;
}

bool terminar(j_decompress_ptr info)
{
    if (setjmp(retorno(info)))
        return false;
    jpeg_finish_decompress(info);
    return true;
}

struct FecharArquivo
{
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// Says how a decoded pixel is laid out and stored: Cinza is one byte copied as it is, while the
// other two take 4 bytes, copied for Bgra and converted for Cmyk.
enum class Pixels { Cinza, Bgra, Cmyk };

// The same colour rule as Qt's JPEG reader for CMYK and YCCK files.
inline quint32 pixelRgb32(const uchar *p, Pixels tipo)
{
    if (tipo == Pixels::Bgra) {
        quint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Each ink value is scaled by the fourth one: p[0] = 200 with k = 128 gives 128 * 200 / 255 =
    // 100 for red.
    const int k = p[3];
    return qRgb(k * p[0] / 255, k * p[1] / 255, k * p[2] / 255);
}

QString textoErro(const ErroJpeg &erro)
{
    return QString::fromLocal8Bit(erro.mensagem);
}

} // namespace

// Throws ImagemNaoPreparadaException for a file it cannot open or decode. Locals are destroyed in
// reverse order, so on each exit the decompressor goes before the file it reads from is closed.
QImage ajustarJpegPorLinhas(const QString &arquivo, QImageIOHandler::Transformations orientacao,
                            size_t limiteBytes)
{
    const QString ilegivel =
        QStringLiteral("não foi possível ler a imagem (arquivo danificado ou formato não suportado)");
    std::unique_ptr<std::FILE, FecharArquivo> f(std::fopen(QFile::encodeName(arquivo).constData(), "rb"));
    if (!f)
        throw ImagemNaoPreparadaException(QStringLiteral("não foi possível abrir o arquivo"),
                                          QString::fromLocal8Bit(std::strerror(errno)));

    jpeg_decompress_struct info;
    ErroJpeg erro{};
    info.err = jpeg_std_error(&erro.base);
    erro.base.error_exit = sairComErro;
    erro.base.output_message = semMensagem;
    jpeg_create_decompress(&info);
    const auto destruir = qScopeGuard([&info] { jpeg_destroy_decompress(&info); });
    jpeg_stdio_src(&info, f.get());
    // Caps libjpeg's own working memory, which matters for progressive files; exceeding it
    // surfaces as an error when decoding starts.
    info.mem->max_memory_to_use = static_cast<long>(limiteBytes);

    if (!lerCabecalho(&info))
        throw ImagemNaoPreparadaException(ilegivel, textoErro(erro));
    // The profile as Qt's reader collects it: every ICC chunk in file order. Read now: the saved
    // markers are freed when decoding finishes.
    QByteArray icc;
    // The first 14 bytes of a chunk are the 12-byte tag, with its final zero, and two bytes for
    // number and count; what follows is profile data. Chunks of 146 bytes or less are passed over.
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 2 && m->data_length > 128 + 4 + 14 &&
            std::memcmp(m->data, "ICC_PROFILE", 12) == 0)
            icc.append(reinterpret_cast<const char *>(m->data) + 14, qsizetype(m->data_length) - 14);

    Pixels tipo = Pixels::Bgra;
    QImage::Format formato = QImage::Format_RGB32;
    // After the header this holds libjpeg's default output space, and it may be changed only until
    // decoding starts. YCbCr files arrive here as RGB and YCCK files as CMYK.
    switch (info.out_color_space) {
    case JCS_GRAYSCALE:
        tipo = Pixels::Cinza;
        formato = QImage::Format_Grayscale8;
        break;
    case JCS_RGB:
        // The same pixels as RGB, already in QImage's byte order with an opaque alpha.
        info.out_color_space = JCS_EXT_BGRA;
        tipo = Pixels::Bgra;
        break;
    case JCS_CMYK:
        tipo = Pixels::Cmyk;
        break;
    default:
        throw ImagemNaoPreparadaException(
            ilegivel, QStringLiteral("%1 componentes de cor sem espaço conhecido").arg(info.num_components));
    }

    const QSize bruto(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    verificarTamanhoAjustado(bruto, orientacao);
    const MapaAmostragem mapa = mapaAmostragem(bruto, orientacao);
    QImage destino(mapa.alvo, formato);
    if (destino.isNull())
        throw ImagemNaoPreparadaException(QStringLiteral("memória insuficiente para processar a imagem"));

    // Running past the memory cap is told apart from damage, so the operator reads that the
    // picture is too large and not that it is broken.
    if (!iniciar(&info)) {
        if (erro.base.msg_code == JERR_NO_BACKING_STORE)
            throw ImagemNaoPreparadaException(
                QStringLiteral("imagem grande demais para processar (%1x%2, JPEG progressivo)")
                    .arg(bruto.width())
                    .arg(bruto.height()),
                textoErro(erro));
        throw ImagemNaoPreparadaException(ilegivel, textoErro(erro));
    }
    // output_width and output_components are valid only once decoding has started.
    const int bpp = info.output_components;
    std::vector<uchar> linha(size_t(info.output_width) * size_t(bpp));

    // The rows the copy needs, in decoding order: (raw row, copy row or column), each raw row
    // gathered once and copied to every further row or column that takes it (enlarging).
    std::vector<std::pair<int, int>> pedidos;
    // Rows come out of the decoder top to bottom only, but an orientation can ask for them in
    // reverse, hence the sort. With linhaBruta {1, 1, 0, 0} the requests become (0,2) (0,3) (1,0)
    // (1,1).
    pedidos.reserve(mapa.linhaBruta.size());
    for (int i = 0; i < static_cast<int>(mapa.linhaBruta.size()); ++i)
        pedidos.emplace_back(mapa.linhaBruta[i], i);
    std::stable_sort(pedidos.begin(), pedidos.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<size_t> deslocamentos(mapa.colunaBruta.size());
    for (size_t i = 0; i < deslocamentos.size(); ++i)
        deslocamentos[i] = size_t(mapa.colunaBruta[i]) * size_t(bpp);

    const int alvoW = mapa.alvo.width();
    const int alvoH = mapa.alvo.height();
    // Takes the wanted pixels of the current raw row into copy row indice, or into copy column
    // indice when the picture is turned; deslocamentos then runs along the copy's height instead
    // of its width.
    const auto recolher = [&](int indice) {
        const uchar *src = linha.data();
        if (!mapa.girado) {
            uchar *dst = destino.scanLine(indice);
            if (tipo == Pixels::Cinza) {
                for (int x = 0; x < alvoW; ++x)
                    dst[x] = src[deslocamentos[x]];
            } else {
                auto *dst32 = reinterpret_cast<quint32 *>(dst);
                for (int x = 0; x < alvoW; ++x)
                    dst32[x] = pixelRgb32(src + deslocamentos[x], tipo);
            }
        } else if (tipo == Pixels::Cinza) {
            for (int y = 0; y < alvoH; ++y)
                destino.scanLine(y)[indice] = src[deslocamentos[y]];
        } else {
            for (int y = 0; y < alvoH; ++y)
                reinterpret_cast<quint32 *>(destino.scanLine(y))[indice] =
                    pixelRgb32(src + deslocamentos[y], tipo);
        }
    };
    // Works from the finished copy, so the raw row is not sampled or colour-converted again.
    const auto repetir = [&](int de, int para) {
        if (!mapa.girado) {
            std::memcpy(destino.scanLine(para), destino.constScanLine(de), size_t(destino.bytesPerLine()));
        } else if (tipo == Pixels::Cinza) {
            for (int y = 0; y < alvoH; ++y)
                destino.scanLine(y)[para] = destino.constScanLine(y)[de];
        } else {
            for (int y = 0; y < alvoH; ++y) {
                auto *l = reinterpret_cast<quint32 *>(destino.scanLine(y));
                l[para] = l[de];
            }
        }
    };

    // Every line is decoded, as Qt's reader does: a file that is damaged after the last row
    // the copy needs fails here exactly as it failed there.
    size_t p = 0;
    const auto altura = static_cast<int>(info.output_height);
    for (int r = 0; r < altura; ++r) {
        if (!lerLinha(&info, linha.data()))
            throw ImagemNaoPreparadaException(ilegivel, textoErro(erro));
        // p never needs to go back, as both the requests and r ascend. For requests (0,2) (0,3),
        // row 0 is gathered into 2 and repeated into 3; a row with no request is just overwritten
        // by the next.
        if (p < pedidos.size() && pedidos[p].first == r) {
            const int primeiro = pedidos[p].second;
            recolher(primeiro);
            for (++p; p < pedidos.size() && pedidos[p].first == r; ++p)
                repetir(primeiro, pedidos[p].second);
        }
    }
    if (!terminar(&info))
        throw ImagemNaoPreparadaException(ilegivel, textoErro(erro));

    // QImage wants dots per metre. Unit 1 is dots per inch: 72 becomes int(7200 / 2.54) = 2834.
    // Unit 2 is dots per centimetre: 28 becomes 2800. Other units carry no physical density, and
    // the image keeps its default.
    if (info.density_unit == 1) {
        destino.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        destino.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {
        destino.setDotsPerMeterX(int(100. * info.X_density));
        destino.setDotsPerMeterY(int(100. * info.Y_density));
    }
    if (!icc.isEmpty())
        destino.setColorSpace(QColorSpace::fromIccProfile(icc));
    return destino;
}
