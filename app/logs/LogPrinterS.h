#pragma once

#include "logs/LogNivel.h"

#include <QList>
#include <QStringList>

struct LogEvento
{
    LogNivel nivel = LogNivel::info;
    QString mensagem;
    QString stackTrace; // empty when the entry carries none
    qint64 horaMicros = 0;
};

// Passes an entry when its level is in the list.
class LogFilterS
{
public:
    explicit LogFilterS(QList<LogNivel> niveis);
    bool deveRegistrar(const LogEvento &evento) const;

private:
    QList<LogNivel> m_niveis;
};

LogFilterS FiltroDefaultProducao();

class LogPrinterS
{
public:
    QStringList imprimir(const LogEvento &evento) const;
};
