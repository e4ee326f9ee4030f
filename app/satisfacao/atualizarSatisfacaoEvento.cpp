#include "satisfacao/atualizarSatisfacaoEvento.h"

SatisfacaoEvento atualizarSatisfacaoEvento(const std::optional<QString> &codigoBarra, int notaAvaliada,
                                           const QString &dataEmitida, int horaCheia, const QString &terminalEmitida)
{
    SatisfacaoEvento evento;
    evento.codigoBarra = codigoBarra;
    evento.notaAvaliada = notaAvaliada;
    evento.dataEmitida = dataEmitida;
    evento.horaCheia = horaCheia;
    evento.terminalEmitida = terminalEmitida;
    return DaoSatisfacaoEvento().save(evento);
}
