#pragma once

#include "servidor/http/MensagemHttp.h"

#include <exception>
#include <functional>
#include <memory>

// How a route handler answers, now or after waiting: exactly one of the two, once.
struct ContextoResposta
{
    std::function<void(RespostaHttp)> enviar;
    std::function<void(const std::exception &)> falhar;
};
using ContextoRespostaPtr = std::shared_ptr<ContextoResposta>;
