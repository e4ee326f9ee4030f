/*
 * Loads, checks and stores the satisfaction settings, one parameter per field. Reading is
 * tolerant: an absent or out-of-range value is replaced by its default, field by field. Writing is
 * strict: problemaRegra examines the whole rule before definirRegraAlerta stores the first field.
 * The ranges on both sides must agree, or a value accepted for storing would read back as the
 * default.
 */
#include "satisfacao/AjustesSatisfacao.h"

#include "base/Excecao.h"
#include "satisfacao/comandoAlerta.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <cmath>

namespace {

// Each of these accessors ties a key to its value type in one place, so reading, storing and
// forgetting reach the same parameter. Changing a key makes the value stored under the old one
// read as absent.
ParametroControle<qint64> &parametroMinimoVotos()
{
    return ParametroControle<qint64>::obter(QStringLiteral("SatisfacaoMinimoVotos"));
}
ParametroControle<bool> &parametroLigado()
{
    return ParametroControle<bool>::obter(QStringLiteral("AlertaSatisfacaoLigado"));
}
ParametroControle<qint64> &parametroMinutos()
{
    return ParametroControle<qint64>::obter(QStringLiteral("AlertaSatisfacaoMinutos"));
}
ParametroControle<double> &parametroIndice()
{
    return ParametroControle<double>::obter(QStringLiteral("AlertaSatisfacaoIndice"));
}
ParametroControle<qint64> &parametroVotos()
{
    return ParametroControle<qint64>::obter(QStringLiteral("AlertaSatisfacaoVotos"));
}
ParametroControle<QString> &parametroComando()
{
    return ParametroControle<QString>::obter(QStringLiteral("AlertaSatisfacaoComando"));
}
ParametroControle<qint64> &parametroLimiteComando()
{
    return ParametroControle<qint64>::obter(QStringLiteral("AlertaSatisfacaoLimiteComando"));
}

// A stored value outside its range (written by hand, or by an older version) reads as the default.
int inteiroEntre(ParametroControle<qint64> &parametro, qint64 minimo, qint64 maximo, int padrao)
{
    const auto valor = parametro.getParametro();
    // The range is tested in 64 bits before narrowing, so a stored 5000000000 falls back to the
    // default instead of wrapping. The maximum passed must itself fit an int.
    return valor && *valor >= minimo && *valor <= maximo ? int(*valor) : padrao;
}

} // namespace

namespace AjustesSatisfacao {

// Zero is allowed here, unlike in the alert's rule, where at least one vote is required.
int minimoVotos()
{
    return inteiroEntre(parametroMinimoVotos(), 0, 1000000, kMinimoVotosPadrao);
}

RegraAlerta regraAlerta()
{
    // Supplies the struct's own defaults. With stored minutes of 0 and an index of -20, the rule
    // gets 60 minutes and keeps the -20.
    const RegraAlerta padrao;
    RegraAlerta regra;
    regra.ligado = parametroLigado().getParametro().value_or(padrao.ligado);
    regra.minutos = inteiroEntre(parametroMinutos(), 1, kMinutosMaximo, padrao.minutos);
    const auto indice = parametroIndice().getParametro();
    regra.indiceLimite =
        indice && std::isfinite(*indice) && *indice >= -100 && *indice <= 100 ? *indice : padrao.indiceLimite;
    regra.minimoVotos = inteiroEntre(parametroVotos(), 1, 1000000, padrao.minimoVotos);
    regra.comando = parametroComando().getParametro().value_or(QString());
    regra.limiteComandoSegundos =
        inteiroEntre(parametroLimiteComando(), 1, kLimiteComandoMaximo, padrao.limiteComandoSegundos);
    return regra;
}

void definirMinimoVotos(int minimo)
{
    if (minimo < 0 || minimo > 1000000)
        throw Excecao(QStringLiteral("O mínimo de votos deve estar entre 0 e 1000000."));
    parametroMinimoVotos().setParametro(minimo);
}

std::optional<QString> problemaRegra(const RegraAlerta &regra)
{
    if (regra.minutos < 1 || regra.minutos > kMinutosMaximo)
        return QStringLiteral("Os minutos do alerta devem estar entre 1 e %1.").arg(kMinutosMaximo);
    // The finite test is needed because NaN compares false with both limits and would pass them.
    if (!std::isfinite(regra.indiceLimite) || regra.indiceLimite < -100 || regra.indiceLimite > 100)
        return QStringLiteral("O índice do alerta deve estar entre -100 e 100.");
    if (regra.minimoVotos < 1 || regra.minimoVotos > 1000000)
        return QStringLiteral("O mínimo de votos do alerta deve estar entre 1 e 1000000.");
    if (regra.limiteComandoSegundos < 1 || regra.limiteComandoSegundos > kLimiteComandoMaximo)
        return QStringLiteral("O tempo limite do comando deve estar entre 1 e %1 segundos.")
            .arg(kLimiteComandoMaximo);
    // A blank command is valid and means none, so it is not split.
    if (!regra.comando.trimmed().isEmpty() && !dividirComando(regra.comando))
        return QStringLiteral("O comando do alerta tem aspas sem fechar.");
    return std::nullopt;
}

void definirRegraAlerta(const RegraAlerta &regra)
{
    // Refused before the first store, so the settings already kept stay as they were.
    if (const auto problema = problemaRegra(regra))
        throw Excecao(*problema);
    parametroLigado().setParametro(regra.ligado);
    parametroMinutos().setParametro(regra.minutos);
    parametroIndice().setParametro(regra.indiceLimite);
    parametroVotos().setParametro(regra.minimoVotos);
    const QString comando = regra.comando.trimmed();
    // A blank command clears the parameter, which regraAlerta reads back as an empty text.
    parametroComando().setParametro(comando.isEmpty() ? std::nullopt : std::optional<QString>(comando));
    parametroLimiteComando().setParametro(regra.limiteComandoSegundos);
}

void esquecerValores()
{
    // A parameter added to the settings must be added here too, or changes made by another process
    // stay hidden behind the cached value.
    parametroMinimoVotos().esquecerValor();
    parametroLigado().esquecerValor();
    parametroMinutos().esquecerValor();
    parametroIndice().esquecerValor();
    parametroVotos().esquecerValor();
    parametroComando().esquecerValor();
    parametroLimiteComando().esquecerValor();
}

} // namespace AjustesSatisfacao
