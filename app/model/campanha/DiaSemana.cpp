/*
 * Holds the weekday names, their order and the texts accepted when reading them. The first text of
 * each weekday in the tag list is the name that nomeDiaSemana() returns, so a written name can be
 * read back.
 */
#include "model/campanha/DiaSemana.h"

using namespace Qt::StringLiterals;

QString nomeDiaSemana(DiaSemana dia)
{
    switch (dia) {
    case DiaSemana::seg:
        return QStringLiteral("seg");
    case DiaSemana::ter:
        return QStringLiteral("ter");
    case DiaSemana::qua:
        return QStringLiteral("qua");
    case DiaSemana::qui:
        return QStringLiteral("qui");
    case DiaSemana::sex:
        return QStringLiteral("sex");
    case DiaSemana::sab:
        return QStringLiteral("sab");
    case DiaSemana::dom:
        return QStringLiteral("dom");
    }
    return {};
}

const QList<DiaSemana> &todosDiasSemana()
{
    // Monday must stay first: diaMarcado() in avaliacaoAgenda.cpp indexes this list with Qt's
    // weekday number minus one.
    static const QList<DiaSemana> dias{DiaSemana::seg, DiaSemana::ter, DiaSemana::qua, DiaSemana::qui,
                                       DiaSemana::sex, DiaSemana::sab, DiaSemana::dom};
    return dias;
}

// The digits differ from Qt's weekday numbers: "2" is Monday here, while dayOfWeek() gives 1.
// Accented and plain spellings are listed separately, so a lookup need not strip accents.
const QList<QPair<DiaSemana, QStringList>> &mapaDiaSemanaTags()
{
    // Digits number the days from Sunday = 1, the way the terminals' shop systems count them.
    static const QList<QPair<DiaSemana, QStringList>> mapa{
        {DiaSemana::seg, {u"seg"_s, u"2"_s, u"segunda"_s, u"segunda feira"_s}},
        {DiaSemana::ter, {u"ter"_s, u"3"_s, u"terca"_s, u"terca feira"_s, u"terça"_s, u"terça feira"_s}},
        {DiaSemana::qua, {u"qua"_s, u"4"_s, u"quarta"_s, u"quarta feira"_s, u"quar"_s}},
        {DiaSemana::qui, {u"qui"_s, u"5"_s, u"quinta"_s, u"quinta feira"_s, u"quin"_s}},
        {DiaSemana::sex, {u"sex"_s, u"6"_s, u"sexta"_s, u"sexta feira"_s}},
        {DiaSemana::sab, {u"sab"_s, u"7"_s, u"sabado"_s, u"sábado"_s}},
        {DiaSemana::dom, {u"dom"_s, u"1"_s, u"domingo"_s}},
    };
    return mapa;
}
