#pragma once

#include <QList>

#include <algorithm>
#include <cmath>

// Splits a list into the worker batches: size max(10, round(n / 8)), halves away from zero;
// full batches while they fit strictly before the end, then the rest (possibly empty).
template <typename T> QList<QList<T>> separarLotes(const QList<T> &lista)
{
    const qsizetype n = lista.size();
    const qsizetype tamanho = std::max<qsizetype>(10, static_cast<qsizetype>(std::lround(n / 8.0)));
    QList<QList<T>> lotes;
    qsizetype pos = 0;
    while (pos + tamanho < n) {
        lotes << lista.mid(pos, tamanho);
        pos += tamanho;
    }
    lotes << lista.mid(pos);
    return lotes;
}
