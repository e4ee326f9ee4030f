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
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <coroutine>
#include <memory>
#include <vector>

namespace {

// What a check found of one file.
struct EstadoArquivo
{
    bool existe = false;
    std::optional<double> proporcao;
};

EstadoArquivo verificarArquivo(const QString &nome, const std::optional<QString> &pasta)
{
    const QString caminho = pasta ? juntarPaths(*pasta, nome) : nome;
    EstadoArquivo estado;
    estado.existe = QFileInfo(caminho).isFile();
    if (estado.existe)
        estado.proporcao = getAspectRatio(caminho);
    return estado;
}

// A missing file keeps the entry's earlier proportion.
Multimidia aplicar(Multimidia midia, const EstadoArquivo &estado)
{
    midia.existeNaPasta = estado.existe;
    if (estado.existe)
        midia.proporcao = estado.proporcao;
    midia.processado = true;
    return midia;
}

// One entry of the check: which campaign, which occurrence of its file name there.
struct ItemVerificacao
{
    qsizetype campanha;
    int ocorrencia;
};

struct ResultadoVerificacao
{
    qsizetype campanha;
    int ocorrencia;
    Multimidia verificada;
};

// Reply channel of one check: lives on the event loop, which is the only place where the
// campaigns' media lists are touched.
class CanalVerificacao : public QObject
{
public:
    explicit CanalVerificacao(ListaCampanhas campanhas)
        : m_campanhas(std::move(campanhas))
    {
    }

    // ocorrencia: how many entries of the same name came before it when the check started.
    void receber(const QList<ResultadoVerificacao> &resultados)
    {
        for (const ResultadoVerificacao &r : resultados) {
            int vistas = 0;
            for (Multimidia &midia : m_campanhas.at(r.campanha)->listMultimidia) {
                if (midia.nomeArquivo == r.verificada.nomeArquivo && vistas++ == r.ocorrencia) {
                    midia = r.verificada;
                    break;
                }
            }
        }
    }

private:
    ListaCampanhas m_campanhas;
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

class MemoriaVerificacao
{
public:
    EstadoArquivo obter(const QString &nome, const std::optional<QString> &pasta)
    {
        {
            QMutexLocker trava(&m_trava);
            const auto visto = m_estados.constFind(nome);
            if (visto != m_estados.cend())
                return *visto;
        }
        // Looked at outside the lock; two workers may look at one file at the same moment.
        const EstadoArquivo estado = verificarArquivo(nome, pasta);
        QMutexLocker trava(&m_trava);
        m_estados.insert(nome, estado);
        return estado;
    }

private:
    QMutex m_trava;
    QHash<QString, EstadoArquivo> m_estados;
};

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
    const EstadoArquivo estado = verificarArquivo(midia.nomeArquivo, pasta);
    return aplicar(std::move(midia), estado);
}

void _verificarLote(QList<Multimidia> lote, std::optional<QString> pasta,
                    const std::function<void(qsizetype indice, const Multimidia &)> &enviar,
                    MemoriaVerificacao *memoria)
{
    try {
        for (qsizetype i = 0; i < lote.size(); ++i) {
            if (lote.at(i).processado)
                continue;
            enviar(i, memoria ? aplicar(lote.at(i), memoria->obter(lote.at(i).nomeArquivo, pasta))
                              : ajustarAvisosMultimidia(lote.at(i), pasta));
        }
    } catch (const std::exception &falha) {
        logger().w(QStringLiteral("Falha ao verificar arquivos multimídia: ") + textoDaFalha(falha));
    }
}

QCoro::Task<QList<qsizetype>> processarMultimidias(ListaCampanhas campanhas)
{
    const std::optional<QString> pasta = getParametroPastaPropaganda();
    const auto canal = std::make_unique<CanalVerificacao>(campanhas);
    CanalVerificacao *receptor = canal.get();
    const auto memoria = std::make_shared<MemoriaVerificacao>();

    // Every entry of every campaign in order, with which occurrence of its file name in its
    // campaign it is.
    QList<ItemVerificacao> itens;
    QList<Multimidia> midias;
    for (qsizetype c = 0; c < campanhas.size(); ++c) {
        QHash<QString, int> vistas;
        for (const Multimidia &midia : std::as_const(campanhas.at(c)->listMultimidia)) {
            itens << ItemVerificacao{c, vistas[midia.nomeArquivo]++};
            midias << midia;
        }
    }
    const QList<QList<ItemVerificacao>> itensPorLote = separarLotes(itens);
    const QList<QList<Multimidia>> lotes = separarLotes(midias);

    QList<qsizetype> tamanhos;
    std::vector<QFuture<void>> trabalhadores;
    for (qsizetype l = 0; l < lotes.size(); ++l) {
        const QList<Multimidia> &lote = lotes.at(l);
        const QList<ItemVerificacao> itensLote = itensPorLote.at(l);
        tamanhos << lote.size();
        trabalhadores.push_back(QtConcurrent::run(&poolVerificacaoMultimidias(), [lote, itensLote, pasta,
                                                                                  receptor, memoria]() {
            // Results travel in small groups: one queued call per entry would cost more than
            // the check itself once a file has been looked at.
            QList<ResultadoVerificacao> grupo;
            const auto enviarGrupo = [&grupo, receptor]() {
                if (grupo.isEmpty())
                    return;
                // Queued to the loop; dropped by Qt if the channel is already gone.
                QMetaObject::invokeMethod(
                    receptor,
                    [receptor, resultados = std::exchange(grupo, {})]() { receptor->receber(resultados); },
                    Qt::QueuedConnection);
            };
            _verificarLote(
                lote, pasta,
                [&](qsizetype i, const Multimidia &verificada) {
                    grupo << ResultadoVerificacao{itensLote.at(i).campanha, itensLote.at(i).ocorrencia,
                                                  verificada};
                    if (grupo.size() >= 64)
                        enviarGrupo();
                },
                memoria.get());
            enviarGrupo();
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

QCoro::Task<QList<qsizetype>> processarMultimidias(CampanhaPtr campanha)
{
    QCoro::Task<QList<qsizetype>> tarefa = processarMultimidias(ListaCampanhas{std::move(campanha)});
    co_return co_await std::move(tarefa);
}
