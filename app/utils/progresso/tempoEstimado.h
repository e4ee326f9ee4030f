#pragma once

#include <QString>
#include <QtGlobal>

class PercentBarController;

// "Tempo estimado: 95 segundos" below two minutes, "Tempo estimado: 2min30s" from there on.
QString calculateTempoEstimado(int segundos);

// Starts counting the files of a counted stage: resets the shared file counter and records the
// start time (microseconds since the epoch).
void iniciarContagemArquivos(qint64 inicioMicros);
// One finished file, on the event loop: counts it and refreshes the estimate every 101 files.
void atualizarUiProgressBar(PercentBarController &controlador);
void _atualizarTempoEstimado(qint64 inicioMicros, qint64 agora, PercentBarController &controlador);
