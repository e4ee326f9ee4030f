#include "controller/verificacaoMultimidias.h"

#include "logs/loggers.h"
#include "pacote/arquivosUtils.h"
#include "pacote/imagemUtils.h"
#include "pacote/pastaDados.h"
#include "pacote/separarLotes.h"
#include "utils/Excecao.h"
#include "utils/trabalhosProcesso.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <coroutine>
#include <memory>
#include <vector>

namespace {

// Reply channel of one check: lives on the event loop, which is the only place where the
// campaign's media list is touched.
class CanalVerificacao : public QObject
{
public:
    explicit CanalVerificacao(CampanhaPtr campanha)
        : m_campanha(std::move(campanha))
    {
    }

    void receber(const Multimidia &verificada)
    {
        for (Multimidia &midia : m_campanha->listMultimidia) {
            if (midia.nomeArquivo == verificada.nomeArquivo) {
                midia = verificada;
                return;
            }
        }
    }

private:
    CampanhaPtr m_campanha;
};

// Resumes the coroutine from the event queue of the context's thread: everything posted there
// before (the workers' results) is delivered first.
struct PassarPelaFila
{
    QObject *contexto;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> continuacao) const
    {
        QMetaObject::invokeMethod(
            contexto, [continuacao]() { continuacao.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace

QThreadPool &poolVerificacaoMultimidias()
{
    // Owned by the application object; the process waits for its work before that object
    // goes (aguardarTrabalhosDoProcesso).
    static QPointer<QThreadPool> pool;
    if (!pool)
        pool = registrarPool(new QThreadPool(QCoreApplication::instance()));
    return *pool;
}

Multimidia ajustarAvisosMultimidia(Multimidia midia, const std::optional<QString> &pasta)
{
    const QString caminho = pasta ? juntarPaths(*pasta, midia.nomeArquivo) : midia.nomeArquivo;
    const bool existe = QFileInfo(caminho).isFile();
    midia.existeNaPasta = existe;
    if (existe)
        midia.proporcao = getAspectRatio(caminho);
    midia.processado = true;
    return midia;
}

void _verificarLote(QList<Multimidia> lote, std::optional<QString> pasta,
                    const std::function<void(const Multimidia &)> &enviar)
{
    try {
        for (const Multimidia &midia : std::as_const(lote)) {
            if (!midia.processado)
                enviar(ajustarAvisosMultimidia(midia, pasta));
        }
    } catch (const std::exception &falha) {
        logger().w(QStringLiteral("Falha ao verificar arquivos multimídia: ") + textoDaFalha(falha));
    }
}

QCoro::Task<QList<qsizetype>> processarMultimidias(CampanhaPtr campanha)
{
    const std::optional<QString> pasta = getParametroPastaPropaganda();
    const auto canal = std::make_unique<CanalVerificacao>(campanha);
    CanalVerificacao *receptor = canal.get();

    QList<qsizetype> tamanhos;
    std::vector<QFuture<void>> trabalhadores;
    for (const QList<Multimidia> &lote : separarLotes(campanha->listMultimidia)) {
        tamanhos << lote.size();
        trabalhadores.push_back(QtConcurrent::run(&poolVerificacaoMultimidias(), [lote, pasta, receptor]() {
            _verificarLote(lote, pasta, [receptor](const Multimidia &verificada) {
                // Queued to the loop; dropped by Qt if the channel is already gone.
                QMetaObject::invokeMethod(
                    receptor, [receptor, verificada]() { receptor->receber(verificada); },
                    Qt::QueuedConnection);
            });
        }));
    }
    for (QFuture<void> &trabalhador : trabalhadores)
        co_await trabalhador;
    // A worker posts its results before it ends, but a future that finished before it was
    // awaited resumes at once, ahead of them: one more trip through the queue lets every
    // result land before the check counts as finished.
    co_await PassarPelaFila{receptor};
    co_return tamanhos;
}
