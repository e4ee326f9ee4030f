/*
 * Runs the data update as coroutines: prepare and resize the pictures, rewrite the image list,
 * then build four packages one after another. adjustAndUpdateTask does the picture stages and
 * hands the names of skipped pictures to atualizarDados, which does the rest and can also run
 * alone. Both advance the same progress controller, so adding or removing a stage changes the
 * number of steps its bar needs. Skipped items come back as results, while failures travel as
 * exceptions. textoImagensIgnoradas turns the skipped pictures into a message for the user.
 */
#include "pacote/atualizacaoDados.h"

#include "logs/loggers.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CadastroImagemModel.h"
#include "pacote/download/PacoteDownload.h"
#include "pacote/gerenciarAlteracoes.h"
#include "pacote/pastaDados.h"
#include "utils/Excecao.h"
#include "utils/progresso/PercentBarController.h"

QCoro::Task<ResultadoAtualizacao> adjustAndUpdateTask()
{
    PercentBarController &progresso = progressAtualizacaoController();
    progresso.setShowPercentBar(true);
    const auto imagens = getParametroPastaImage();
    // Checked before the first stage, so a missing setting stops the run with nothing changed.
    if (!imagens)
        throw Excecao(QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
    const QString ajustadas = getParametroPastaImagesAjustadasTemporary();

    progresso.progredirEtapa(QStringLiteral("Preparando dados..."));
    const QStringList arquivos = co_await prepareAdjust(*imagens, ajustadas, &progresso);
    progresso.progredirEtapa(QStringLiteral("Ajustando imagens..."));
    ResultadoAtualizacao resultado;
    // Pictures that could not be prepared do not stop the run; they are returned with their
    // reasons.
    resultado.imagensIgnoradas = co_await adjustImagesInBatches(ajustadas, arquivos, &progresso);
    QStringList foraDaLista;
    for (const ImagemIgnorada &imagem : resultado.imagensIgnoradas)
        foraDaLista << imagem.nome;
    // The skipped names go along so that the image list is written without them. If this throws,
    // the result is lost, including the skipped pictures gathered above.
    resultado.pacotesIgnorados = co_await atualizarDados(foraDaLista);
    co_return resultado;
}

// The list is taken by value because the coroutine may suspend, and a reference could outlive the
// caller's list.
QCoro::Task<QStringList> atualizarDados(QStringList imagensForaDaLista)
{
    PercentBarController &progresso = progressAtualizacaoController();
    logger().i(QStringLiteral("Chamada a função de atualização de dados"));
    logger().i(QStringLiteral("Iniciando processo de atualização."));
    progresso.progredirEtapa(QStringLiteral("Atualizando lista de imagens..."));
    // Not caught here: if the list cannot be written, the run ends before any package is
    // attempted.
    co_await atualizarListaImagens(imagensForaDaLista);

    QStringList ignorados;
    QStringList falhas;
    // Sorts each outcome by file name alone. Skipped packages go to the answer and failed ones to
    // the final exception; any other state leaves no trace here.
    const auto registrar = [&](EstadoPacote estado, const QString &arquivo) {
        const QString nome = getFileNameFromPath(arquivo);
        if (estado == EstadoPacote::Ignorado) {
            ignorados << nome;
            logger().w(QStringLiteral("Pacote não gerado, pastas de dados ausentes: ") + nome);
        } else if (estado == EstadoPacote::Falhou) {
            falhas << nome;
        }
    };
    // Each package is attempted even when an earlier one failed; the failure is reported at
    // the end so the run never ends looking successful. (No lambdas or other temporaries in
    // the co_await expressions: GCC 12 destroys such temporaries twice.)
    progresso.progredirEtapa(QStringLiteral("Processando pacotes..."));
    {
        const PacoteGeral geral;
        const QString arquivo = geral.getFileDownload();
        // Starts as failed, so that an exception from prepararPacote, which skips the assignment,
        // is still recorded as a failure.
        EstadoPacote estado = EstadoPacote::Falhou;
        try {
            estado = co_await geral.prepararPacote();
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Erro ao gerar arquivo ") + arquivo + QStringLiteral(" - ") +
                       textoDaFalha(falha));
        }
        // Outside the try block, so a package that reports Falhou without throwing is counted too.
        registrar(estado, arquivo);
    }
    progresso.progredirEtapa(QStringLiteral("Processando imagens..."));
    {
        const PacoteImagem imagem;
        const QString arquivo = imagem.getFileDownload();
        EstadoPacote estado = EstadoPacote::Falhou;
        try {
            estado = co_await imagem.prepararPacote();
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Erro ao gerar arquivo ") + arquivo + QStringLiteral(" - ") +
                       textoDaFalha(falha));
        }
        registrar(estado, arquivo);
    }
    progresso.progredirEtapa(QStringLiteral("Processando propagandas..."));
    {
        const PacotePropaganda propaganda;
        const QString arquivo = propaganda.getFileDownload();
        EstadoPacote estado = EstadoPacote::Falhou;
        try {
            estado = co_await propaganda.prepararPacote();
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Erro ao gerar arquivo ") + arquivo + QStringLiteral(" - ") +
                       textoDaFalha(falha));
        }
        registrar(estado, arquivo);
    }
    progresso.progredirEtapa(QStringLiteral("Processando produtos..."));
    {
        const PacoteProdutos produtos;
        const QString arquivo = produtos.getFileDownload();
        EstadoPacote estado = EstadoPacote::Falhou;
        try {
            estado = co_await produtos.prepararPacote();
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Erro ao gerar arquivo ") + arquivo + QStringLiteral(" - ") +
                       textoDaFalha(falha));
        }
        registrar(estado, arquivo);
    }

    // A failure outweighs skips: if one package is skipped and another fails, the exception names
    // only the failed one, and the skipped one is left in the log as a warning.
    if (!falhas.isEmpty())
        throw Excecao(QStringLiteral("Falha ao gerar os pacotes: ") + falhas.join(QStringLiteral(", ")));
    co_return ignorados;
}

// The first line carries the full count and at most maximo pictures follow, one per line. With 12
// pictures and a maximum of 10, it says 12, lists 10 and ends with "e mais 2". No pictures give an
// empty string, without the heading.
QString textoImagensIgnoradas(const QList<ImagemIgnorada> &ignoradas, qsizetype maximo)
{
    if (ignoradas.isEmpty())
        return {};
    QString texto = QStringLiteral("%1 imagem(ns) não preparada(s), fora da lista de imagens e dos pacotes:")
                        .arg(ignoradas.size());
    for (qsizetype i = 0; i < ignoradas.size() && i < maximo; ++i) {
        texto += QLatin1Char('\n') + nomeImagemLegivel(ignoradas.at(i).nome) + QStringLiteral(": ") +
                 ignoradas.at(i).motivo;
    }
    if (ignoradas.size() > maximo)
        texto += QStringLiteral("\n... e mais %1 (veja o app.log)").arg(ignoradas.size() - maximo);
    return texto;
}
