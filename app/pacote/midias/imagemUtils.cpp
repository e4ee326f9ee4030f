#include "pacote/midias/imagemUtils.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

std::optional<double> getAspectRatio(const QString &caminho)
{
    // QImageReader picks the decoder by extension and falls back to the content. Only the
    // header is read: the size is all the media checks need, and they run every few minutes.
    QImageReader leitor(caminho);
    if (!leitor.canRead())
        return std::nullopt;
    const QSize tamanho = leitor.size();
    if (!tamanho.isValid() || tamanho.height() <= 0)
        return std::nullopt;
    return static_cast<double>(tamanho.width()) / tamanho.height();
}

namespace {

// EXIF blocks are small; a chunk that claims more is not one we read.
constexpr quint32 kMaiorBlocoExif = 1 << 20;

QImageIOHandler::Transformations paraTransformacao(quint16 orientacao)
{
    switch (orientacao) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// PNG: chunks (length, type, data, CRC) up to the image data, where "eXIf" must come.
QByteArray exifPng(QFile &f)
{
    if (f.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return {};
    for (;;) {
        const QByteArray cabecalho = f.read(8);
        if (cabecalho.size() != 8)
            return {};
        const quint32 tamanho = qFromBigEndian<quint32>(cabecalho.constData());
        const QByteArray tipo = cabecalho.mid(4);
        if (tipo == "IDAT" || tipo == "IEND")
            return {};
        if (tipo == "eXIf")
            return tamanho <= kMaiorBlocoExif ? f.read(tamanho) : QByteArray();
        if (!f.seek(f.pos() + qint64(tamanho) + 4))
            return {};
    }
}

// WebP: a RIFF file of chunks (four-character code, little-endian size, data padded to even);
// "EXIF" comes after the image data.
QByteArray exifWebp(QFile &f)
{
    const QByteArray riff = f.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8) != "WEBP")
        return {};
    for (;;) {
        const QByteArray cabecalho = f.read(8);
        if (cabecalho.size() != 8)
            return {};
        const quint32 tamanho = qFromLittleEndian<quint32>(cabecalho.constData() + 4);
        if (cabecalho.startsWith("EXIF"))
            return tamanho <= kMaiorBlocoExif ? f.read(tamanho) : QByteArray();
        if (!f.seek(f.pos() + qint64(tamanho) + (tamanho & 1)))
            return {};
    }
}

} // namespace

QImageIOHandler::Transformations orientacaoDoBlocoExif(const QByteArray &bloco)
{
    const QByteArray tiff = bloco.startsWith(QByteArray("Exif\0\0", 6)) ? bloco.mid(6) : bloco;
    if (tiff.size() < 8)
        return QImageIOHandler::TransformationNone;
    const bool intel = tiff.startsWith("II");
    if (!intel && !tiff.startsWith("MM"))
        return QImageIOHandler::TransformationNone;
    const auto u16 = [&](qsizetype pos) {
        return intel ? qFromLittleEndian<quint16>(tiff.constData() + pos)
                     : qFromBigEndian<quint16>(tiff.constData() + pos);
    };
    const auto u32 = [&](qsizetype pos) {
        return intel ? qFromLittleEndian<quint32>(tiff.constData() + pos)
                     : qFromBigEndian<quint32>(tiff.constData() + pos);
    };
    if (u16(2) != 42)
        return QImageIOHandler::TransformationNone;
    const quint32 diretorio = u32(4);
    if (diretorio > quint32(tiff.size()) || tiff.size() - diretorio < 2)
        return QImageIOHandler::TransformationNone;
    const int entradas = u16(diretorio);
    for (int i = 0; i < entradas; ++i) {
        const qsizetype pos = qsizetype(diretorio) + 2 + qsizetype(i) * 12;
        if (pos + 12 > tiff.size())
            break;
        // Orientation: one SHORT, held in the first two bytes of the value field.
        if (u16(pos) == 0x0112)
            return u16(pos + 2) == 3 && u32(pos + 4) == 1 ? paraTransformacao(u16(pos + 8))
                                                          : QImageIOHandler::TransformationNone;
    }
    return QImageIOHandler::TransformationNone;
}

QImageIOHandler::Transformations orientacaoExif(const QString &caminho, const QByteArray &formato)
{
    if (formato != "png" && formato != "webp")
        return QImageIOHandler::TransformationNone;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QImageIOHandler::TransformationNone;
    return orientacaoDoBlocoExif(formato == "png" ? exifPng(f) : exifWebp(f));
}
