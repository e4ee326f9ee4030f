#pragma once

#include <QString>

#include <optional>

// The rule of the satisfaction alert: the index of the last `minutos` minutes falls below
// `indiceLimite` with at least `minimoVotos` votes, per terminal and for all terminals together.
struct RegraAlerta
{
    bool ligado = true;
    int minutos = 60;
    double indiceLimite = 0;
    int minimoVotos = 10;
    // The operator's command, run without a shell with the alert as JSON on its standard input;
    // empty for none.
    QString comando;
    // Seconds the command may run before it is killed.
    int limiteComandoSegundos = 10;

    bool operator==(const RegraAlerta &) const = default;
};

// The satisfaction settings, kept as parameters (the parameter store): the minimum of votes for a
// group to be ranked and the alert's rule. Absent parameters read as the defaults. Event loop (or
// a command's main thread) only, like every parameter.
namespace AjustesSatisfacao {

inline constexpr int kMinimoVotosPadrao = 10;
// Limits the settings accept.
inline constexpr int kMinutosMaximo = 24 * 60;
inline constexpr int kLimiteComandoMaximo = 3600;

int minimoVotos();
RegraAlerta regraAlerta();

// Validate and store; a refused value throws Excecao with the reason, stores nothing.
void definirMinimoVotos(int minimo);
void definirRegraAlerta(const RegraAlerta &regra);

// Why the rule cannot be stored, or none.
std::optional<QString> problemaRegra(const RegraAlerta &regra);

// Forgets the cached values, so the next read sees what another process stored.
void esquecerValores();

} // namespace AjustesSatisfacao
