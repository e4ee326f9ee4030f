#pragma once

#include <QDateTime>
#include <QString>

// Where the feed to the central database stands, as the configuration screen and the log tell it.
struct EstadoAlimentacao
{
    bool configurada = false;
    bool enviando = false;
    QDateTime ultimoSucesso;   // end of the last feed that left the central up to date
    QDateTime semConexaoDesde; // first failure since the last success; invalid when none
    QString ultimaFalha;       // why the last feed failed; empty after a success
    bool falhaDeConexao = false;
    qint64 pendentes = -1; // local votes the central has not confirmed; -1 when not counted
    qint64 cursor = -1;
};

// "Central: em dia às 14:05", "Central: sem conexão desde 13:40, 1.230 votos aguardando", …
// A moment of another day than agora carries its date.
QString textoEstadoCentral(const EstadoAlimentacao &estado, const QDateTime &agora);
