#include "pacote/imagemUtils.h"

#include <QImageReader>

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
