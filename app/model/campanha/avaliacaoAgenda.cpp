/*
 * Evaluates a campaign's schedule rules for a moment, for a day or from now on. Period, weekday,
 * hour range and group must all allow the campaign, while the entries of one kind are
 * alternatives. horariosDoDia() turns the hour ranges into sorted, separate minute intervals, and
 * the three evaluating functions all build on it.
 */
#include "model/campanha/avaliacaoAgenda.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Seconds are dropped: 08:30:59 gives 510.
int minutoDoDia(const QTime &hora)
{
    return hora.hour() * 60 + hora.minute();
}

bool periodoInclui(const RangeData &periodo, const QDate &dia)
{
    // Only the dates count, both ends included: a period ending on the 10th at 00:00 still covers
    // the whole of the 10th.
    return (!periodo.inicio || periodo.inicio->date() <= dia) && (!periodo.fim || dia <= periodo.fim->date());
}

bool dataNoPeriodo(const CampanhaMarketAgendaModel &agenda, const QDate &dia)
{
    if (agenda.listRangeData.isEmpty())
        return true;
    return std::any_of(agenda.listRangeData.begin(), agenda.listRangeData.end(),
                       [&](const RangeData &periodo) { return periodoInclui(periodo, dia); });
}

// The day must be valid, since dayOfWeek() returns 0 for an invalid date and the index would be
// -1.
bool diaMarcado(const CampanhaMarketAgendaModel &agenda, const QDate &dia)
{
    if (agenda.listDiaSemana.isEmpty())
        return true;
    // Qt numbers Monday 1 to Sunday 7, the enumeration's own order.
    return agenda.listDiaSemana.contains(todosDiasSemana().at(dia.dayOfWeek() - 1));
}

bool grupoIncluido(const CampanhaMarketAgendaModel &agenda, const QString &grupo)
{
    if (agenda.listParametroGrupo.isEmpty())
        return true;
    // Once the campaign names groups, an empty group never matches. Case is ignored.
    return !grupo.isEmpty() && agenda.listParametroGrupo.contains(grupo, Qt::CaseInsensitive);
}

// One hour range as at most two intervals of a day (two when it runs past midnight).
QList<IntervaloMinutos> intervalosDaFaixa(const RangeHora &faixa)
{
    const int inicio = faixa.inicio ? minutoDoDia(*faixa.inicio) : 0;
    const int fim = faixa.fim ? minutoDoDia(*faixa.fim) : kMinutosDia;
    if (inicio < fim)
        return {{inicio, fim}};
    if (fim < inicio) {
        // 22:00 to 02:00 gives {0, 120} and {1320, kMinutosDia}. Both parts belong to the same
        // calendar day, so with only Friday marked the early part runs on Friday morning, not on
        // Saturday.
        QList<IntervaloMinutos> partes{{inicio, kMinutosDia}};
        // An end at 00:00 leaves nothing after midnight, and the check avoids an empty {0, 0}
        // interval.
        if (fim > 0)
            partes.prepend({0, fim});
        return partes;
    }
    // Equal start and end mean no duration, not a full day.
    return {};
}

QList<IntervaloMinutos> horariosDoDia(const CampanhaMarketAgendaModel &agenda)
{
    if (agenda.listRangeHora.isEmpty())
        return {{0, kMinutosDia}};
    QList<IntervaloMinutos> partes;
    for (const RangeHora &faixa : agenda.listRangeHora)
        partes << intervalosDaFaixa(faixa);
    // Sorting by start lets the loop below merge in one pass, comparing each part only with the
    // last merged interval.
    std::sort(partes.begin(), partes.end(),
              [](const IntervaloMinutos &a, const IntervaloMinutos &b) { return a.inicio < b.inicio; });
    QList<IntervaloMinutos> unidos;
    for (const IntervaloMinutos &parte : std::as_const(partes)) {
        // Touching intervals join too: {480, 600} and {600, 720} become {480, 720}. The maximum
        // keeps the longer end when one interval lies inside the other.
        if (!unidos.isEmpty() && parte.inicio <= unidos.last().fim)
            unidos.last().fim = std::max(unidos.last().fim, parte.fim);
        else
            unidos << parte;
    }
    return unidos;
}

bool naFaixa(const CampanhaMarketAgendaModel &agenda, int minuto)
{
    const QList<IntervaloMinutos> horarios = horariosDoDia(agenda);
    // The end is exclusive: a range up to 10:00 last matches at 09:59.
    return std::any_of(horarios.begin(), horarios.end(),
                       [&](const IntervaloMinutos &i) { return i.inicio <= minuto && minuto < i.fim; });
}

} // namespace

