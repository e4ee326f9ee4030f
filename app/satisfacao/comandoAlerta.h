#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// A command line cut into the program and its arguments the way a shell cuts words, without a
// shell: blanks separate words; '…' keeps everything inside as it is; "…" too, where a backslash
// keeps a following " or \; outside quotes a backslash keeps the next character. Nothing is
// expanded (no variables, globs, pipes or redirections). None when a quote is left open or the
// line has no word.
std::optional<QStringList> dividirComando(const QString &comando);

// How a run of the alert command ended.
struct ResultadoComandoAlerta
{
    bool iniciou = false;
    bool excedeuLimite = false; // killed at its time limit
    int codigoSaida = -1;       // when it exited by itself
    QString motivo;             // why it did not start, or what it wrote on standard error
};

// Runs the operator's alert command on the event loop without ever waiting for it: no shell,
// `json` on its standard input (then closed), its output discarded, and the command with
// everything it started killed after `limiteSegundos`. Each outcome is logged. At most
// kMaximoSimultaneos runs at once; beyond that a run is refused (logged). `aoTerminar`, when
// given, is called with the outcome while `contexto` lives.
void executarComandoAlerta(const QString &comando, const QByteArray &json, int limiteSegundos,
                           QObject *contexto,
                           std::function<void(const ResultadoComandoAlerta &)> aoTerminar = {});

inline constexpr int kMaximoComandosAlertaSimultaneos = 4;
