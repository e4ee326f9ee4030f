/*
 * Carries a list of picked files from analysis to the campaign as one coroutine. File comparison,
 * image reading and copying run on worker threads through QtConcurrent, while the coroutine waits
 * inside loadingBlock. The analysis result travels in a shared object, since the awaited tasks
 * return nothing. The owner may vanish during a wait, so its pointer is tested again before its
 * callbacks are used.
 */
#include "screens/campanha/selecaoArquivosCampanha.h"

#include "base/Excecao.h"
#include "logs/loggers.h"
#include "model/campanha/Avisos.h"
#include "pacote/arquivosUtils.h"
#include "pacote/midias/imagemUtils.h"
#include "widgedsUteis/toast_uteis.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>

namespace {

// Result of one analysis: the full paths that still have to be copied, and whether at least one
// file is out of proportion.
struct AnaliseSelecao
{
    QStringList copiar;
    bool foraDaProporcao = false;
};

// MD5 and image decoding read whole files: done on a worker.
AnaliseSelecao analisar(const QStringList &escolhidos, const QString &pasta, const QStringList &nomesPasta)
{
    AnaliseSelecao analise;
    for (const QString &caminho : escolhidos) {
        const QString nome = getFileNameFromPath(caminho);
        // A file is left out of the copy only when the folder has the same name with the same
        // content. With x.png in the folder, an identical x.png is skipped, while a different
        // x.png is listed and would overwrite it.
        const bool igual = nomesPasta.contains(nome) && checkFilesEquality(caminho, juntarPaths(pasta, nome));
        if (!igual)
            analise.copiar << caminho;
        // One file out of proportion is enough for the warning, so later files are not measured. A
        // file without a readable ratio does not count as out of proportion.
        if (!analise.foraDaProporcao) {
            const std::optional<double> proporcao = getAspectRatio(caminho);
            analise.foraDaProporcao = proporcao && foraDaProporcao(*proporcao);
        }
    }
    return analise;
}

// Parameters are taken by value so the coroutine frame owns them across the suspension; references
// could outlive their originals.
QCoro::Task<void> analisarTarefa(QStringList escolhidos, QString pasta, QStringList nomesPasta,
                                 std::shared_ptr<AnaliseSelecao> saida)
{
    QFuture<AnaliseSelecao> futuro = QtConcurrent::run(analisar, escolhidos, pasta, nomesPasta);
    *saida = co_await futuro;
}

QCoro::Task<void> copiarTarefa(QStringList arquivos, QString pasta)
{
    QFuture<void> futuro = QtConcurrent::run([arquivos, pasta] { copyFilesToDirectory(arquivos, pasta); });
    co_await futuro;
}

// Detached flow of "Selecionar arquivos para campanha" after the picker. Every awaited task is a
// named local: GCC 12 mishandles temporaries inside co_await expressions.
} // namespace

QCoro::Task<> processarSelecaoArquivos(DestinoSelecaoArquivos destino, QStringList escolhidos, QString pasta)
{
    auto analise = std::make_shared<AnaliseSelecao>();
    bool copiar = false;
    try {
        const QStringList nomesPasta = getDirectoryFilesNames(pasta);
        // The lambda is not a coroutine itself: it passes its captures on as copies, so the task
        // does not depend on the lambda staying alive.
        std::function<QCoro::Task<void>()> tarefaAnalise = [escolhidos, pasta, nomesPasta, analise] {
            return analisarTarefa(escolhidos, pasta, nomesPasta, analise);
        };
        QCoro::Task<void> espera = loadingBlock(tarefaAnalise);
        co_await espera;
        // The card may have been deleted during the wait; the flow then ends silently, before any
        // callback is touched.
        if (!destino.dono)
            co_return;
        // The question is asked only when something needs copying. Answering no skips the copy but
        // does not cancel the flow: the files are still added below.
        copiar = !analise->copiar.isEmpty() && destino.confirmarCopia(analise->copiar, pasta);
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao adicionar arquivos na campanha. - ") + textoDaFalha(falha));
        displayErrorToast(QStringLiteral("Falha ao adicionar arquivos na campanha."));
        co_return;
    }
    if (copiar) {
        try {
            std::function<QCoro::Task<void>()> tarefaCopia = [analise, pasta] {
                return copiarTarefa(analise->copiar, pasta);
            };
            QCoro::Task<void> espera = loadingBlock(tarefaCopia);
            co_await espera;
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Falha ao copiar arquivos da campanha. - ") + textoDaFalha(falha));
            displayErrorToast(QStringLiteral("Falha ao copiar arquivo(s) para a pasta 'propaganda'."));
            // A failed copy ends the flow here, so no file is added to the campaign.
            co_return;
        }
    }
    // Tested again because the question and the copy gave the card more time to disappear. The
    // whole selection is passed, not just the copied files; without an owner, the proportion
    // warning below still appears.
    if (destino.dono)
        destino.adicionar(escolhidos);
    if (analise->foraDaProporcao)
        displayWarningToast(QStringLiteral("Arquivo(s) fora da proporção recomendada"),
                            QStringLiteral("Arquivo(s) selecionado(s) estão fora da proporção recomendada "
                                           "(2:1) e podem ser distorcidos no KVN."),
                            ToastDuration::TOAST_SUPER_LONG);
}
