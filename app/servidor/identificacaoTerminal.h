#pragma once

#include "servidor/http/MensagemHttp.h"

#include <QString>

// How the log names the terminal of a request: its "nome", "nomeloja", "mac" and
// "versaofirmware" headers as {nome:[…],mac:[…]}, or "não identificado" without any.
QString header2LogIndentificador(const RequisicaoHttp &requisicao);
