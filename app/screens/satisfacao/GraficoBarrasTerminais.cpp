/*
 * barrasDe reduces each group of a report to a Barra, definirBarras keeps the list and derives the
 * height and the accessible description from it, and paintEvent draws from that list alone. The
 * painted text and the description both come from textoAoLado, so a change there reaches sight and
 * screen reader together.
 */
#include "screens/satisfacao/GraficoBarrasTerminais.h"

#include "satisfacao/NivelSatisfacao.h"
#include "satisfacao/RelatorioAgrupado.h"
#include "satisfacao/textosSatisfacao.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace T = TextosSatisfacao;

namespace {
constexpr int kMargem = 8;
constexpr int kLarguraRotuloMaxima = 180;
constexpr int kLarguraTexto = 170;

// Grey stands for no average. Otherwise the average is rounded to a grade and held within 1 to 5
// before the lookup: 3.6 takes the colour of 4, and 0.4 rounds to 0 and takes that of 1.
QColor corDaMedia(std::optional<double> media)
{
    if (!media)
        return QColor(0xBD, 0xBD, 0xBD);
    const int nota = std::clamp(int(std::lround(*media)), 1, 5);
    return Niveis::cor(Niveis::getByValue(nota));
}
} // namespace

GraficoBarrasTerminais::GraficoBarrasTerminais(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(u"graficoTerminais"_s);
    setAccessibleName(u"Comparação dos terminais"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<GraficoBarrasTerminais::Barra> GraficoBarrasTerminais::barrasDe(const RelatorioAgrupado &r)
{
    QList<Barra> barras;
    for (const GrupoSatisfacao &g : r.grupos) {
        if (g.atual.votos() == 0)
            continue; // voted only in the previous period: nothing to draw
        Barra b;
        b.rotulo = g.rotulo;
        b.indice = g.atual.indice();
        b.votos = g.atual.votos();
        b.cor = corDaMedia(g.atual.media());
        b.classificado = r.classificado(g);
        if (const auto dif = T::diferencaExibida(g.atual, g.anterior))
            b.tendencia = T::seta(dif) + u' ' + T::diferenca(dif);
        barras << b;
    }
    return barras;
}

QString GraficoBarrasTerminais::textoAoLado(const Barra &b)
{
    QString texto = T::indice(b.indice) + u" · "_s + T::votos(b.votos);
    if (!b.tendencia.isEmpty())
        texto += u" · "_s + b.tendencia;
    if (!b.classificado)
        texto += u" (poucos votos)"_s;
    return texto;
}

void GraficoBarrasTerminais::definirBarras(const QList<Barra> &barras)
{
    m_barras = barras;
    QStringList descricao;
    for (const Barra &b : barras)
        descricao << b.rotulo + u": "_s + textoAoLado(b);
    setAccessibleDescription(descricao.isEmpty() ? u"Nenhum voto no período."_s : descricao.join(u"; "_s));
    // The height follows the number of bars, so it is fixed again with each new list: 3 bars need
    // 3 * 30 + 2 * 8 = 106 pixels.
    setFixedHeight(sizeHint().height());
    updateGeometry();
    update();
}

QSize GraficoBarrasTerminais::sizeHint() const
{
    // An empty chart still counts as one row, 46 pixels high, which leaves room for its message.
    return QSize(560, std::max<int>(1, int(m_barras.size())) * kAlturaBarra + 2 * kMargem);
}

QSize GraficoBarrasTerminais::minimumSizeHint() const
{
    return QSize(360, sizeHint().height());
}

void GraficoBarrasTerminais::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    if (m_barras.isEmpty()) {
        p.setPen(QColor(0x54, 0x6E, 0x7A));
        p.drawText(rect(), Qt::AlignCenter, u"Nenhum voto no período."_s);
        return;
    }
    // The row is split into name, bars and text. At a width of 560 the name gets 140, the bars
    // start at 156 and are 226 wide, zero lies at 269 and one index point is 1.13 pixels.
    const int larguraRotulo = std::min(kLarguraRotuloMaxima, width() / 4);
    const int inicioBarras = kMargem + larguraRotulo + kMargem;
    // The floor of 40 keeps the scale positive when the widget is very narrow.
    const int larguraBarras = std::max(40, width() - inicioBarras - kLarguraTexto - kMargem);
    const double zero = inicioBarras + larguraBarras / 2.0;
    const double escala = larguraBarras / 200.0; // −100 … +100

    p.setPen(QPen(QColor(0x90, 0xA4, 0xAE), 1, Qt::DashLine));
    // Drawn before the bars, so they cover the zero line where they meet it.
    p.drawLine(QPointF(zero, kMargem / 2.0), QPointF(zero, height() - kMargem / 2.0));
    for (int i = 0; i < m_barras.size(); ++i) {
        const Barra &b = m_barras.at(i);
        const int topo = kMargem + i * kAlturaBarra;
        const QRect linha(0, topo, width(), kAlturaBarra);
        p.setPen(QColor(0x26, 0x32, 0x38));
        p.drawText(QRect(kMargem, topo, larguraRotulo, kAlturaBarra), Qt::AlignVCenter | Qt::AlignRight,
                   fm.elidedText(b.rotulo, Qt::ElideRight, larguraRotulo));
        // A missing index is drawn as 0, and the minimum width below still leaves a bar of 2
        // pixels at the zero line.
        const double valor = b.indice.value_or(0);
        // Faded before the outline colour is derived from it, so the outline fades too.
        QColor cor = b.cor;
        if (!b.classificado)
            cor.setAlpha(90);
        // A rectangle grows to the right, so a negative bar starts at its far end: with the
        // numbers above, −50 starts at 269 − 56.5 = 212.5 and ends at zero.
        const double x0 = valor < 0 ? zero + valor * escala : zero;
        const QRectF barra(x0, topo + 6, std::max(2.0, std::abs(valor) * escala), kAlturaBarra - 12);
        p.setPen(QPen(cor.darker(140), 1));
        p.setBrush(cor);
        p.drawRoundedRect(barra, 3, 3);
        p.setPen(QColor(0x37, 0x47, 0x4F));
        p.drawText(QRect(inicioBarras + larguraBarras + kMargem, linha.top(), kLarguraTexto, kAlturaBarra),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(textoAoLado(b), Qt::ElideRight, kLarguraTexto));
    }
}
