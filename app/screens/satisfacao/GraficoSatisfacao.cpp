/*
 * Draws a ring whose touched section stands out, with two pie series holding the same slices:
 * m_base shows them all, while m_destaque is larger and transparent except for the touched one.
 * definirSecoes fills both, tocar picks the section, aplicarGeometria works out the radii and then
 * has desenharTitulos rebuild the texts. Slice i of either series and m_secoes[i] are the same
 * section, so the three have to be filled together and in the same order.
 */
#include "screens/satisfacao/GraficoSatisfacao.h"

#include "widgedsUteis/Tema.h"

#include <QChart>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QPieSeries>
#include <QPieSlice>

#include <QtMath>

#include <algorithm>

QString GraficoSatisfacao::tituloPercentual(int contagem, int total)
{
    // A total of zero gives "0.0%" instead of a division by zero; 1 of 3 gives "33.3%".
    const double percentual = total > 0 ? contagem * 100.0 / total : 0.0;
    return QString::number(percentual, 'f', 1) + QLatin1Char('%');
}

QList<GraficoSatisfacao::Secao> GraficoSatisfacao::secoesDe(const ContagemNiveis &totais)
{
    int total = 0;
    for (const auto &par : totais)
        total += par.second;
    QList<Secao> secoes;
    if (total == 0) {
        // The empty title is the mark by which definirSecoes recognises a chart without data. The
        // value 1 just makes the single slice fill the ring.
        secoes << Secao{QString(), QStringLiteral("Sem Dados"), corSemDados(), 1};
        return secoes;
    }
    for (NivelSatisfacao nivel : Niveis::todos()) {
        const auto it = totais.find(nivel);
        const int contagem = it == totais.end() ? 0 : it->second;
        if (contagem > 0)
            secoes << Secao{tituloPercentual(contagem, total), Niveis::label(nivel), Niveis::cor(nivel),
                            contagem};
    }
    return secoes;
}

