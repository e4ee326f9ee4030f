#pragma once

#include "servidor/http/MensagemHttp.h"

#include <QDateTime>

// GET /satisfacao/<codigoBarra>/<nota>: stores the vote (committed) before answering. HEAD gets
// the same answer and stores nothing.
RespostaHttp processar_voto_satisfacao(const RequisicaoHttp &requisicao, const QString &codigoBarra,
                                       const QString &nota,
                                       const QDateTime &agora = QDateTime::currentDateTime());
// GET /atualizacaoKVN42: the active firmware update, or 412 when the terminal does not qualify.
RespostaHttp processar_atualizacao_equipamento_kvn42(const RequisicaoHttp &requisicao);
