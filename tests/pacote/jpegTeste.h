/*
 * Makes test pictures and encodes them as JPEG in memory, with the colour model, sampling, scan
 * layout, restarts, quality, ICC profile and density chosen by the caller. imagemFotografica
 * computes the same pixels for the same size and seed; codificarJpeg takes that or another QImage
 * and returns the bytes of a whole JPEG. Nothing is shared between calls.
 */
#pragma once

// JPEG fixtures of the kinds shops' cameras and programs write, encoded with libjpeg directly
// (Qt's writer makes only baseline 4:2:0 colour or grey).

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

struct OpcoesJpeg
{
    enum Cor { Ycc, Cinza, Cmyk, Ycck };
    Cor cor = Ycc;
    int h = 2; // luma sampling factors: 2x2 is 4:2:0, 1x1 is 4:4:4
    int v = 2;
    bool progressivo = false;
    int reinicio = 0; // restart interval in MCU rows
    int qualidade = 90;
    QByteArray icc;
    int unidadeDensidade = 0;
    int densidadeX = 1;
    int densidadeY = 1;
};

inline QByteArray codificarJpeg(const QImage &entrada, const OpcoesJpeg &o)
{
    const QImage img = entrada.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct c;
    jpeg_error_mgr erro;
    // The standard handler ends the process on a libjpeg error, so the calls below return no
    // status to check.
    c.err = jpeg_std_error(&erro);
    jpeg_create_compress(&c);
    unsigned char *memoria = nullptr;
    unsigned long tamanho = 0;
    // With a null pointer libjpeg allocates the output with malloc and the caller owns it, hence
    // the free after the copy.
    jpeg_mem_dest(&c, &memoria, &tamanho);
    c.image_width = img.width();
    c.image_height = img.height();
    const bool quatro = o.cor == OpcoesJpeg::Cmyk || o.cor == OpcoesJpeg::Ycck;
    c.input_components = o.cor == OpcoesJpeg::Cinza ? 1 : quatro ? 4 : 3;
    c.in_color_space = o.cor == OpcoesJpeg::Cinza ? JCS_GRAYSCALE : quatro ? JCS_CMYK : JCS_RGB;
    // Resets the parameters from in_color_space, so the choices below must follow it or be lost.
    jpeg_set_defaults(&c);
    if (o.cor == OpcoesJpeg::Ycck)
        jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, o.qualidade, TRUE);
    if (o.cor != OpcoesJpeg::Cinza) {
        c.comp_info[0].h_samp_factor = o.h;
        c.comp_info[0].v_samp_factor = o.v;
    }
    // The scan script depends on the colour space and the component count, so this comes after
    // both are settled.
    if (o.progressivo)
        jpeg_simple_progression(&c);
    c.restart_in_rows = o.reinicio;
    c.density_unit = static_cast<UINT8>(o.unidadeDensidade);
    c.X_density = static_cast<UINT16>(o.densidadeX);
    c.Y_density = static_cast<UINT16>(o.densidadeY);
    jpeg_start_compress(&c, TRUE);
    // The profile markers belong between the start of compression and the first row.
    if (!o.icc.isEmpty())
        jpeg_write_icc_profile(&c, reinterpret_cast<const JOCTET *>(o.icc.constData()),
                               static_cast<unsigned>(o.icc.size()));
    std::vector<JSAMPLE> linha(size_t(img.width()) * 4);
    while (c.next_scanline < c.image_height) {
        const auto *px = reinterpret_cast<const QRgb *>(img.constScanLine(int(c.next_scanline)));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = px[x];
            if (o.cor == OpcoesJpeg::Cinza) {
                linha[x] = JSAMPLE(qGray(p));
            } else if (quatro) {
                linha[x * 4] = JSAMPLE(255 - qRed(p));
                linha[x * 4 + 1] = JSAMPLE(255 - qGreen(p));
                linha[x * 4 + 2] = JSAMPLE(255 - qBlue(p));
                // K does not come from the picture: x=40 on row 10 gives 280 + 30 = 310, and 310 %
                // 256 = 54.
                linha[x * 4 + 3] = JSAMPLE((x * 7 + int(c.next_scanline) * 3) % 256);
            } else {
                linha[x * 3] = JSAMPLE(qRed(p));
                linha[x * 3 + 1] = JSAMPLE(qGreen(p));
                linha[x * 3 + 2] = JSAMPLE(qBlue(p));
            }
        }
        JSAMPROW r = linha.data();
        // Advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray bytes(reinterpret_cast<const char *>(memoria), qsizetype(tamanho));
    std::free(memoria);
    return bytes;
}

// A busy picture: smooth gradients with sharp edges and noise, so that every DCT coefficient
// and the chroma upsampling matter.
inline QImage imagemFotografica(int w, int h, quint32 semente = 1)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 s = semente;
    for (int y = 0; y < h; ++y) {
        auto *px = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Unsigned overflow wraps, which keeps the sequence defined and repeatable; the top 5
            // bits give noise from 0 to 31.
            s = s * 1664525u + 1013904223u;
            const int ruido = int(s >> 27);
            const bool borda = ((x / 7) + (y / 5)) % 3 == 0;
            px[x] = qRgb((x * 255 / std::max(1, w - 1) + ruido) % 256,
                         borda ? 230 : (y * 255 / std::max(1, h - 1)), ((x ^ y) + ruido * 3) % 256);
        }
    }
    return img;
}
