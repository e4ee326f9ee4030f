/* Writes a large photo-like JPEG the way phone cameras do (baseline, 4:2:0, quality 90),
 * one row at a time, so a 108-megapixel picture needs no memory to speak of. The content is
 * smooth gradients with sharp edges and noise, so the decoder does real work.
 * Usage: gerar_grande SAIDA LARGURA ALTURA SEMENTE [ORIENTACAO_EXIF] */
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "uso: %s SAIDA LARGURA ALTURA SEMENTE [ORIENTACAO_EXIF]\n", argv[0]);
        return 1;
    }
    FILE *f = fopen(argv[1], "wb");
    if (!f)
        return 1;
    const int w = atoi(argv[2]);
    const int h = atoi(argv[3]);
    unsigned s = (unsigned)atoi(argv[4]);
    const int orientacao = argc > 5 ? atoi(argv[5]) : 0;

    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = (JDIMENSION)w;
    c.image_height = (JDIMENSION)h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    if (orientacao > 0) {
        /* "Exif\0\0", big-endian TIFF header, one directory with the orientation tag. */
        unsigned char exif[6 + 8 + 2 + 12 + 4] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                                  0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        exif[6 + 8 + 2 + 8 + 1] = (unsigned char)orientacao;
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
    }
    JSAMPLE *linha = malloc((size_t)w * 3);
    if (!linha)
        return 1;
    while (c.next_scanline < c.image_height) {
        const int y = (int)c.next_scanline;
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const int ruido = (int)(s >> 27) - 16;
            const int borda = ((x / 97) + (y / 61)) % 5 == 0;
            int r = x * 255 / w + ruido, g = borda ? 40 : y * 255 / h + ruido / 2, b = ((x + y) / 37) % 256 + ruido;
            linha[x * 3] = (JSAMPLE)(r < 0 ? 0 : r > 255 ? 255 : r);
            linha[x * 3 + 1] = (JSAMPLE)(g < 0 ? 0 : g > 255 ? 255 : g);
            linha[x * 3 + 2] = (JSAMPLE)(b < 0 ? 0 : b > 255 ? 255 : b);
        }
        jpeg_write_scanlines(&c, &linha, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    free(linha);
    return fclose(f) == 0 ? 0 : 1;
}
