#pragma once

#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <vector>

// Where each pixel of a picture's copy comes from: shared by the general resize and the JPEG
// decoder that reads one scan line at a time.

inline constexpr int kAlturaAjustada = 400;
// JPEG cannot hold a wider picture; with the fixed height this also bounds every copy to
// 26 megapixels, whatever the format.
inline constexpr int kLarguraMaximaAjustada = 65500;

// Which decoded pixel each pixel of the copy takes: the oriented W x H picture is sampled at
// (trunc(x * (W / w)), trunc(y * (H / 400))), mapped back to the decoded (raw) picture. The two
// coordinates are separable: without a quarter turn the raw row follows the copy's row and the
// raw column its column; with one, the other way round.
struct MapaAmostragem
{
    QSize alvo;
    bool girado = false;
    // Raw row of each copy row, or of each copy column when girado.
    std::vector<int> linhaBruta;
    // Raw column of each copy column, or of each copy row when girado.
    std::vector<int> colunaBruta;
};

// Size of the copy: height 400, width W / H * 400 cut toward zero (at least 1).
QSize tamanhoAjustado(QSize bruto, QImageIOHandler::Transformations orientacao);
MapaAmostragem mapaAmostragem(QSize bruto, QImageIOHandler::Transformations orientacao);
// Throws ImagemNaoPreparadaException when the copy would be wider than kLarguraMaximaAjustada.
void verificarTamanhoAjustado(QSize bruto, QImageIOHandler::Transformations orientacao);
// "WxH", as failures name a picture's size.
QString textoTamanho(QSize tamanho);
