/*
 * Estimates the time left in a run from the pace of the files already counted.
 * iniciarContagemArquivos must come first, since it sets the start time the estimate relies on;
 * each finished file then goes through atualizarUiProgressBar.
 */
#include "utils/progresso/tempoEstimado.h"

#include "base/dataHora.h"
#include "utils/progresso/PercentBarController.h"

namespace {
// Shared by whichever run counts files, touched on the event loop only.
int g_contadorMensagens = 0;
qint64 g_inicioMicros = 0;
} // namespace

QString calculateTempoEstimado(int segundos)
{
    // 119 gives "119 segundos", while 125 gives "2min5s".
    if (segundos >= 120)
        return QStringLiteral("Tempo estimado: ") + QString::number(segundos / 60) + QStringLiteral("min") +
               QString::number(segundos % 60) + QLatin1Char('s');
    return QStringLiteral("Tempo estimado: ") + QString::number(segundos) + QStringLiteral(" segundos");
}

void iniciarContagemArquivos(qint64 inicioMicros)
{
    g_contadorMensagens = 0;
    g_inicioMicros = inicioMicros;
}

void atualizarUiProgressBar(PercentBarController &controlador)
{
    controlador.incrementar();
    // Every file advances the counter, but the estimate is refreshed only on each 101st call.
    if (++g_contadorMensagens <= 100)
        return;
    g_contadorMensagens = 0;
    _atualizarTempoEstimado(g_inicioMicros, agoraMicros(), controlador);
}

void _atualizarTempoEstimado(qint64 inicioMicros, qint64 agora, PercentBarController &controlador)
{
    const qint64 decorridos = (agora - inicioMicros) / 1000000;
    const int feitos = controlador.getContadorArquivos();
    const int faltam = controlador.getTotalArquivos() - feitos;
    // Average time per file times the files left: 50 s for 200 of 500 files gives 0.25 × 300 = 75
    // s. In integers, 50 / 200 would already be 0.
    controlador.setTempoEstimado(static_cast<int>(static_cast<double>(decorridos) / feitos * faltam));
}
