#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QString>

#include <cstdlib>
#include <memory>

inline constexpr int kAlturaAjustada = 400;
// Decoded pictures above this size are skipped like undecodable files (decompression bombs).
inline constexpr int kLimiteDecodificacaoMB = 256;

// Nearest-neighbour resize to a height of 400 with the EXIF orientation folded into the
// sampling: the result equals orienting the whole picture first and then taking source pixel
// (trunc(x * (W / w)), trunc(y * (H / 400))) of the oriented W x H picture.
QImage resizeImage(const QImage &origem,
                   QImageIOHandler::Transformations orientacao = QImageIOHandler::TransformationNone);

// JPEG at quality 50 and back: the answer carries the quality-50 artefacts.
QImage compressJpgImage(const QImage &imagem);

// Writes by the name's extension (lower case): jpg/jpeg as JPEG quality 100, png, bmp, or any
// other format the writer knows. Answers false when the extension names no known format;
// throws Excecao when writing fails.
bool gravarImagemPorExtensao(const QImage &imagem, const QString &destino);

// Resizes a list of pictures into the folder, one at a time, reusing one decode buffer.
// Calls progresso() once per file, decoded or not. Throws on a write failure.
class AjustadorImagens
{
public:
    explicit AjustadorImagens(QString pastaAjustadas);
    void ajustar(const QString &arquivo);

private:
    void prepararBuffer(QSize tamanho, QImage::Format formato);

    struct Liberar
    {
        void operator()(uchar *p) const { std::free(p); }
    };
    QString m_pastaAjustadas;
    std::unique_ptr<uchar, Liberar> m_bloco; // declared before the image that points into it
    size_t m_capacidade = 0;
    QImage m_buffer;
};
