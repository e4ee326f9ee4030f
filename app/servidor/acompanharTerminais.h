#pragma once

#include "servidor/http/MensagemHttp.h"

// Feeds the terminal register from one answered request: who sent it, and what it took once
// the answer is delivered (a package or firmware counts only when its last byte was sent).
void acompanharTerminal(const RequisicaoHttp &requisicao, RespostaHttp &resposta);
