#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Weekdays in the order of the campaign screen's check boxes; the value's name is what the
// schedule file stores.
enum class DiaSemana { seg, ter, qua, qui, sex, sab, dom };

// "seg" ... "dom".
QString nomeDiaSemana(DiaSemana dia);
// All seven days in declaration order.
const QList<DiaSemana> &todosDiasSemana();
// The texts accepted for each weekday when reading (lower case), weekdays in declaration
// order, each weekday's texts in the order they are tried.
const QList<QPair<DiaSemana, QStringList>> &mapaDiaSemanaTags();
