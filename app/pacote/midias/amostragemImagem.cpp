/*
 * Works out the size of a picture's copy and which decoded pixel feeds each of its pixels.
 * tamanhoAjustado applies the orientation and fixes the height; mapaAmostragem then builds two
 * index tables by sending sample points through paraBruto. verificarTamanhoAjustado belongs before
 * it, because mapaAmostragem allocates by the copy's width without checking the limit.
 */
#include "pacote/midias/amostragemImagem.h"

#include "pacote/midias/ImagemNaoPreparadaException.h"

#include <algorithm>
#include <limits>

namespace {

QSize tamanhoOrientado(QSize bruto, QImageIOHandler::Transformations t)
{
    return t.testFlag(QImageIOHandler::TransformationRotate90) ? bruto.transposed() : bruto;
}

// Maps a pixel of the oriented picture back to the decoded (raw) one. Qt orients by mirroring
// and flipping first, then rotating 90 degrees clockwise.
QPoint paraBruto(int ox, int oy, QSize bruto, QImageIOHandler::Transformations t)
{
    // The steps are undone in reverse: first the turn, then mirror and flip. In a 4x3 raw picture
    // that was only turned, the oriented (0, 0) comes from raw (0, 2).
    int mx = ox;
    int my = oy;
    if (t.testFlag(QImageIOHandler::TransformationRotate90)) {
        mx = oy;
        my = bruto.height() - 1 - ox;
    }
    const int rx = t.testFlag(QImageIOHandler::TransformationMirror) ? bruto.width() - 1 - mx : mx;
    const int ry = t.testFlag(QImageIOHandler::TransformationFlip) ? bruto.height() - 1 - my : my;
    return {rx, ry};
}

} // namespace

// Both sides of the raw size must be above zero, as the oriented height is a divisor. 600x800
// gives 300x400; 1x1000 gives a width of 0.4, raised to 1.
QSize tamanhoAjustado(QSize bruto, QImageIOHandler::Transformations orientacao)
{
    const QSize orientado = tamanhoOrientado(bruto, orientacao);
    const double largura = static_cast<double>(orientado.width()) / orientado.height() * kAlturaAjustada;
    // A 1-pixel-high picture of a format without JPEG's size limit would overflow an int.
    if (largura >= static_cast<double>(std::numeric_limits<int>::max()))
        return {std::numeric_limits<int>::max(), kAlturaAjustada};
    return {std::max(1, static_cast<int>(largura)), kAlturaAjustada};
}

MapaAmostragem mapaAmostragem(QSize bruto, QImageIOHandler::Transformations orientacao)
{
    MapaAmostragem mapa;
    mapa.alvo = tamanhoAjustado(bruto, orientacao);
    mapa.girado = orientacao.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize orientado = tamanhoOrientado(bruto, orientacao);
    const double escalaX = static_cast<double>(orientado.width()) / mapa.alvo.width();
    const double escalaY = static_cast<double>(orientado.height()) / mapa.alvo.height();
    const int w = mapa.alvo.width();
    const int h = mapa.alvo.height();
    // Each raw coordinate depends on a single copy coordinate, so the other one can be passed as
    // 0.
    if (!mapa.girado) {
        mapa.linhaBruta.resize(h);
        mapa.colunaBruta.resize(w);
        for (int y = 0; y < h; ++y)
            mapa.linhaBruta[y] = paraBruto(0, static_cast<int>(y * escalaY), bruto, orientacao).y();
        for (int x = 0; x < w; ++x)
            mapa.colunaBruta[x] = paraBruto(static_cast<int>(x * escalaX), 0, bruto, orientacao).x();
    } else {
        // For an 800x600 raw picture that is only turned, the copy is 300x400 and escalaX is 2:
        // copy columns 0 and 1 take raw rows 599 and 597.
        mapa.linhaBruta.resize(w);
        mapa.colunaBruta.resize(h);
        for (int x = 0; x < w; ++x)
            mapa.linhaBruta[x] = paraBruto(static_cast<int>(x * escalaX), 0, bruto, orientacao).y();
        for (int y = 0; y < h; ++y)
            mapa.colunaBruta[y] = paraBruto(0, static_cast<int>(y * escalaY), bruto, orientacao).x();
    }
    return mapa;
}

QString textoTamanho(QSize tamanho)
{
    return QString::number(tamanho.width()) + QLatin1Char('x') + QString::number(tamanho.height());
}

void verificarTamanhoAjustado(QSize bruto, QImageIOHandler::Transformations orientacao)
{
    const QSize alvo = tamanhoAjustado(bruto, orientacao);
    // 1000x3 would need 133333 pixels and is refused. The int maximum marks a width that was
    // capped, hence its separate wording.
    if (alvo.width() > kLarguraMaximaAjustada)
        throw ImagemNaoPreparadaException(
            QStringLiteral("proporção extrema: a cópia de %1 pixels de altura teria %2 pixels de largura "
                           "(máximo %3)")
                .arg(kAlturaAjustada)
                .arg(alvo.width() == std::numeric_limits<int>::max() ? QStringLiteral("mais de 2 bilhões de")
                                                                     : QString::number(alvo.width()))
                .arg(kLarguraMaximaAjustada),
            textoTamanho(bruto));
}
