#pragma once

#include "pacote/midias/amostragemImagem.h"

#include <QImage>
#include <QImageIOHandler>
#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

// Decoded pictures above this size are skipped (decompression bombs); JPEGs are decoded line by
// line instead, and only libjpeg's own buffers (a progressive file keeps all its coefficients)
// are held to it.
inline constexpr int kLimiteDecodificacaoMB = 256;

// Nearest-neighbour resize to a height of 400 with the EXIF orientation folded into the
// sampling: the result equals orienting the whole picture first and then sampling it.
QImage resizeImage(const QImage &origem,
                   QImageIOHandler::Transformations orientacao = QImageIOHandler::TransformationNone);

// JPEG at quality 50 and back: the answer carries the quality-50 artefacts.
QImage compressJpgImage(const QImage &imagem);

// The format a picture's resized copy is written in, by the extension of its name (lower
// case): "jpeg" for jpg and jpeg, "gif" (our own writer), "png", "bmp", or any other format the
// image writer knows; absent when the extension names none, and such a file gets no copy. The
// one rule of which pictures a run prepares, and so hashes, lists and compares.
std::optional<QByteArray> formatoDaCopia(const QString &caminho);

// Writes by the name's extension (formatoDaCopia): JPEG at quality 100, the others at their
// writer's defaults. Answers false when the extension names no known format; throws Excecao
// when writing fails.
bool gravarImagemPorExtensao(const QImage &imagem, const QString &destino);

// A picture that could not be prepared, with the reason in the operator's words.
struct ImagemIgnorada
{
    QString nome;
    QString motivo;
    bool operator==(const ImagemIgnorada &) const = default;
};

// Resizes pictures into the folder, one at a time, reusing one decode buffer.
class AjustadorImagens
{
public:
    explicit AjustadorImagens(QString pastaAjustadas, int limiteDecodificacaoMB = kLimiteDecodificacaoMB);

    // Answers why the picture could not be prepared, after removing its copy from an earlier
    // run (a package must never ship an older picture under the name); absent when the copy
    // was written or the file is no picture at all (skipped silently). Throws only when that
    // older copy cannot be removed.
    std::optional<QString> ajustar(const QString &arquivo);

private:
    void ajustarOuFalhar(const QString &arquivo);
    void prepararBuffer(QSize tamanho, QImage::Format formato);

    struct Liberar
    {
        void operator()(uchar *p) const { std::free(p); }
    };
    QString m_pastaAjustadas;
    int m_limiteMB;
    std::unique_ptr<uchar, Liberar> m_bloco; // declared before the image that points into it
    size_t m_capacidade = 0;
    QImage m_buffer;
};
