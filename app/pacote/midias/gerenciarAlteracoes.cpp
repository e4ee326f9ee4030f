/*
 * Keeps the folder of resized pictures and the CSV list of image MD5s in step with the image
 * folder. prepareAdjust picks the pictures that need a new copy, adjustImagesInBatches makes the
 * copies, and criarCsvCadastroImagem hashes everything again and saves the list, which the next
 * prepareAdjust compares against. The hashing and resizing run in batches on a pool of their own,
 * while the coroutines await them and gather the results.
 */
#include "pacote/midias/gerenciarAlteracoes.h"

#include "base/dataHora.h"
#include "base/escritaArquivo.h"
#include "base/tarefas.h"
#include "base/trabalhosProcesso.h"
#include "logs/loggers.h"
#include "pacote/RegistroIdentidades.h"
#include "pacote/arquivosUtils.h"
#include "pacote/midias/FalhaProcessarImagemException.h"
#include "pacote/midias/redimensionarImagem.h"
#include "pacote/pastaDados.h"
#include "pacote/separarLotes.h"
#include "utils/progresso/PercentBarController.h"
#include "utils/progresso/tempoEstimado.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// Whole seconds, cut toward zero: 1,999,999 microseconds count as 1.
qint64 segundosDesde(qint64 inicioMicros)
{
    return (agoraMicros() - inicioMicros) / 1000000;
}

// The record answers for files whose identity it knows; the others are read.
std::optional<QString> md5Com(RegistroIdentidades *registro, const QString &caminho)
{
    return registro ? registro->md5(caminho) : md5Arquivo(caminho);
}

// Throws when the original cannot be read, but a missing copy only leaves hashReduzido absent,
// which _compareAndAddFilesDiff takes as a reason to resize.
CadastroImagemModel _getImagemModelOfFile(const QString &entrada,
                                          const std::optional<QString> &pastaAjustadas,
                                          RegistroIdentidades *registro)
{
    CadastroImagemModel modelo;
    modelo.nomeImagem = QFileInfo(entrada).fileName();
    modelo.hashImagem = md5Com(registro, entrada);
    if (!modelo.hashImagem)
        throw Excecao(QStringLiteral("não foi possível ler ") + entrada);
    if (pastaAjustadas) {
        const QString copia = *pastaAjustadas + QLatin1Char('/') + modelo.nomeImagem;
        // The record's own look at the copy tells when it is missing: no second look first.
        if (registro || QFileInfo::exists(copia))
            modelo.hashReduzido = md5Com(registro, copia);
    }
    return modelo;
}

// Each batch hands back its rows at its end: one message per batch, not one per picture, which
// at supermarket sizes woke the loop tens of thousands of times.
QList<CadastroImagemModel> _generateMD5Task(const QStringList &entradas, const QString &pastaAjustadas,
                                            const std::shared_ptr<RegistroIdentidades> &registro)
{
    // Looked up once per batch. Without the folder no copy is hashed, and every row comes back
    // without hashReduzido.
    const std::optional<QString> ajustadas =
        QFileInfo(pastaAjustadas).isDir() ? std::optional(pastaAjustadas) : std::nullopt;
    QList<CadastroImagemModel> modelos;
    modelos.reserve(entradas.size());
    for (const QString &entrada : entradas) {
        if (!extensaoImagemTratada(entrada))
            continue;
        // A failure caught here costs that picture its row and is logged; the rest of the batch
        // goes on.
        try {
            modelos.append(_getImagemModelOfFile(entrada, ajustadas, registro.get()));
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Falha ao validar arquivo de imagem ") + textoDaFalha(falha));
        }
    }
    return modelos;
}

// Not the global pool: Qt's raster painting splits large fills into tasks on the global pool and
// waits for them on the event loop, so batches filling it would freeze the window for the whole
// image stage. Owned by the application object.
QThreadPool &poolImagens()
{
    // The QPointer turns null when the application object deletes the pool, so a later call makes
    // a new one instead of using a dangling pointer.
    static QPointer<QThreadPool> pool;
    if (!pool)
        pool = registrarPool(new QThreadPool(QCoreApplication::instance()));
    return *pool;
}

// Returns hidden entries and subfolders too; _generateMD5Task drops whatever has an extension that
// is not handled.
QStringList listarEntradas(const QString &pasta)
{
    QStringList entradas;
    const QStringList nomes = QDir(pasta).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &nome : nomes)
        entradas << juntarPaths(pasta, nome);
    return entradas;
}

