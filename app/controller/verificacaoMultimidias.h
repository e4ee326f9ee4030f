#pragma once

#include "model/campanha/CampanhaMarketModel.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QThreadPool;

// The check of one media entry: does the file exist in the folder (the bare name relative to
// the current directory when there is no folder) and, when it does, its proportion (absent
// for videos and undecodable files). A missing file keeps its earlier proportion. Runs on a
// worker; may throw when the file cannot be read.
Multimidia ajustarAvisosMultimidia(Multimidia midia, const std::optional<QString> &pasta);

// Checks the entries of the campaigns' media lists that are not yet checked, on workers in
// the batches of separarLotes over all the entries of all the campaigns in order, one worker
// per batch, all started at once; each file is looked at once however many entries name it.
// Each result replaces, on the event loop and as it arrives, the entry it was computed for: the
// n-th entry of that file name in its campaign, as it was the n-th when the check started (a
// file may be listed twice); a result whose entry was removed meanwhile is dropped. Finishes
// when every worker has ended; answers the sizes of the batches, one per worker started. A
// whole list is checked in one call: the work grows with the entries, not with the campaigns.
QCoro::Task<QList<qsizetype>> processarMultimidias(ListaCampanhas campanhas);
QCoro::Task<QList<qsizetype>> processarMultimidias(CampanhaPtr campanha);

// What one check found of each file, shared by the workers of one check (thread-safe).
class MemoriaVerificacao;

// One worker's loop over its copy of a batch; a failure ends it, leaving the rest unchecked.
// Each result is sent with its position in the batch. With a memory, a file already looked at
// in the same check is not looked at again.
void _verificarLote(QList<Multimidia> lote, std::optional<QString> pasta,
                    const std::function<void(qsizetype indice, const Multimidia &)> &enviar,
                    MemoriaVerificacao *memoria = nullptr);

// Pool of the media checks, apart from the image preparation's, so that a long package build
// never holds the warning icons back.
QThreadPool &poolVerificacaoMultimidias();
