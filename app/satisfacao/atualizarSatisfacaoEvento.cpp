/*
 * Fills a vote record and hands its storing to the write queue, alone or in one transaction with
 * its origin row. The queued job and this function share the record through salvo, which is how an
 * id assigned by the job reaches the returned copy.
 */
#include "satisfacao/atualizarSatisfacaoEvento.h"

#include "db/FilaEscrita.h"

SatisfacaoEvento atualizarSatisfacaoEvento(const std::optional<QString> &codigoBarra, int notaAvaliada,
                                           const QString &dataEmitida, int horaCheia,
                                           const QString &terminalEmitida,
                                           const std::optional<OrigemVoto> &origem)
{
    SatisfacaoEvento evento;
    evento.codigoBarra = codigoBarra;
    evento.notaAvaliada = notaAvaliada;
    evento.dataEmitida = dataEmitida;
    evento.horaCheia = horaCheia;
    evento.terminalEmitida = terminalEmitida;
    evento.valid();
    // Held on the heap because the job may run after this function has returned.
    auto salvo = std::make_shared<SatisfacaoEvento>(evento);
    if (!origem || origem->vazia()) {
        FilaEscrita::instancia().escrever(QStringLiteral("Falha ao salvar voto"),
                                          [salvo] { *salvo = DaoSatisfacaoEvento().save(*salvo); });
        return *salvo;
    }
    // The origin is captured by value for the same reason.
    FilaEscrita::instancia().escrever(QStringLiteral("Falha ao salvar voto"), [salvo, origem = *origem] {
        DaoSatisfacaoEvento dao;
        // The id is kept only once both rows are committed: a retry after a busy database inserts
        // again instead of updating a row that was rolled back.
        *salvo = dao.runTransaction([&](Transacao &t) {
            SatisfacaoEvento voto = dao.saveTransasional(t, *salvo);
            OrigemVoto linha = origem;
            // The origin row needs the id that the insert just gave, so the vote goes first.
            linha.idVoto = *voto.id;
            DaoOrigemVoto().inserir(t, linha);
            return voto;
        });
    });
    return *salvo;
}
