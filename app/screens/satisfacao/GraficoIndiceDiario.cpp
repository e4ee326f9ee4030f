/*
 * diasDe turns report groups into days, definirDias stores them and asks for a repaint, and
 * paintEvent draws grid, dates, both lines and the legend. Plotted positions go through posicao,
 * which maps a day's place in the list and an index to pixels, so grid, lines and dots line up
 * with what ponto returns. Geometry is worked out from the current widget size on each call, so a
 * resize leaves nothing stale.
 */
#include "screens/satisfacao/GraficoIndiceDiario.h"

#include "satisfacao/RelatorioAgrupado.h"
#include "satisfacao/textosSatisfacao.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QColor kAtual(0x15, 0x65, 0xC0);
const QColor kAnterior(0x90, 0xA4, 0xAE);
const QColor kTexto(0x54, 0x6E, 0x7A);
// Margins around the plot: the left one holds the scale's numbers, the top one the legend and the
// bottom one the dates.
constexpr int kEsquerda = 44;
constexpr int kDireita = 12;
constexpr int kTopo = 28;
constexpr int kBase = 28;
// Most date labels under the axis; the others are left out evenly.
constexpr int kRotulosMaximos = 8;
} // namespace

GraficoIndiceDiario::GraficoIndiceDiario(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(u"graficoIndiceDiario"_s);
    setAccessibleName(u"Índice de satisfação por dia"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QList<GraficoIndiceDiario::Dia> GraficoIndiceDiario::diasDe(const RelatorioAgrupado &r)
{
    QList<Dia> dias;
    // Each group gives one day in the report's order, even without votes, so that the line can
    // break there. The key has to be an ISO date; another text gives an invalid date, whose label
    // is empty.
    for (const GrupoSatisfacao &g : r.grupos)
        dias << Dia{QDate::fromString(g.chave, Qt::ISODate), g.atual.indice(), g.anterior.indice(),
                    g.atual.votos()};
    return dias;
}

void GraficoIndiceDiario::definirDias(const QList<Dia> &dias)
{
    m_dias = dias;
    QStringList descricao;
    for (const Dia &d : dias) {
        // Days without an index are left out of the spoken text, which covers the current period
        // only.
        if (d.indice)
            descricao << d.data.toString(u"dd/MM"_s) + u": "_s + TextosSatisfacao::indice(d.indice);
    }
    setAccessibleDescription(descricao.isEmpty() ? u"Nenhum voto no período."_s : descricao.join(u"; "_s));
    update();
}

QRectF GraficoIndiceDiario::areaGrafico() const
{
    // The floor of 10 keeps both sides positive in a tiny widget.
    return QRectF(kEsquerda, kTopo, std::max(10, width() - kEsquerda - kDireita),
                  std::max(10, height() - kTopo - kBase));
}

QPointF GraficoIndiceDiario::posicao(int dia, double indice) const
{
    const QRectF a = areaGrafico();
    // Days are spaced by their place in the list, not by date. In a plot 504 wide starting at 44,
    // day 2 of 5 lies at 44 + 504 * 2 / 4 = 296. A single day goes to the centre, which also
    // avoids dividing by zero.
    const double x =
        m_dias.size() <= 1 ? a.center().x() : a.left() + a.width() * dia / double(m_dias.size() - 1);
    // +100 is the top edge and −100 the bottom one: with a top of 28 and a height of 204, an index
    // of 50 lies at 28 + 204 * 50 / 200 = 79.
    const double y = a.top() + a.height() * (100.0 - std::clamp(indice, -100.0, 100.0)) / 200.0;
    return QPointF(x, y);
}

std::optional<QPointF> GraficoIndiceDiario::ponto(int dia) const
{
    if (dia < 0 || dia >= m_dias.size() || !m_dias.at(dia).indice)
        return std::nullopt;
    return posicao(dia, *m_dias.at(dia).indice);
}

void GraficoIndiceDiario::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF a = areaGrafico();
    const QFontMetrics fm(font());

    // Grid: −100, −50, 0, +50, +100; the zero line stronger.
    for (int v = -100; v <= 100; v += 50) {
        // Only y is used, so day 0 serves even when the list is empty.
        const double y = posicao(0, v).y();
        p.setPen(QPen(v == 0 ? QColor(0x78, 0x90, 0x9C) : QColor(0xE0, 0xE0, 0xE0), v == 0 ? 1.5 : 1));
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
        p.setPen(kTexto);
        p.drawText(QRectF(0, y - 10, kEsquerda - 6, 20), Qt::AlignRight | Qt::AlignVCenter,
                   TextosSatisfacao::indice(double(v)));
    }
    if (m_dias.isEmpty()) {
        p.setPen(kTexto);
        p.drawText(a, Qt::AlignCenter, u"Nenhum voto no período."_s);
        return;
    }
    // Division rounded up: 30 days give 37 / 8 = 4, so days 0, 4 … 28 get the 8 labels; up to 8
    // days, each gets one.
    const int passo = std::max<int>(1, int((m_dias.size() + kRotulosMaximos - 1) / kRotulosMaximos));
    p.setPen(kTexto);
    for (int i = 0; i < m_dias.size(); i += passo) {
        const double x = posicao(i, 0).x();
        p.drawText(QRectF(x - 30, a.bottom() + 6, 60, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   m_dias.at(i).data.toString(u"dd/MM"_s));
    }

    // A line per run of days with votes, for each period.
    const auto desenhar = [&](bool anterior, const QPen &caneta) {
        QPainterPath caminho;
        bool aberto = false;
        for (int i = 0; i < m_dias.size(); ++i) {
            const auto valor = anterior ? m_dias.at(i).indiceAnterior : m_dias.at(i).indice;
            if (!valor) {
                aberto = false;
                continue;
            }
            const QPointF pt = posicao(i, *valor);
            // After a gap the path moves instead of drawing. A day alone between two gaps thus
            // adds no line, and in the current period only its dot shows it.
            if (aberto)
                caminho.lineTo(pt);
            else
                caminho.moveTo(pt);
            aberto = true;
        }
        p.setPen(caneta);
        p.setBrush(Qt::NoBrush);
        p.drawPath(caminho);
        if (anterior)
            return;
        p.setBrush(kAtual);
        for (int i = 0; i < m_dias.size(); ++i) {
            if (const auto pt = ponto(i))
                p.drawEllipse(*pt, 3.5, 3.5);
        }
    };
    // The previous period goes first, so the current line lies on top where they cross.
    desenhar(true, QPen(kAnterior, 1.5, Qt::DashLine));
    desenhar(false, QPen(kAtual, 2.5));

    // Legend above the plot.
    p.setPen(QPen(kAtual, 2.5));
    p.drawLine(QPointF(a.left(), 12), QPointF(a.left() + 20, 12));
    p.setPen(kTexto);
    p.drawText(QPointF(a.left() + 26, 16), u"Período"_s);
    // The second sample starts after the first text: 26 to its start, its width, and a gap of 14.
    const double x2 = a.left() + 40 + fm.horizontalAdvance(u"Período"_s);
    p.setPen(QPen(kAnterior, 1.5, Qt::DashLine));
    p.drawLine(QPointF(x2, 12), QPointF(x2 + 20, 12));
    p.setPen(kTexto);
    p.drawText(QPointF(x2 + 26, 16), u"Período anterior"_s);
}
