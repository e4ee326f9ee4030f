/* Decode-only floor: decodes every JPEG named on the command line with libjpeg(-turbo),
 * accurate integer DCT (the default), and throws the pixels away. One buffer serves every
 * picture, grown when needed: a fresh multi-megabyte buffer per picture would add page-fault
 * time that is not decoding. With -l as first argument every row goes to the same one-row
 * buffer instead, as a line-by-line resize reads them. */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

int main(int argc, char **argv)
{
    unsigned char *buf = NULL;
    size_t capacidade = 0;
    const int umaLinha = argc > 1 && strcmp(argv[1], "-l") == 0;
    for (int i = 1 + umaLinha; i < argc; ++i) {
        FILE *f = fopen(argv[i], "rb");
        if (!f)
            continue;
        struct jpeg_decompress_struct d;
        struct jpeg_error_mgr e;
        d.err = jpeg_std_error(&e);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, f);
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&d);
        size_t linha = (size_t)d.output_width * 4;
        const size_t linhas = umaLinha ? 1 : d.output_height;
        if (linha * linhas > capacidade) {
            free(buf);
            capacidade = linha * linhas;
            buf = malloc(capacidade);
            if (!buf)
                return 1;
        }
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = umaLinha ? buf : buf + linha * d.output_scanline;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        fclose(f);
    }
    free(buf);
    return 0;
}
