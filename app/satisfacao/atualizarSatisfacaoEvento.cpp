#include "satisfacao/atualizarSatisfacaoEvento.h"

#include "db/FilaEscrita.h"

SatisfacaoEvento atualizarSatisfacaoEvento(const std::optional<QString> &codigoBarra, int notaAvaliada,
                                           const QString &dataEmitida, int horaCheia,
                                           const QString &terminalEmitida)
{
    SatisfacaoEvento evento;
    evento.codigoBarra = codigoBarra;
    evento.notaAvaliada = notaAvaliada;
    evento.dataEmitida = dataEmitida;
    evento.horaCheia = horaCheia;
    evento.terminalEmitida = terminalEmitida;
    evento.valid();
    auto salvo = std::make_shared<SatisfacaoEvento>(evento);
    FilaEscrita::instancia().escrever(QStringLiteral("Falha ao salvar voto"),
                                      [salvo] { *salvo = DaoSatisfacaoEvento().save(*salvo); });
    return *salvo;
}
