#pragma once

#include "model/campanha/CampanhaMarketAgendaModel.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the schedule rules mean, the way the campaign screen words them and the terminals are
// expected to apply them. Used by the preview (screen and command line) and by the warnings
// of campaigns that can never play again.
//
// - An empty rule list sets no limit; all seven weekdays ticked means every day.
// - A period includes its first and last day (only the date counts); an absent end is open.
// - An hour range includes its start and excludes its end; an absent start is 00:00, an absent
//   end is the end of the day. A range whose end is before its start runs past midnight: it
//   covers start..24:00 and 00:00..end of every day. Start equal to end covers nothing.
// - Past midnight, the period and the weekday are those of the moment's own date: the hours
//   after midnight of "sex 22:00-02:00" belong to Saturday, so with only Friday ticked the
//   campaign plays Friday 00:00-02:00 and 22:00-24:00, not Saturday 00:00-02:00. Each rule is
//   checked against the moment alone, with no notion of a night belonging to the day before.
// - Groups compare without regard to letter case. An empty group is a terminal of no group,
//   which shows only the campaigns without groups.

// The first rule that excludes a campaign, in the order the rules are checked.
enum class MotivoInativa { foraDoPeriodo, diaDaSemanaNaoMarcado, foraDaFaixaHoraria, grupoNaoIncluido };

// "fora do período", "dia da semana não marcado", "fora da faixa horária", "grupo não incluído".
QString textoMotivo(MotivoInativa motivo);

// None when the campaign plays at that local moment on a terminal of that group.
std::optional<MotivoInativa> motivoInativa(const CampanhaMarketAgendaModel &agenda, const QDateTime &momento,
                                           const QString &grupo);

inline constexpr int kMinutosDia = 24 * 60;

// Minutes of the day [inicio, fim), 0 <= inicio < fim <= 1440.
struct IntervaloMinutos
{
    int inicio;
    int fim;

    bool operator==(const IntervaloMinutos &) const = default;
};

// The parts of that day during which the campaign plays for the group, sorted and merged.
QList<IntervaloMinutos> intervalosDoDia(const CampanhaMarketAgendaModel &agenda, const QDate &dia,
                                        const QString &grupo);

// Why the campaign can never play again from that moment on, whatever the terminal's group;
// none when some later moment (the present one included) lets it play.
std::optional<QString> motivoNuncaMaisExibida(const CampanhaMarketAgendaModel &agenda,
                                              const QDateTime &agora);

// "Esta campanha não será mais exibida: " + motivo.
QString textoNuncaMaisExibida(const QString &motivo);
