#pragma once

#include "model/campanha/ColorsUteis.h"

#include <QString>

#include <optional>

struct Multimidia;

// Warning state of a media file, drawn by the screen's warning icon.
enum class Avisos { AVISO_SIZE, AVISO_NOT_IN_PROPAGANDA, AVISO_OK };

ColorsUteis cor(Avisos aviso);
// Tooltip text.
QString mensagem(Avisos aviso);
// Code point in the Material Icons font.
char16_t icone(Avisos aviso);

// Proportions accepted around the recommended 2:1 (both ends inclusive).
inline constexpr double kProporcaoMinima = 1.7;
inline constexpr double kProporcaoMaxima = 2.3;
// True for a proportion outside the accepted band (NaN is not judged, infinity is outside).
bool foraDaProporcao(double proporcao);

// The state of a media file; none while it is still being checked (loading).
std::optional<Avisos> avisoDaMidia(const Multimidia &midia);
