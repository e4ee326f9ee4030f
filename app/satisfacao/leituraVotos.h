#pragma once

#include <QString>

struct sqlite3_stmt;

// Column values of a vote row read straight from a statement, giving what the record (Executor's
// QVariant of the column, then SatisfacaoEvento::setCampo) would hold, so a count over the rows
// and the reports over the records agree on every odd value.

// QVariant::toInt() of the column; `ok` false when that conversion fails (NULL, a text that is
// no number).
int inteiroDaColuna(sqlite3_stmt *st, int c, bool *ok = nullptr);
// QVariant::toString() of the column.
QString textoDaColuna(sqlite3_stmt *st, int c);
