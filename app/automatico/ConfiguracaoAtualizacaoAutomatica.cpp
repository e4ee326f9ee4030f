/*
 * Keeps the operator's automatic update choice and the outcome of the last run as separate
 * parameters, and turns them back into typed values. Reads go through ParametroControle; a re-read
 * first makes it forget the value it holds, but only while FilaEscrita has nothing pending. A
 * stored time or outcome that does not parse comes back as absent, so callers get a well-formed
 * value or none.
 */
#include "automatico/ConfiguracaoAtualizacaoAutomatica.h"

#include "db/FilaEscrita.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

ParametroControle<bool> &parametroLigada()
{
    return ParametroControle<bool>::obter(u"AtualizacaoAutomatica"_s);
}
ParametroControle<QString> &parametroHorario()
{
    return ParametroControle<QString>::obter(u"AtualizacaoAutomaticaHorario"_s);
}
ParametroControle<QString> &parametroUltima()
{
    return ParametroControle<QString>::obter(u"AtualizacaoAutomaticaUltima"_s);
}

bool podeReler()
{
    // A value of this process still waiting for the database must not be replaced by the
    // older stored one.
    return FilaEscrita::instancia().pendentes() == 0;
}

// Indexed by the numeric value of Desfecho when writing and when reading, so the order must follow
// the enum. The words themselves are stored: renaming one makes outcomes already saved under it
// read as absent.
const char *const kDesfechos[] = {"sucesso", "avisos", "falha"};

} // namespace

ConfiguracaoAtualizacaoAutomatica ConfiguracaoAtualizacaoAutomatica::ler(bool releitura)
{
    if (releitura && podeReler()) {
        parametroLigada().esquecerValor();
        parametroHorario().esquecerValor();
    }
    ConfiguracaoAtualizacaoAutomatica c;
    c.ligada = parametroLigada().getParametro().value_or(false);
    // An absent parameter becomes an empty text, which lerHorario rejects, so a missing time and a
    // malformed one both mean no daily run.
    c.horario = lerHorario(parametroHorario().getParametro().value_or(QString()));
    return c;
}

void ConfiguracaoAtualizacaoAutomatica::gravarLigada(bool ligada)
{
    parametroLigada().setParametro(ligada);
}

void ConfiguracaoAtualizacaoAutomatica::gravarHorario(const std::optional<QTime> &horario)
{
    // Writes the two-digit form lerHorario accepts: five past seven is stored as 07:05, since 7:05
    // would read back as no time.
    parametroHorario().setParametro(horario ? std::optional(horario->toString(u"HH:mm"_s)) : std::nullopt);
}

std::optional<QTime> ConfiguracaoAtualizacaoAutomatica::lerHorario(const QString &texto)
{
    static const QRegularExpression formato(u"^([01][0-9]|2[0-3]):([0-5][0-9])$"_s);
    const QRegularExpressionMatch m = formato.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern has already limited the hour to 23 and the minute to 59, so this QTime is valid.
    return QTime(m.captured(1).toInt(), m.captured(2).toInt());
}

std::optional<UltimaAtualizacaoAutomatica> UltimaAtualizacaoAutomatica::ler(bool releitura)
{
    if (releitura && podeReler())
        parametroUltima().esquecerValor();
    const auto texto = parametroUltima().getParametro();
    if (!texto)
        return std::nullopt;
    // "<ISO time>;<outcome>;<reason>"; the reason may hold ';' itself.
    const QStringList partes = texto->split(u';');
    if (partes.size() < 2)
        return std::nullopt;
    UltimaAtualizacaoAutomatica u;
    u.fim = QDateTime::fromString(partes.at(0), Qt::ISODate);
    if (!u.fim.isValid())
        return std::nullopt;
    bool conhecido = false;
    for (int i = 0; i < 3; ++i) {
        if (partes.at(1) == QLatin1String(kDesfechos[i])) {
            u.desfecho = Desfecho(i);
            conhecido = true;
        }
    }
    if (!conhecido)
        return std::nullopt;
    // Puts back the separators the split took out of the reason: with "a;b" as the reason the text
    // splits into four parts, and joining from index 2 gives "a;b" again.
    u.motivo = partes.mid(2).join(u';');
    return u;
}

void UltimaAtualizacaoAutomatica::gravar() const
{
    QString motivoLinha = motivo;
    motivoLinha.replace(u'\n', u' ');
    parametroUltima().setParametro(fim.toString(Qt::ISODate) + u';' +
                                   QLatin1String(kDesfechos[int(desfecho)]) + u';' + motivoLinha);
}

QString UltimaAtualizacaoAutomatica::texto(const std::optional<UltimaAtualizacaoAutomatica> &ultima,
                                           const QDateTime &agora)
{
    const QString inicio = u"Última atualização automática: "_s;
    if (!ultima)
        return inicio + u"nenhuma"_s;
    // Calendar days are compared, not elapsed hours: a run that ended at 23:50 reads as "ontem" at
    // 00:10.
    const QDate dia = ultima->fim.date();
    QString quando;
    if (dia == agora.date())
        quando = u"hoje"_s;
    else if (dia == agora.date().addDays(-1))
        quando = u"ontem"_s;
    else
        quando = u"em "_s + dia.toString(u"dd/MM/yyyy"_s);
    quando += u" às "_s + ultima->fim.time().toString(u"HH:mm"_s);
    switch (ultima->desfecho) {
    case Desfecho::sucesso:
        return inicio + quando + u" — sucesso"_s;
    case Desfecho::avisos:
        return inicio + quando + u" — com avisos: "_s + ultima->motivo;
    case Desfecho::falha:
        break;
    }
    return inicio + quando + u" — falhou: "_s + ultima->motivo;
}
