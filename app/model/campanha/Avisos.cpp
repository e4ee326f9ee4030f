/*
 * Derives the warning state of a media file from its last check and gives each state its colour,
 * tooltip and icon. In the three mappings AVISO_OK leaves the switch and takes the final return,
 * so a new state without its own case would be presented as success.
 */
#include "model/campanha/Avisos.h"

#include "model/campanha/Multimidia.h"

ColorsUteis cor(Avisos aviso)
{
    switch (aviso) {
    case Avisos::AVISO_SIZE:
        return ColorsUteis::COLOR_WARNING;
    case Avisos::AVISO_NOT_IN_PROPAGANDA:
        return ColorsUteis::COLOR_ERROR;
    case Avisos::AVISO_OK:
        break;
    }
    return ColorsUteis::COLOR_SUCESS;
}

QString mensagem(Avisos aviso)
{
    switch (aviso) {
    case Avisos::AVISO_SIZE:
        return QStringLiteral("Este arquivo não está nas proporções recomendadas. Clique para mais "
                              "informações.");
    case Avisos::AVISO_NOT_IN_PROPAGANDA:
        return QStringLiteral("Este arquivo não foi copiado para a pasta de propagandas. Clique para "
                              "mais informações.");
    case Avisos::AVISO_OK:
        break;
    }
    return QStringLiteral("Tudo em ordem!");
}

char16_t icone(Avisos aviso)
{
    switch (aviso) {
    case Avisos::AVISO_SIZE:
        return 0xe6cc; // warning
    case Avisos::AVISO_NOT_IN_PROPAGANDA:
        return 0xe238; // error
    case Avisos::AVISO_OK:
        break;
    }
    return 0xe15a; // check mark
}

bool foraDaProporcao(double proporcao)
{
    // 1920x1080 gives about 1.78 and is accepted; 4:3 gives about 1.33 and is outside.
    return proporcao < kProporcaoMinima || proporcao > kProporcaoMaxima;
}

std::optional<Avisos> avisoDaMidia(const Multimidia &midia)
{
    if (!midia.processado)
        return std::nullopt;
    // An absent value does not equal false, so only a file known to be missing matches. This comes
    // before the proportion test, so a missing file outranks a bad proportion.
    if (midia.existeNaPasta == false)
        return Avisos::AVISO_NOT_IN_PROPAGANDA;
    if (!midia.proporcao)
        return Avisos::AVISO_OK;
    return foraDaProporcao(*midia.proporcao) ? Avisos::AVISO_SIZE : Avisos::AVISO_OK;
}