// A copy belongs to the original with the same full file name, extension included. If the image
// folder yields no names, every copy counts as an orphan, so the caller must know beforehand that
// the folder exists.
void removerCopiasOrfas(const QString &pastaImagens, const QString &pastaAjustadas)
{
    const QStringList originais =
        QDir(pastaImagens).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QSet<QString> nomes(originais.begin(), originais.end());
    for (const QString &copia : getDirectoryFiles(pastaAjustadas)) {
        const QString nome = getFileNameFromPath(copia);
        if (nomes.contains(nome))
            continue;
        if (QFile::remove(copia))
            logger().i(QStringLiteral("Imagem ajustada removida, original não existe mais: ") + nome);
        else
            logger().w(QStringLiteral("Falha ao remover imagem ajustada sem original: ") + copia);
    }
}

} // namespace

// Answers from formatoDaCopia, so the pictures hashed for the list are those for which a copy
// format is defined.
bool extensaoImagemTratada(const QString &caminho)
{
    return formatoDaCopia(caminho).has_value();
}

// The paths are taken by value because the coroutine frame must own them across the co_await. A
// missing image folder throws before any batch starts.
QCoro::Task<QList<CadastroImagemModel>> gerarMD5DasImagens(QString pastaImagens, QString pastaAjustadas)
{
    if (!QFileInfo(pastaImagens).isDir())
        throw FalhaProcessarImagemException(QStringLiteral("pasta de imagens não existe"));
    const qint64 inicio = agoraMicros();
    const QStringList entradas = listarEntradas(pastaImagens);
    const auto lotes = separarLotes(entradas);
    const std::shared_ptr<RegistroIdentidades> registro = RegistroIdentidades::daPastaDados();
    // The counters are noted now and subtracted after the batches, so that the log does not
    // include lookups made earlier through the same record.
    const qint64 lidosAntes = registro ? registro->lidos() : 0;
    const qint64 consultadosAntes = registro ? registro->consultados() : 0;

    QList<QFuture<QList<CadastroImagemModel>>> futuros;
    for (const QStringList &lote : lotes)
        futuros << QtConcurrent::run(&poolImagens(), _generateMD5Task, lote, pastaAjustadas, registro);
    // Awaiting here keeps the event loop running; the result() calls below then find finished
    // futures and do not block.
    co_await aguardarTodos(futuros);
    // The batches are consecutive runs of the listing: joined in batch order, the rows are in
    // listing order, the same at every run, so an unchanged image list is the same file.
    QList<CadastroImagemModel> resultado;
    resultado.reserve(entradas.size());
    for (const QFuture<QList<CadastroImagemModel>> &futuro : std::as_const(futuros))
        resultado += futuro.result();
    if (registro) {
        // Saved only after all batches have ended, so that what they learned about the files is
        // included.
        registro->salvar();
        logger().i(
            QStringLiteral("MD5 das imagens: %1 de %2 arquivos lidos, os demais conferidos pelo registro "
                           "de identidades.")
                .arg(registro->lidos() - lidosAntes)
                .arg(registro->consultados() - consultadosAntes));
    }

    logger().i(QStringLiteral("Tempo para gerar MD5 das imagens: ") + QString::number(segundosDesde(inicio)) +
               QStringLiteral(" segundos (") + QString::number(lotes.size()) + QStringLiteral(" workers)"));
    co_return resultado;
}

QCoro::Task<QStringList> _compareAndAddFilesDiff(QString pastaImagens, QString pastaAjustadas)
{
    const QList<CadastroImagemModel> atuais = co_await gerarMD5DasImagens(pastaImagens, pastaAjustadas);
    // Keyed by name for the comparison below; if the list holds a name twice, the later row wins.
    QHash<QString, CadastroImagemModel> registrados;
    for (const CadastroImagemModel &m : carregarModelImagensCSV())
        registrados.insert(m.nomeImagem, m);

    // A picture is resized again when its copy is missing, when its copy is not the one the
    // list recorded for that name, or when the picture itself changed under the same name.
    QStringList arquivos;
    for (const CadastroImagemModel &atual : atuais) {
        const auto registrado = registrados.constFind(atual.nomeImagem);
        // All four conditions must hold. For example, a picture replaced under the same name still
        // has its old copy matching the list, and only the hashImagem comparison sends it to be
        // resized.
        const bool igual = atual.hashReduzido && registrado != registrados.cend() &&
                           registrado->hashReduzido.value_or(QString()) == *atual.hashReduzido &&
                           registrado->hashImagem == atual.hashImagem;
        if (!igual)
            arquivos << juntarPaths(pastaImagens, atual.nomeImagem);
    }
    co_return arquivos;
}

