#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QString>

#include <optional>

// Width ÷ height of the picture in the file, or absent when it is not a readable image (a
// video, for example). Thread-safe: media checks call it on workers.
std::optional<double> getAspectRatio(const QString &caminho);

// The EXIF orientation of a PNG ("eXIf" chunk) or WebP ("EXIF" chunk) file, whose Qt readers
// ignore it, as the transformation that displays the picture upright; none when the file
// carries no valid orientation or is of another format.
QImageIOHandler::Transformations orientacaoExif(const QString &caminho, const QByteArray &formato);

// The orientation tag (0x0112) of the first image directory of an EXIF block (a TIFF header,
// with or without the "Exif\0\0" prefix JPEG uses); none when absent or invalid.
QImageIOHandler::Transformations orientacaoDoBlocoExif(const QByteArray &exif);
