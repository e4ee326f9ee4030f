/*
 * Runs the data update: resizes changed pictures, rewrites the image list, then rebuilds or keeps
 * each of the four packages. executarAtualizacao wraps the run with clean-up, progress bar and
 * failure logging; adjustAndUpdateTask handles the pictures and passes the ones that failed to
 * atualizarDados, which must write the list before the packages. A package is kept by comparing a
 * fingerprint of its inputs and the identity of its file with the record saved by an earlier run.
 * The stages share one progress controller, and one result object is filled along the way.
 */
#include "pacote/download/atualizacaoDados.h"

#include "base/Excecao.h"
#include "logs/loggers.h"
#include "pacote/RegistroIdentidades.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CadastroImagemModel.h"
#include "pacote/download/PacoteDownload.h"
#include "pacote/download/registroPacotes.h"
#include "pacote/download/zipIncremental.h"
#include "pacote/midias/gerenciarAlteracoes.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "utils/progresso/PercentBarController.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

QCoro::Task<ResultadoAtualizacao> executarAtualizacao(std::function<QCoro::Task<void>()> limpeza,
                                                      ModoPacotes modo)
{
    PercentBarController &progresso = progressAtualizacaoController();
    // The failure is held here so that hiding the bar and dropping the identities happen on both
    // paths before it is thrown on.
    std::exception_ptr falha;
    ResultadoAtualizacao resultado;
    try {
        QCoro::Task<void> tarefaLimpeza = limpeza();
        co_await std::move(tarefaLimpeza);
        // The seven stages are two in adjustAndUpdateTask, one for the image list and one for each
        // of the four rows of etapas; adding a stage means changing this number.
        progresso.initialSettingsBarraDeProgresso(7, QStringLiteral("Atualizando"));
        QCoro::Task<ResultadoAtualizacao> tarefa = adjustAndUpdateTask(modo);
        resultado = co_await std::move(tarefa);
    } catch (const std::exception &erro) {
        logger().e(QStringLiteral("Falha no processo de atualização - ") + textoDaFalha(erro));
        falha = std::current_exception();
    }
    progresso.setShowPercentBar(false);
    // The identities stay in their file; the next run reads them again.
    RegistroIdentidades::esquecer();
    if (falha)
        std::rethrow_exception(falha);
    co_return resultado;
}

