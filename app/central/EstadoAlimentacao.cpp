/*
 * Turns the feed's state into the one line of Portuguese text shown to the operator, picking the
 * first case that applies.
 */
#include "central/EstadoAlimentacao.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString momento(const QDateTime &quando, const QDateTime &agora)
{
    if (quando.date() == agora.date())
        return quando.toString(u"HH:mm"_s);
    return quando.toString(u"dd/MM HH:mm"_s);
}

QString aguardando(qint64 pendentes)
{
    // A count of -1 adds nothing, while 0 still reads "0 votos aguardando".
    if (pendentes < 0)
        return {};
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return u", "_s + brasil.toString(pendentes) +
           (pendentes == 1 ? u" voto aguardando"_s : u" votos aguardando"_s);
}

} // namespace

QString textoEstadoCentral(const EstadoAlimentacao &e, const QDateTime &agora)
{
    if (!e.configurada)
        return u"Central: não configurada"_s;
    // Tested before the last success, so an outage is not hidden by an older success.
    if (e.semConexaoDesde.isValid())
        return (e.falhaDeConexao ? u"Central: sem conexão desde "_s : u"Central: falha desde "_s) +
               momento(e.semConexaoDesde, agora) + aguardando(e.pendentes);
    if (e.ultimoSucesso.isValid())
        return (e.ultimoSucesso.date() == agora.date() ? u"Central: em dia às "_s
                                                       : u"Central: em dia em "_s) +
               momento(e.ultimoSucesso, agora);
    // Reached only before the first success or failure; later sends keep showing the last outcome.
    if (e.enviando)
        return u"Central: enviando…"_s;
    return u"Central: aguardando o primeiro envio"_s + aguardando(e.pendentes);
}