GraficoSatisfacao::GraficoSatisfacao(QWidget *pai)
    : QChartView(pai)
    , m_base(new QPieSeries)
    , m_destaque(new QPieSeries)
{
    setObjectName(QStringLiteral("graficoSatisfacao"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent;"));
    auto *grafico = new QChart;
    grafico->legend()->hide();
    grafico->setBackgroundVisible(false);
    grafico->setMargins(QMargins(0, 0, 0, 0));
    grafico->layout()->setContentsMargins(0, 0, 0, 0);
    grafico->setAnimationOptions(QChart::NoAnimation);
    grafico->addSeries(m_base);
    grafico->addSeries(m_destaque);
    // The view made a chart of its own and only gives it up (not deletes it) when replaced.
    QChart *daVista = chart();
    setChart(grafico);
    delete daVista;

    connect(m_base, &QPieSeries::hovered, this, [this](QPieSlice *f, bool e) { aoPairar(m_base, f, e); });
    connect(m_destaque, &QPieSeries::hovered, this,
            [this](QPieSlice *f, bool e) { aoPairar(m_destaque, f, e); });
    // A press touches a section as hovering does, for screens without a pointer. It has no
    // matching end here: the section stays touched until another takes over or the hover ends.
    connect(m_base, &QPieSeries::pressed, this, [this](QPieSlice *f) { aoPairar(m_base, f, true); });
    connect(m_destaque, &QPieSeries::pressed, this, [this](QPieSlice *f) { aoPairar(m_destaque, f, true); });
    // The radii are fractions of the plot area, so they are worked out again when the layout
    // changes it.
    connect(grafico, &QChart::plotAreaChanged, this, [this] { aplicarGeometria(); });
    definirSecoes(secoesDe(DefaultChartMap()));
}

void GraficoSatisfacao::definirSecoes(const QList<Secao> &secoes)
{
    m_secoes = secoes;
    // Set before the geometry is applied below, because desenharTitulos draws no text when there
    // is no data.
    m_semDados = secoes.size() == 1 && secoes.first().titulo.isEmpty();
    m_base->clear();
    m_destaque->clear();
    for (const Secao &secao : secoes) {
        QPieSlice *fatia = m_base->append(secao.titulo, secao.valor);
        fatia->setBrush(secao.cor);
        // White seams between sections; a section alone would show a seam at 12 o'clock.
        fatia->setPen(secoes.size() > 1 ? QPen(Qt::white, 1) : QPen(Qt::NoPen));
        QPieSlice *sombra = m_destaque->append(secao.titulo, secao.valor);
        sombra->setBrush(Qt::transparent);
        sombra->setPen(Qt::NoPen);
    }
    // What the eye reads from the sections, as text.
    QStringList partes;
    for (const Secao &secao : secoes)
        partes << (secao.titulo.isEmpty() ? secao.legenda
                                          : secao.legenda + QStringLiteral(": ") + secao.titulo);
    setAccessibleName(QStringLiteral("Gráfico de satisfação"));
    setAccessibleDescription(partes.join(QStringLiteral("; ")));
    // A touched index beyond the new list, such as 4 with only 3 sections, is dropped through
    // tocar, which also applies the geometry and tells the listeners.
    if (m_tocada >= secoes.size())
        tocar(-1);
    else
        aplicarGeometria();
}

QList<QPieSlice *> GraficoSatisfacao::fatias() const
{
    return m_base->slices();
}

void GraficoSatisfacao::tocar(int indice)
{
    // Any index out of range means that no section is touched.
    if (indice < -1 || indice >= m_secoes.size())
        indice = -1;
    // Hover and press may report the same section; stopping here saves the redraw and a repeated
    // signal.
    if (indice == m_tocada)
        return;
    m_tocada = indice;
    const QList<QPieSlice *> sombras = m_destaque->slices();
    for (int i = 0; i < sombras.size(); ++i)
        sombras[i]->setBrush(i == m_tocada ? m_secoes.at(i).cor : QColor(Qt::transparent));
    // Applied before the signal, so that listeners find the chart already up to date.
    aplicarGeometria();
    emit secaoTocadaMudou(m_tocada);
}

void GraficoSatisfacao::aoPairar(QPieSeries *serie, QPieSlice *fatia, bool estado)
{
    // Both series hold the slices in the same order, so the index is valid whichever one reported
    // it.
    const int indice = static_cast<int>(serie->slices().indexOf(fatia));
    // Leaving clears the touch only if that section is still the touched one. When entering the
    // next section is reported first, the late leave of the previous one changes nothing.
    if (estado)
        tocar(indice);
    else if (indice == m_tocada)
        tocar(-1);
}

qreal GraficoSatisfacao::raioExterno(bool tocada) const
{
    // A tenth of the window's height is added to the radius: a window 800 high adds 80 before
    // scaling.
    const int alturaJanela = window() ? window()->height() : height();
    const qreal extra = alturaJanela / 10.0;
    return (kRaioCentro + (tocada ? kRaioSecaoTocada : kRaioSecao) + extra) * m_escala;
}

void GraficoSatisfacao::resizeEvent(QResizeEvent *evento)
{
    // The base class goes first, so that the chart is resized before its plot area is read.
    QChartView::resizeEvent(evento);
    aplicarGeometria();
}

void GraficoSatisfacao::aplicarGeometria()
{
    const QRectF area = chart()->plotArea();
    const qreal menor = std::min(area.width(), area.height());
    // Without an area yet there is nothing to fit, and the divisions below would be by zero.
    if (menor <= 0)
        return;
    // Shrink every radius alike when the touched section would not fit.
    m_escala = 1.0;
    // raioExterno multiplies by m_escala, hence the reset to 1 just before; otherwise the old
    // scale would enter the new one. With a side of 300 and a touched radius of 200 the scale is
    // 300 / 400 = 0.75.
    m_escala = std::min<qreal>(1.0, menor / (2.0 * raioExterno(true)));
    const qreal centro = 2.0 * kRaioCentro * m_escala / menor;
    // Sizes are fractions of the plot's smaller side, so the diameter is divided by it: a radius
    // of 120 in 400 gives 0.6.
    m_base->setPieSize(2.0 * raioExterno(false) / menor);
    m_base->setHoleSize(centro);
    m_destaque->setPieSize(2.0 * raioExterno(true) / menor);
    m_destaque->setHoleSize(centro);
    desenharTitulos();
}

void GraficoSatisfacao::desenharTitulos()
{
    // The texts are rebuilt on each change of geometry; the list is cleared with them so that it
    // keeps no deleted pointers.
    qDeleteAll(m_titulos);
    m_titulos.clear();
    if (m_semDados)
        return;
    const QRectF area = chart()->plotArea();
    const QPointF centro = area.center();
    const qreal raioCentro = kRaioCentro * m_escala;
    const QList<QPieSlice *> fatias = m_base->slices();
    for (int i = 0; i < fatias.size(); ++i) {
        const bool tocada = i == m_tocada;
        auto *titulo = new QGraphicsSimpleTextItem(fatias[i]->label(), chart());
        QFont f = titulo->font();
        f.setBold(true);
        f.setPixelSize(tocada ? 20 : 15);
        titulo->setFont(f);
        // White on the light sections (yellow, green) was unreadable: the colour that reaches
        // 4.5:1 on the section, with a shadow of the opposite tone.
        const QColor cor = Tema::textoLegivelSobre(m_secoes.at(i).cor);
        titulo->setBrush(cor);
        // The text ignores the mouse, so the slice beneath still receives it; otherwise the hover
        // would end over its own label.
        titulo->setAcceptedMouseButtons(Qt::NoButton);
        titulo->setAcceptHoverEvents(false);
        auto *sombra = new QGraphicsDropShadowEffect;
        sombra->setColor(cor == QColor(Qt::white) ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 160));
        sombra->setOffset(1.5, 1.5);
        sombra->setBlurRadius(4);
        titulo->setGraphicsEffect(sombra);
        titulo->setZValue(100);
        // Midway through the ring, at the middle angle of the section (0° at 12 o'clock, clockwise).
        const qreal raio = (raioCentro + raioExterno(tocada)) / 2.0;
        const qreal angulo = qDegreesToRadians(fatias[i]->startAngle() + fatias[i]->angleSpan() / 2.0);
        // Sine goes with x and cosine with y because the angle starts at the top; y is subtracted
        // since it grows downwards. A section from 0° to 90° has its text at 45°, up and to the
        // right.
        const QPointF meio(centro.x() + raio * std::sin(angulo), centro.y() - raio * std::cos(angulo));
        const QRectF caixa = titulo->boundingRect();
        // setPos places the top-left corner, so half the box is taken off to centre the text on
        // the point.
        titulo->setPos(meio - QPointF(caixa.width() / 2.0, caixa.height() / 2.0));
        m_titulos << titulo;
    }
}
