/*
 * Draws days as rows on a common hour axis, with one bar lane per campaign, and explains the
 * interval under the mouse in a tooltip. definir stores the days and brings the invisible row
 * widgets, used for focus and screen readers, into line with them. Painting, tooltips, row
 * placement and size hints all walk the days from kCabecalho down by alturaDia, so a change to the
 * vertical layout must reach each of them. Horizontal positions come from areaHoras, which follows
 * the current width.
 */
#include "screens/campanha/LinhaTempoSemana.h"

#include "model/campanha/DiaSemana.h"
#include "widgedsUteis/acessibilidade.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCabecalho = 20;
constexpr int kAlturaBarra = 12;
constexpr int kEspacoBarra = 3;
constexpr int kMargemDia = 6;
constexpr int kMargemDireita = 12;

// 75 gives "01:15", and 1440, the end of a day, gives "24:00" rather than wrapping to zero.
QString textoMinuto(int minuto)
{
    return u"%1:%2"_s.arg(minuto / 60, 2, 10, QLatin1Char('0')).arg(minuto % 60, 2, 10, QLatin1Char('0'));
}

QString rotuloDia(const QDate &data)
{
    // Qt numbers the days from 1 (Monday) to 7 (Sunday), hence the minus one. The date must be
    // valid: an invalid one gives 0 and so the index -1.
    return nomeDiaSemana(todosDiasSemana().at(data.dayOfWeek() - 1)) + u' ' + data.toString(u"dd/MM"_s);
}

} // namespace

LinhaTempoSemana::LinhaTempoSemana(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(u"linhaTempo"_s);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Acessibilidade::definirPapel(this, QAccessible::List);
    setAccessibleName(u"Sete dias"_s);
}

QString LinhaTempoSemana::textoDoDia(const Dia &dia)
{
    // Two intervals of one campaign, 480 to 720 and 840 to 1080, read "08:00–12:00 e 14:00–18:00"
    // after its name.
    QStringList campanhas;
    for (const Barra &barra : dia.barras) {
        QStringList horas;
        for (const IntervaloMinutos &i : barra.intervalos)
            horas << textoMinuto(i.inicio) + u'–' + textoMinuto(i.fim);
        campanhas << barra.nome + u' ' + horas.join(u" e "_s);
    }
    return rotuloDia(dia.data) + u": "_s +
           (campanhas.isEmpty() ? u"nenhuma campanha"_s : campanhas.join(u", "_s));
}

void LinhaTempoSemana::definir(const QList<Dia> &dias, std::optional<QTime> marca)
{
    m_dias = dias;
    m_marca = marca;
    // One list item per day, over the day's row: what a screen reader reads and Tab reaches.
    while (m_linhas.size() > m_dias.size())
        delete m_linhas.takeLast();
    // Rows that still have a day are reused, so a refresh does not take the keyboard focus from
    // them.
    while (m_linhas.size() < m_dias.size()) {
        auto *linha = new QWidget(this);
        linha->setObjectName(u"diaLinhaTempo"_s);
        linha->setFocusPolicy(Qt::StrongFocus);
        // The rows lie over the drawing; without this they would take the mouse events that the
        // timeline needs for its tooltips.
        linha->setAttribute(Qt::WA_TransparentForMouseEvents);
        Acessibilidade::definirPapel(linha, QAccessible::ListItem);
        // A child added to a parent already on screen stays hidden until shown.
        linha->show();
        m_linhas << linha;
    }
    for (qsizetype i = 0; i < m_dias.size(); ++i)
        m_linhas[i]->setAccessibleName(textoDoDia(m_dias.at(i)));
    posicionarLinhas();
    // The height depends on the bars and the vertical policy is Fixed, so the layout has to ask
    // for the size hint again.
    updateGeometry();
    update();
}

void LinhaTempoSemana::resizeEvent(QResizeEvent *evento)
{
    QWidget::resizeEvent(evento);
    posicionarLinhas();
}

