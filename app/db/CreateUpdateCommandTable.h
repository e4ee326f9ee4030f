#pragma once

#include <QString>

class FfiDb;

// One versioned statement of a table; the table name is its key in the version table.
struct CreateUpdateCommandTable
{
    int versao = 1;
    QString sql;
    QString tabela;

    void execute(FfiDb &db) const;
};