// Chooses the work for adjustImagesInBatches. With a folder of copies in place, only the
// differences are returned; without one, the folder is created and all files are returned with no
// hashing, since there is nothing to compare.
QCoro::Task<QStringList> prepareAdjust(QString pastaImagens, QString pastaAjustadas,
                                       PercentBarController *controlador)
{
    iniciarContagemArquivos(agoraMicros());
    QStringList arquivos;
    if (QFileInfo(pastaAjustadas).isDir()) {
        arquivos = co_await _compareAndAddFilesDiff(pastaImagens, pastaAjustadas);
        // Must follow the comparison, which throws when the image folder does not exist; run
        // first, it would then find no originals and delete all the copies.
        removerCopiasOrfas(pastaImagens, pastaAjustadas);
    } else {
        criarPasta(pastaAjustadas);
        arquivos = getDirectoryFiles(pastaImagens);
    }
    // Set before the resizing starts, because adjustImagesInBatches advances the bar once per file
    // of this list.
    controlador->setTotalArquivos(static_cast<int>(arquivos.size()));
    co_return arquivos;
}

// Resizes the files on the workers and returns those that were refused, with the reason. The
// controller is used from queued messages, so it must stay alive until the task ends.
QCoro::Task<QList<ImagemIgnorada>> adjustImagesInBatches(QString pastaAjustadas, QStringList arquivos,
                                                         PercentBarController *controlador)
{
    const qint64 inicio = agoraMicros();
    const auto lotes = separarLotes(arquivos);
    // Lives in the thread that starts this coroutine. Messages queued to it run there one at a
    // time, so ignoradas and the progress bar need no lock although many workers report to them.
    QObject receptor;
    QList<ImagemIgnorada> ignoradas;
    QList<QFuture<void>> futuros;
    const QString pasta = pastaAjustadas;
    for (const QStringList &lote : lotes) {
        futuros << QtConcurrent::run(
            &poolImagens(), [pasta, lote, receptor = &receptor, controlador, ignoradas = &ignoradas]() {
                // One adjuster per batch, made inside the worker, so no two threads share one.
                AjustadorImagens ajustador(pasta);
                for (const QString &arquivo : lote) {
                    // An absent reason means the copy was made; a reason puts the picture among
                    // the ignored ones while the batch continues.
                    const std::optional<QString> motivo = ajustador.ajustar(arquivo);
                    const QString nome = getFileNameFromPath(arquivo);
                    QMetaObject::invokeMethod(
                        receptor,
                        [controlador, ignoradas, nome, motivo]() {
                            if (motivo)
                                ignoradas->append({nome, *motivo});
                            atualizarUiProgressBar(*controlador);
                        },
                        Qt::QueuedConnection);
                }
            });
    }
    // The exception is held because co_await is not allowed inside a catch block, and the messages
    // must be drained on failure too: they point to receptor and ignoradas, which end with this
    // coroutine.
    std::exception_ptr falha;
    try {
        co_await aguardarTodos(futuros);
    } catch (...) {
        falha = std::current_exception();
    }
    // Finished workers may still have messages waiting, so ignoradas must not be read before this.
    co_await esvaziarMensagens(&receptor);
    if (falha)
        std::rethrow_exception(falha);

    logger().i(QStringLiteral("Tempo para ajustar as imagens: ") + QString::number(segundosDesde(inicio)) +
               QStringLiteral(" segundos (") + QString::number(lotes.size()) + QStringLiteral(" workers)"));
    controlador->setTempoEstimado(0);
    // Workers report in no fixed order; sorting by name makes the result the same from run to run.
    std::sort(ignoradas.begin(), ignoradas.end(),
              [](const ImagemIgnorada &a, const ImagemIgnorada &b) { return a.nome < b.nome; });
    co_return ignoradas;
}

// Hashes the folders afresh instead of reusing earlier rows, because resizing changes the copies.
// Names in foraDaLista get no row. The list is saved last, so a failure while hashing leaves the
// saved one as it was.
QCoro::Task<bool> criarCsvCadastroImagem(QString pastaImagens, QString pastaAjustadas,
                                         QStringList foraDaLista)
{
    logger().i(QStringLiteral("Executando criarCsvCadastroImagem"));
    QList<CadastroImagemModel> linhas = co_await gerarMD5DasImagens(pastaImagens, pastaAjustadas);
    if (!foraDaLista.isEmpty()) {
        const QSet<QString> fora(foraDaLista.begin(), foraDaLista.end());
        linhas.removeIf([&fora](const CadastroImagemModel &m) { return fora.contains(m.nomeImagem); });
    }
    salvarModeloCadastroImagemCSV(linhas);
    co_return true;
}

// Answers false, with nothing written, when the CSV or image folder is not configured or does not
// exist. The folder of copies is not checked, since hashing copes with its absence.
QCoro::Task<bool> atualizarListaImagens(QStringList foraDaLista)
{
    const auto csv = getParametroPastaCSV();
    const auto imagens = getParametroPastaImage();
    const QString ajustadas = getParametroPastaImagesAjustadasTemporary();
    if (!csv || !imagens || !QFileInfo(*csv).isDir() || !QFileInfo(*imagens).isDir())
        co_return false;
    co_return co_await criarCsvCadastroImagem(*imagens, ajustadas, foraDaLista);
}
