#include "widgedsUteis/CalendarioIntervalo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QTextCharFormat>

CalendarioIntervalo::CalendarioIntervalo(QWidget *pai)
    : QCalendarWidget(pai)
{
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setAccessibleName(QStringLiteral("Calendário"));
    connect(this, &QCalendarWidget::clicked, this, &CalendarioIntervalo::escolher);
    // The parts Qt builds the calendar from: the month arrows show only an icon.
    const std::pair<const char *, const char *> partes[] = {
        {"qt_calendar_prevmonth", "Mês anterior"},
        {"qt_calendar_nextmonth", "Próximo mês"},
        {"qt_calendar_monthbutton", "Escolher o mês"},
        {"qt_calendar_yearbutton", "Escolher o ano"},
        {"qt_calendar_yearedit", "Ano"},
        {"qt_calendar_calendarview", "Dias do mês"},
    };
    for (const auto &[nome, rotulo] : partes) {
        if (auto *parte = findChild<QWidget *>(QLatin1String(nome)))
            parte->setAccessibleName(QString::fromUtf8(rotulo));
    }
    if (auto *dias = findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"))) {
        dias->installEventFilter(this);
        // Tab leaves the calendar for the dialog's buttons; the arrows move between the days.
        dias->setTabKeyNavigation(false);
    }
}

bool CalendarioIntervalo::eventFilter(QObject *objeto, QEvent *evento)
{
    // Only the click was connected: Enter and Space pick the day under the cursor the same way.
    if (evento->type() == QEvent::KeyPress &&
        objeto->objectName() == QLatin1String("qt_calendar_calendarview")) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Space ||
            tecla == Qt::Key_Select) {
            escolher(selectedDate());
            return true;
        }
    }
    return QCalendarWidget::eventFilter(objeto, evento);
}

void CalendarioIntervalo::definirIntervalo(const QDate &inicio, const QDate &fim)
{
    m_inicio = inicio;
    m_fim = fim.isValid() && inicio.isValid() && fim < inicio ? QDate() : fim;
    if (m_inicio.isValid())
        setSelectedDate(m_inicio);
    destacar();
}

void CalendarioIntervalo::escolher(const QDate &dia)
{
    if (!dia.isValid())
        return;
    if (!m_inicio.isValid() || m_fim.isValid() || dia < m_inicio) {
        m_inicio = dia;
        m_fim = QDate();
    } else {
        m_fim = dia;
    }
    destacar();
    emit intervaloMudou();
}

void CalendarioIntervalo::destacar()
{
    // Clear the previous highlight day by day (a null date would also wipe the header formats).
    if (m_destacadoDe.isValid()) {
        for (QDate d = m_destacadoDe; d <= m_destacadoAte; d = d.addDays(1))
            setDateTextFormat(d, QTextCharFormat());
    }
    m_destacadoDe = m_inicio;
    m_destacadoAte = m_fim.isValid() ? m_fim : m_inicio;
    if (!m_destacadoDe.isValid())
        return;
    QTextCharFormat meio;
    meio.setBackground(QColor(0x60, 0x7D, 0x8B, 70));
    QTextCharFormat ponta;
    ponta.setBackground(QColor(0x60, 0x7D, 0x8B));
    ponta.setForeground(Qt::white);
    ponta.setFontWeight(QFont::Bold);
    for (QDate d = m_destacadoDe; d <= m_destacadoAte; d = d.addDays(1))
        setDateTextFormat(d, (d == m_destacadoDe || d == m_destacadoAte) ? ponta : meio);
}

void CalendarioIntervalo::paintCell(QPainter *pintor, const QRect &area, QDate dia) const
{
    if (dia >= minimumDate() && dia <= maximumDate()) {
        QCalendarWidget::paintCell(pintor, area, dia);
        return;
    }
    // A day that cannot be picked looks disabled: Qt draws it in the normal black and red on a
    // grey close to the chosen range's fill, as if it could be chosen.
    pintor->save();
    pintor->fillRect(area, palette().brush(QPalette::Active, QPalette::Base));
    pintor->setPen(palette().color(QPalette::Disabled, QPalette::Text));
    pintor->drawText(area, Qt::AlignCenter, locale().toString(dia.day()));
    pintor->restore();
}