QCoro::Task<ResultadoAtualizacao> adjustAndUpdateTask(ModoPacotes modo)
{
    PercentBarController &progresso = progressAtualizacaoController();
    progresso.setShowPercentBar(true);
    // Checked before the first stage, so without an images folder the run ends with no picture or
    // package touched.
    const auto imagens = getParametroPastaImage();
    if (!imagens)
        throw Excecao(QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
    const QString ajustadas = getParametroPastaImagesAjustadasTemporary();

    progresso.progredirEtapa(QStringLiteral("Preparando dados..."));
    const QStringList arquivos = co_await prepareAdjust(*imagens, ajustadas, &progresso);
    progresso.progredirEtapa(QStringLiteral("Ajustando imagens..."));
    ResultadoAtualizacao resultado;
    resultado.imagensIgnoradas = co_await adjustImagesInBatches(ajustadas, arquivos, &progresso);
    // Only the names go to the image list; the reasons stay in resultado for the operator.
    QStringList foraDaLista;
    for (const ImagemIgnorada &imagem : resultado.imagensIgnoradas)
        foraDaLista << imagem.nome;
    // resultado is passed by reference across the await, which holds because it lives in this
    // coroutine's frame until the awaited task is done.
    QCoro::Task<void> dados = atualizarDados(resultado, foraDaLista, modo);
    co_await std::move(dados);
    co_return resultado;
}

QCoro::Task<void> atualizarDados(ResultadoAtualizacao &resultadoRun, QStringList imagensForaDaLista,
                                 ModoPacotes modo)
{
    PercentBarController &progresso = progressAtualizacaoController();
    logger().i(QStringLiteral("Chamada a função de atualização de dados"));
    logger().i(QStringLiteral("Iniciando processo de atualização."));
    progresso.progredirEtapa(QStringLiteral("Atualizando lista de imagens..."));
    // Not guarded by a try: if the list cannot be written, the run ends before any package is
    // attempted.
    co_await atualizarListaImagens(imagensForaDaLista);

    QStringList ignorados;
    QStringList falhas;
    // Sorts one outcome: a skipped package is logged and does not fail the run, while a failed one
    // is collected for the exception thrown at the end. A generated package needs nothing here.
    const auto registrar = [&](const ResultadoPacote &resultado, const QString &arquivo) {
        const QString nome = getFileNameFromPath(arquivo);
        if (resultado.estado == EstadoPacote::Ignorado) {
            ignorados << nome;
            logger().w(QStringLiteral("Pacote não gerado, pastas de dados ausentes: ") + nome +
                       QStringLiteral(" (") + resultado.motivo + QLatin1Char(')'));
        } else if (resultado.estado == EstadoPacote::Falhou) {
            // The reason travels with the failure: the operator reads it where the run ends.
            falhas << nome + QStringLiteral(" (") + resultado.motivo + QLatin1Char(')');
        }
    };
    // Each package is attempted even when an earlier one failed; the failure is reported at
    // the end so the run never ends looking successful. (The awaited task is a named local, no
    // lambdas or other temporaries in the co_await expression: GCC 12 destroys such
    // temporaries twice.)
    const PacoteGeral geral;
    const PacoteImagem imagem;
    const PacotePropaganda propaganda;
    const PacoteProdutos produtos;
    // One row per package, so the loop below can treat them alike although prepararPacote is
    // declared per class and PacoteGeral takes extra arguments. The lambdas capture nothing, which
    // lets them convert to the plain function pointer.
    struct Etapa
    {
        QString descricao;
        const PacoteDownload *pacote;
        QCoro::Task<ResultadoPacote> (*preparar)(const PacoteDownload *, OpcoesZip);
    };
    // Each static_cast is valid only because its row holds the address of an object of that same
    // class; pointer and lambda must be changed together. The rows run in this order.
    const Etapa etapas[] = {
        {QStringLiteral("Processando pacotes..."), &geral,
         [](const PacoteDownload *p, OpcoesZip o) {
             return static_cast<const PacoteGeral *>(p)->prepararPacote(false, std::nullopt, std::move(o));
         }},
        {QStringLiteral("Processando imagens..."), &imagem,
         [](const PacoteDownload *p, OpcoesZip o) {
             return static_cast<const PacoteImagem *>(p)->prepararPacote(std::move(o));
         }},
        {QStringLiteral("Processando propagandas..."), &propaganda,
         [](const PacoteDownload *p, OpcoesZip o) {
             return static_cast<const PacotePropaganda *>(p)->prepararPacote(std::move(o));
         }},
        {QStringLiteral("Processando produtos..."), &produtos,
         [](const PacoteDownload *p, OpcoesZip o) {
             return static_cast<const PacoteProdutos *>(p)->prepararPacote(std::move(o));
         }},
    };
    // What each package was built from: a package whose inputs and file are as recorded is
    // kept when only changed packages are rebuilt. Recorded in both modes.
    const auto pastaDados = getParametroPastaUnificada().getParametro();
    // An empty path switches the record off: no fingerprint is calculated, no package is kept and
    // nothing is saved.
    const QString arquivoRegistro = pastaDados ? arquivoRegistroPacotes(*pastaDados) : QString();
    QHash<QString, PacoteRegistrado> registrados =
        arquivoRegistro.isEmpty() ? QHash<QString, PacoteRegistrado>() : lerRegistroPacotes(arquivoRegistro);
    const std::shared_ptr<RegistroIdentidades> identidades = RegistroIdentidades::daPastaDados();
    bool registroMudou = false;
    for (const Etapa &etapa : etapas) {
        progresso.progredirEtapa(etapa.descricao);
        const QString arquivo = etapa.pacote->getFileDownload();
        const QString nome = getFileNameFromPath(arquivo);
        const PlanoPacote plano = etapa.pacote->plano();
        std::optional<QString> impressao;
        // A plan marked as ignored gets no fingerprint, yet still goes through preparar below,
        // whose result carries the state and reason that registrar logs.
        if (!plano.ignorado && !arquivoRegistro.isEmpty()) {
            // Hashing what changed may read large media: on a worker, the loop stays free.
            const QStringList caminhos = plano.caminhos;
            // The lambda holds its own copy of the paths and a share of identidades, so both
            // outlive the calculation. The pointer may be null.
            QFuture<std::optional<QString>> calculo = QtConcurrent::run([caminhos, identidades]() {
                return impressaoEntradas(entradasDoPacote(caminhos), identidades.get());
            });
            // Taken before the build on purpose: if an input changes while the package is being
            // written, the recorded fingerprint is the older one and the next comparison finds a
            // difference.
            impressao = co_await calculo;
        }
        if (modo == ModoPacotes::soAlterados && impressao) {
            const auto registrado = registrados.constFind(nome);
            // Both halves must match. Equal inputs are not enough: a package file that was
            // replaced or has no identity to compare differs from the record and is built again.
            if (registrado != registrados.cend() && registrado->impressao == *impressao &&
                identidadeConteudoDe(arquivo) == registrado->arquivo) {
                logger().i(QStringLiteral("Pacote ") + nome + QStringLiteral(" sem alterações, mantido."));
                resultadoRun.pacotesMantidos << nome;
                // Skips the record update too, so the existing entry stays valid for the next run.
                continue;
            }
        }
        ResultadoPacote resultado;
        try {
            // Only changed packages: unchanged entries are copied from the package in place.
            OpcoesZip opcoes{pastaDados ? arquivoRegistroEntradas(*pastaDados, nome) : QString(),
                             modo == ModoPacotes::soAlterados};
            QCoro::Task<ResultadoPacote> preparo = etapa.preparar(etapa.pacote, std::move(opcoes));
            resultado = co_await std::move(preparo);
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Erro ao gerar arquivo ") + arquivo + QStringLiteral(" - ") +
                       textoDaFalha(falha));
            // Only the reason is set; estado keeps the value of a fresh ResultadoPacote, and
            // registrar reads that. The loop then goes on to the next package.
            resultado.motivo = textoDaFalha(falha);
        }
        registrar(resultado, arquivo);
        // Read again after the build, because the identity to record is that of the file just
        // written.
        const auto construido =
            resultado.estado == EstadoPacote::Gerado ? identidadeConteudoDe(arquivo) : std::nullopt;
        if (resultado.estado == EstadoPacote::Gerado)
            resultadoRun.pacotesGerados << nome;
        // A package that was skipped, failed or had no fingerprint loses its entry, so a later
        // soAlterados run cannot keep it on the strength of an outdated record.
        if (impressao && construido)
            registrados.insert(nome, PacoteRegistrado{*impressao, *construido});
        else
            registrados.remove(nome);
        // Reached only by packages that were not kept; when all four are kept, the record file is
        // not rewritten.
        registroMudou = true;
    }
    // Done even when every package was kept, and before executarAtualizacao drops the identities
    // from memory.
    if (identidades)
        identidades->salvar();
    if (registroMudou && !arquivoRegistro.isEmpty()) {
        try {
            gravarRegistroPacotes(arquivoRegistro, registrados);
        } catch (const std::exception &falha) {
            // Only costs a rebuild of every package at the next run that keeps unchanged ones.
            logger().w(QStringLiteral("Registro dos pacotes não gravado: ") + textoDaFalha(falha));
        }
    }

    // Set before the throw, so a caller holding the result object has the skipped names even when
    // another package failed.
    resultadoRun.pacotesIgnorados = ignorados;
    if (!falhas.isEmpty())
        throw Excecao(QStringLiteral("Falha ao gerar os pacotes: ") + falhas.join(QStringLiteral("; ")));
}

QString textoImagensIgnoradas(const QList<ImagemIgnorada> &ignoradas, qsizetype maximo, const QString &foraDe)
{
    if (ignoradas.isEmpty())
        return {};
    QString texto = QStringLiteral("%1 imagem(ns) não preparada(s), %2:").arg(ignoradas.size()).arg(foraDe);
    // With 5 pictures and maximo 3, the first line counts 5, three lines name pictures and the
    // last one says 2 more. With maximo 0 only the count and the remainder are written.
    for (qsizetype i = 0; i < ignoradas.size() && i < maximo; ++i) {
        texto += QLatin1Char('\n') + nomeImagemLegivel(ignoradas.at(i).nome) + QStringLiteral(": ") +
                 ignoradas.at(i).motivo;
    }
    if (ignoradas.size() > maximo)
        texto += QStringLiteral("\n... e mais %1 (veja o app.log)").arg(ignoradas.size() - maximo);
    return texto;
}
