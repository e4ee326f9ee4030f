#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QString>

#include <cstddef>

// Decodes a JPEG one scan line at a time and keeps only the pixels that the copy takes: the
// same copy, pixel for pixel, as decoding the whole picture with Qt's reader (which uses the
// same libjpeg with the same settings) and calling resizeImage, without ever holding the
// decoded picture. libjpeg's own buffers are capped at `limiteBytes` (only a progressive file
// needs large ones: it keeps every coefficient until its last scan). Throws
// ImagemNaoPreparadaException when the file cannot be decoded within that.
QImage ajustarJpegPorLinhas(const QString &arquivo, QImageIOHandler::Transformations orientacao,
                            size_t limiteBytes);