void LinhaTempoSemana::posicionarLinhas()
{
    int y = kCabecalho;
    for (qsizetype i = 0; i < m_dias.size(); ++i) {
        const int altura = alturaDia(m_dias.at(i));
        m_linhas[i]->setGeometry(0, y, width(), altura);
        y += altura;
    }
}

int LinhaTempoSemana::larguraRotulo() const
{
    return fontMetrics().horizontalAdvance(u"sab 00/00"_s) + 12;
}

int LinhaTempoSemana::alturaDia(const Dia &dia) const
{
    // A day without bars still takes one lane, 2 * 6 + 12 = 24 high; three bars take 12 + 36 + 6 =
    // 54.
    const int faixas = std::max<int>(1, int(dia.barras.size()));
    return 2 * kMargemDia + faixas * kAlturaBarra + (faixas - 1) * kEspacoBarra;
}

QSize LinhaTempoSemana::sizeHint() const
{
    int altura = kCabecalho;
    for (const Dia &dia : m_dias)
        altura += alturaDia(dia);
    // The extra unit makes room for the separator under the last day, drawn at the first y below
    // its row.
    return {larguraRotulo() + 24 * 24 + kMargemDireita, altura + 1};
}

QSize LinhaTempoSemana::minimumSizeHint() const
{
    // An hour keeps at least 12 units, enough to tell the bars apart in a small window.
    return {larguraRotulo() + 24 * 12 + kMargemDireita, sizeHint().height()};
}

QRectF LinhaTempoSemana::areaHoras() const
{
    const double esquerda = larguraRotulo();
    // At least 1 wide, because dicaEm divides by this width.
    return QRectF(esquerda, kCabecalho, std::max(1.0, width() - esquerda - kMargemDireita),
                  height() - kCabecalho);
}

double LinhaTempoSemana::xDoMinuto(int minuto) const
{
    const QRectF area = areaHoras();
    // Minute 0 falls on the left edge and kMinutosDia on the right one; dicaEm does the inverse.
    return area.left() + area.width() * minuto / kMinutosDia;
}

QString LinhaTempoSemana::dicaEm(const QPoint &ponto) const
{
    const QRectF area = areaHoras();
    if (ponto.x() < area.left() || ponto.x() > area.right())
        return {};
    const int minuto = int((ponto.x() - area.left()) / area.width() * kMinutosDia);
    int y = kCabecalho;
    for (const Dia &dia : m_dias) {
        const int altura = alturaDia(dia);
        if (ponto.y() >= y && ponto.y() < y + altura) {
            // A lane is 12 + 3 = 15 high: 25 below the day's top gives (25 - 6) / 15 = 1, the
            // second bar. The gap counts with the bar above it, and the top margin with the first
            // bar, since the division truncates toward zero.
            const int faixa = (ponto.y() - y - kMargemDia) / (kAlturaBarra + kEspacoBarra);
            if (faixa < 0 || faixa >= dia.barras.size())
                return {};
            const Barra &barra = dia.barras.at(faixa);
            for (const IntervaloMinutos &i : barra.intervalos) {
                // The end is exclusive, so where one interval ends at 720 and another starts
                // there, minute 720 belongs to the second.
                if (i.inicio <= minuto && minuto < i.fim)
                    return barra.nome + u" — "_s + rotuloDia(dia.data) + u", "_s + textoMinuto(i.inicio) +
                           u" às "_s + textoMinuto(i.fim);
            }
            return {};
        }
        y += altura;
    }
    return {};
}

