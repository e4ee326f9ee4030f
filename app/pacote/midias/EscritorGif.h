#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>

// Writes a GIF89a, animated when frames are added one after another; Qt reads GIF but cannot
// write it. Each frame is written whole with its own colour table, so nearest-neighbour copies
// of a GIF keep their exact colours; a frame with more than 255 colours is mapped to a fixed
// colour cube. Pixels with alpha below 128 are transparent. Frames go to the device as they
// come, so a long animation is never held in memory.
class EscritorGif
{
public:
    // `repeticoes` as QImageReader::loopCount: -1 repeats for ever, 0 writes no repeat block,
    // n repeats n times.
    EscritorGif(QIODevice *destino, QSize tela, int repeticoes);
    // Answers false once the device refuses bytes.
    bool adicionar(const QImage &quadro, int atrasoMs);
    bool terminar();

private:
    bool escrever(const QByteArray &bytes);

    QIODevice *m_destino;
    QSize m_tela;
    bool m_ok = true;
};