QString textoMotivo(MotivoInativa motivo)
{
    switch (motivo) {
    case MotivoInativa::foraDoPeriodo:
        return u"fora do período"_s;
    case MotivoInativa::diaDaSemanaNaoMarcado:
        return u"dia da semana não marcado"_s;
    case MotivoInativa::foraDaFaixaHoraria:
        return u"fora da faixa horária"_s;
    case MotivoInativa::grupoNaoIncluido:
        return u"grupo não incluído"_s;
    }
    return {};
}

// When several rules fail, the order of the tests decides which reason is reported; no value means
// the campaign is active.
std::optional<MotivoInativa> motivoInativa(const CampanhaMarketAgendaModel &agenda, const QDateTime &momento,
                                           const QString &grupo)
{
    if (!dataNoPeriodo(agenda, momento.date()))
        return MotivoInativa::foraDoPeriodo;
    if (!diaMarcado(agenda, momento.date()))
        return MotivoInativa::diaDaSemanaNaoMarcado;
    if (!naFaixa(agenda, minutoDoDia(momento.time())))
        return MotivoInativa::foraDaFaixaHoraria;
    if (!grupoIncluido(agenda, grupo))
        return MotivoInativa::grupoNaoIncluido;
    return std::nullopt;
}

QList<IntervaloMinutos> intervalosDoDia(const CampanhaMarketAgendaModel &agenda, const QDate &dia,
                                        const QString &grupo)
{
    if (!dataNoPeriodo(agenda, dia) || !diaMarcado(agenda, dia) || !grupoIncluido(agenda, grupo))
        return {};
    return horariosDoDia(agenda);
}

// No value means a showing is still possible. Groups are not considered here, only periods,
// weekdays and hours.
std::optional<QString> motivoNuncaMaisExibida(const CampanhaMarketAgendaModel &agenda, const QDateTime &agora)
{
    const QList<IntervaloMinutos> horarios = horariosDoDia(agenda);
    if (horarios.isEmpty())
        return u"nenhuma faixa horária tem duração (início igual ao fim)."_s;

    const QDate hoje = agora.date();
    // The days worth looking at: from today, within each period not yet over, at most eight
    // days of each (every weekday, and today apart since part of it is gone).
    QList<QDate> dias;
    bool algumPeriodoAberto = agenda.listRangeData.isEmpty();
    if (agenda.listRangeData.isEmpty()) {
        // Day 7 repeats today's weekday: if only Wednesday is marked and today's hours are over,
        // next Wednesday still counts.
        for (int i = 0; i <= 7; ++i)
            dias << hoje.addDays(i);
    }
    for (const RangeData &periodo : agenda.listRangeData) {
        if (periodo.fim && periodo.fim->date() < hoje)
            continue;
        algumPeriodoAberto = true;
        // A future period is examined from its own start, so its weekdays are found however far
        // away it lies.
        const QDate de = periodo.inicio ? std::max(periodo.inicio->date(), hoje) : hoje;
        QDate ate = de.addDays(7);
        if (periodo.fim)
            ate = std::min(ate, periodo.fim->date());
        // When the start is after the end, de exceeds ate and no day is added; the period still
        // counts as open, which leads to the "nenhum período tem dias" reason.
        for (QDate dia = de; dia <= ate; dia = dia.addDays(1))
            dias << dia;
    }
    if (!algumPeriodoAberto)
        return u"todos os períodos já terminaram."_s;
    if (dias.isEmpty())
        return u"nenhum período tem dias (o início é posterior ao fim)."_s;

    bool algumDiaMarcado = false;
    for (const QDate &dia : std::as_const(dias)) {
        if (!diaMarcado(agenda, dia))
            continue;
        algumDiaMarcado = true;
        // A later marked day is enough, because horarios is known to hold at least one interval by
        // now.
        if (dia > hoje)
            return std::nullopt;
        // Today still counts while some interval reaches past the present minute.
        const int agoraMinuto = minutoDoDia(agora.time());
        // Testing only the end also accepts intervals that have not begun yet.
        if (std::any_of(horarios.begin(), horarios.end(),
                        [&](const IntervaloMinutos &i) { return i.fim > agoraMinuto; }))
            return std::nullopt;
    }
    if (!algumDiaMarcado)
        return u"nenhum dia da semana marcado cai em um período que ainda não terminou."_s;
    // Getting here means that today was the only marked day found and that its last interval has
    // ended.
    return u"as faixas horárias do último dia de exibição já passaram."_s;
}

// The reason completes the sentence, which is why the texts above start in lower case and end with
// a full stop.
QString textoNuncaMaisExibida(const QString &motivo)
{
    return u"Esta campanha não será mais exibida: "_s + motivo;
}
