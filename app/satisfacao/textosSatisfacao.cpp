/*
 * Turns satisfaction figures into the Portuguese texts shown to the operator. Signed figures are
 * rounded by pontos and then written by comSinal, while the average keeps one decimal. Words and
 * arrows are chosen after rounding, so a change of 0.4 already counts as no variation.
 */
#include "satisfacao/textosSatisfacao.h"

#include <cmath>

namespace {
const QString kMenos = QStringLiteral("\u2212");
const QString kNenhum = QStringLiteral("\u2014");

// Whole points, half away from zero; never "-0".
qint64 pontos(double valor)
{
    // 2.5 gives 3 and -2.5 gives -3; -0.4 rounds to -0.0, which compares equal to 0 below.
    const double r = std::round(valor);
    return r == 0 ? 0 : qint64(r);
}

QString comSinal(qint64 valor)
{
    if (valor > 0)
        return QLatin1Char('+') + QString::number(valor);
    // The number is negated so that it brings no hyphen of its own: -20 becomes kMenos followed by
    // 20.
    if (valor < 0)
        return kMenos + QString::number(-valor);
    return QStringLiteral("0");
}
} // namespace

namespace TextosSatisfacao {

QString indice(std::optional<double> valor)
{
    return valor ? comSinal(pontos(*valor)) : kNenhum;
}

QString media(std::optional<double> valor)
{
    if (!valor)
        return kNenhum;
    // QString::number writes a point whatever the locale, so the comma is put in by hand: 3.94
    // gives "3,9".
    return QString::number(*valor, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString diferenca(std::optional<double> valor)
{
    return valor ? comSinal(pontos(*valor)) : kNenhum;
}

QString seta(std::optional<double> valor)
{
    if (!valor)
        return QString();
    const qint64 p = pontos(*valor);
    return p > 0 ? QStringLiteral("\u2191") : p < 0 ? QStringLiteral("\u2193") : QStringLiteral("=");
}

QString comparacao(qint64 dias)
{
    return dias == 1 ? QStringLiteral("em relação ao dia anterior")
                     : QStringLiteral("em relação aos %1 dias anteriores").arg(dias);
}

QString tendencia(std::optional<double> valor, qint64 dias)
{
    if (!valor)
        return dias == 1 ? QStringLiteral("sem votos para comparar no dia anterior")
                         : QStringLiteral("sem votos para comparar nos %1 dias anteriores").arg(dias);
    const qint64 p = pontos(*valor);
    if (p == 0)
        return QStringLiteral("sem variação ") + comparacao(dias);
    const QString unidade = (p == 1 || p == -1) ? QStringLiteral(" ponto ") : QStringLiteral(" pontos ");
    return comSinal(p) + unidade + comparacao(dias);
}

std::optional<double> diferencaExibida(const ContagemNotas &agora, const ContagemNotas &antes)
{
    const auto a = agora.indice();
    const auto b = antes.indice();
    if (!a || !b)
        return std::nullopt;
    // With 10.4 now and 9.6 before this gives 10 - 10 = 0, while rounding the exact difference of
    // 0.8 would show 1 beside two equal indexes.
    return double(pontos(*a) - pontos(*b));
}

QString votos(qint64 quantidade)
{
    return QString::number(quantidade) +
           (quantidade == 1 ? QStringLiteral(" voto") : QStringLiteral(" votos"));
}

} // namespace TextosSatisfacao
