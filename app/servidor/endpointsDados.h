#pragma once

#include "servidor/http/ContextoResposta.h"

class StreamDadosDownload;

// Common file answer of the data endpoints: logs, then streams the source or answers 500.
RespostaHttp disponibilizarArquivo(const RequisicaoHttp &requisicao, const QString &label,
                                   const StreamDadosDownload &fonte);

RespostaHttp envioPacoteDados(const RequisicaoHttp &requisicao);
RespostaHttp envioPacoteProdutos(const RequisicaoHttp &requisicao);
RespostaHttp envioPacoteImagens(const RequisicaoHttp &requisicao);
RespostaHttp envioPacotePropaganda(const RequisicaoHttp &requisicao);
RespostaHttp ultimaAlteracao(const RequisicaoHttp &requisicao);
// May answer after the bundle is prepared.
void envioBaixarImagensSobDemanda(const RequisicaoHttp &requisicao, const ContextoRespostaPtr &contexto);