bool LinhaTempoSemana::event(QEvent *evento)
{
    if (evento->type() == QEvent::ToolTip) {
        auto *ajuda = static_cast<QHelpEvent *>(evento);
        const QString dica = dicaEm(ajuda->pos());
        // Hiding matters when the mouse has moved from a bar to an empty spot, where the last text
        // no longer applies.
        if (dica.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(ajuda->globalPos(), dica, this);
        return true;
    }
    return QWidget::event(evento);
}

void LinhaTempoSemana::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    pintor.fillRect(rect(), Qt::white);
    const QRectF area = areaHoras();
    const QColor grade(0xE0, 0xE0, 0xE0), texto(0x45, 0x5A, 0x64);

    // Hour lines, labelled as often as the width allows.
    const double porHora = area.width() / 24;
    // At 24 units an hour the labels come every 3 hours, at 12 every 6, from 26 on every 2. Each
    // step divides 24, so both 0 and 24 are labelled.
    const int passo = porHora >= 26 ? 2 : porHora >= 16 ? 3 : 6;
    QFont pequena = font();
    pequena.setPixelSize(11);
    pintor.setFont(pequena);
    for (int hora = 0; hora <= 24; ++hora) {
        const double x = xDoMinuto(hora * 60);
        pintor.setPen(hora % passo == 0 ? QColor(0xB0, 0xBE, 0xC5) : grade);
        pintor.drawLine(QPointF(x, kCabecalho - 4), QPointF(x, height()));
        if (hora % passo == 0) {
            pintor.setPen(texto);
            // Centred on the hour line; the label of hour 24 reaches past the hour area into the
            // right margin.
            const QRectF caixa(x - 20, 0, 40, kCabecalho - 4);
            pintor.drawText(caixa, Qt::AlignCenter, QString::number(hora));
        }
    }

    int y = kCabecalho;
    pintor.setFont(font());
    for (const Dia &dia : std::as_const(m_dias)) {
        const int altura = alturaDia(dia);
        pintor.setPen(grade);
        pintor.drawLine(0, y + altura, width(), y + altura);
        pintor.setPen(texto);
        pintor.drawText(QRect(4, y, larguraRotulo() - 8, altura), Qt::AlignLeft | Qt::AlignVCenter,
                        rotuloDia(dia.data));
        if (dia.barras.isEmpty()) {
            QFont italica = font();
            italica.setItalic(true);
            pintor.setFont(italica);
            pintor.drawText(QRectF(area.left() + 6, y, area.width(), altura),
                            Qt::AlignLeft | Qt::AlignVCenter, u"nenhuma campanha"_s);
            pintor.setFont(font());
        }
        // Smoothing is only for the bars' round corners and is turned off after them, so the
        // straight separators stay sharp.
        pintor.setRenderHint(QPainter::Antialiasing);
        for (qsizetype i = 0; i < dia.barras.size(); ++i) {
            const Barra &barra = dia.barras.at(i);
            // Must agree with the lane arithmetic in dicaEm, or a tooltip would name another bar.
            const double topo = y + kMargemDia + i * (kAlturaBarra + kEspacoBarra);
            pintor.setPen(Qt::NoPen);
            pintor.setBrush(barra.cor);
            for (const IntervaloMinutos &intervalo : barra.intervalos) {
                const double x1 = xDoMinuto(intervalo.inicio), x2 = xDoMinuto(intervalo.fim);
                // At 24 units an hour one minute is 0.4 wide; the minimum of 2 keeps such an
                // interval visible.
                pintor.drawRoundedRect(QRectF(x1, topo, std::max(2.0, x2 - x1), kAlturaBarra), 3, 3);
            }
        }
        pintor.setRenderHint(QPainter::Antialiasing, false);
        y += altura;
    }

    // The mark crosses the first day's row only, so that row must be the day the time belongs to.
    // For 09:30 it stands at minute 9 * 60 + 30 = 570; drawn last, it lies over the bars.
    if (m_marca && !m_dias.isEmpty()) {
        const double x = xDoMinuto(m_marca->hour() * 60 + m_marca->minute());
        pintor.setPen(QPen(QColor(0xC6, 0x28, 0x28), 2));
        pintor.drawLine(QPointF(x, kCabecalho - 4), QPointF(x, kCabecalho + alturaDia(m_dias.first())));
    }
}
