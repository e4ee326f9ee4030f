#include "controller/verificacaoMultimidias.h"

#include "base/Excecao.h"
#include "base/trabalhosProcesso.h"
#include "logs/loggers.h"
#include "pacote/arquivosUtils.h"
#include "pacote/midias/imagemUtils.h"
#include "pacote/pastaDados.h"
#include "pacote/separarLotes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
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

    // ocorrencia: how many entries of the same name came before it when the check started.
    void receber(int ocorrencia, const Multimidia &verificada)
    {
        int vistas = 0;
        for (Multimidia &midia : m_campanha->listMultimidia) {
            if (midia.nomeArquivo == verificada.nomeArquivo && vistas++ == ocorrencia) {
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
                    const std::function<void(qsizetype indice, const Multimidia &)> &enviar)
{
    try {
        for (qsizetype i = 0; i < lote.size(); ++i) {
            if (!lote.at(i).processado)
                enviar(i, ajustarAvisosMultimidia(lote.at(i), pasta));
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

    // Which occurrence of its file name each entry is, in the batches' order.
    QList<int> ocorrencias;
    QHash<QString, int> vistas;
    for (const Multimidia &midia : std::as_const(campanha->listMultimidia))
        ocorrencias << vistas[midia.nomeArquivo]++;
    const QList<QList<int>> ocorrenciasPorLote = separarLotes(ocorrencias);

    QList<qsizetype> tamanhos;
    std::vector<QFuture<void>> trabalhadores;
    const QList<QList<Multimidia>> lotes = separarLotes(campanha->listMultimidia);
    for (qsizetype l = 0; l < lotes.size(); ++l) {
        const QList<Multimidia> &lote = lotes.at(l);
        const QList<int> ocorrenciasLote = ocorrenciasPorLote.at(l);
        tamanhos << lote.size();
        trabalhadores.push_back(QtConcurrent::run(&poolVerificacaoMultimidias(), [lote, ocorrenciasLote,
                                                                                  pasta, receptor]() {
            _verificarLote(
                lote, pasta, [&ocorrenciasLote, receptor](qsizetype i, const Multimidia &verificada) {
                    const int ocorrencia = ocorrenciasLote.at(i);
                    // Queued to the loop; dropped by Qt if the channel is already gone.
                    QMetaObject::invokeMethod(
                        receptor,
                        [receptor, ocorrencia, verificada]() { receptor->receber(ocorrencia, verificada); },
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
