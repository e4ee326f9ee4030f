/*
 * Runs the terminal commands that rebuild the packages, export the data folder and import a file
 * over it, and adds them to the program's command list. Each handler checks its arguments,
 * prepares the command, requires a data folder, takes a reservation from the coordinator and only
 * then runs the operation to its end. While it runs, a progress object listens to the shared
 * controller of that operation and goes out of scope before the result is printed. Handlers return
 * 0 for a clean run, 1 for a refusal, a cancellation or a failure, and 2 when the work was done
 * but something needs attention.
 */
#include "cli/Comandos.h"

#include "base/Excecao.h"
#include "base/pastaPrograma.h"
#include "base/tarefas.h"
#include "controller/midiasNaoUtilizadas.h"
#include "controller/recarregarCampanhas.h"
#include "logs/loggers.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "pacote/arquivosUtils.h"
#include "pacote/download/PacoteExportacao.h"
#include "pacote/download/atualizacaoDados.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "utils/progresso/PercentBarController.h"
#include "utils/progresso/tempoEstimado.h"

#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Draws a controller on the terminal: one line rewritten in place; without a terminal, one
// line per stage.
class ProgressoTerminal
{
public:
    // Whether stdout is a terminal is decided once here and governs both the drawing and the
    // closing newline. The controller is only referenced, so it must outlive this object.
    explicit ProgressoTerminal(PercentBarController &controlador)
        : m_controlador(controlador)
        , m_terminal(::isatty(STDOUT_FILENO) == 1)
    {
        auto redesenhar = [this]() { desenhar(); };
        // Without a terminal this is the only signal that prints, and an empty description prints
        // nothing. desenhar() returns at once in that case, so calling it unconditionally is
        // harmless.
        QObject::connect(&controlador, &PercentBarController::descricaoEtapaChanged, &m_contexto, [this]() {
            if (!m_terminal && m_controlador.getDescricaoEtapa())
                saida() << m_controlador.getTitulo() << ": " << *m_controlador.getDescricaoEtapa()
                        << Qt::endl;
            desenhar();
        });
        QObject::connect(&controlador, &PercentBarController::contadorArquivosChanged, &m_contexto,
                         redesenhar);
        QObject::connect(&controlador, &PercentBarController::tempoEstimadoChanged, &m_contexto, redesenhar);
    }
    // The progress line carries no newline of its own, so one is added here; otherwise the next
    // message would start on the same row. Nothing is added when nothing was drawn.
    ~ProgressoTerminal()
    {
        if (m_terminal && m_desenhou)
            saida() << Qt::endl;
    }

private:
    // Rebuilds the whole line from the controller's current state, whichever signal fired. A
    // fraction of 0.426 is cut, not rounded, to 42%, and 0.999 still shows 99%, so 100% appears
    // only when the work has reached its end. The estimated time is left out while it is missing
    // or not positive.
    void desenhar()
    {
        if (!m_terminal)
            return;
        const double fracao = std::clamp(m_controlador.getCurrentPercent(), 0.0, 1.0);
        QString linha = m_controlador.getTitulo();
        const auto descricao = m_controlador.getDescricaoEtapa();
        linha += descricao ? QStringLiteral(": ") + *descricao : QStringLiteral("...");
        linha += QStringLiteral("  ") + QString::number(static_cast<int>(fracao * 100)) + QLatin1Char('%');
        const auto tempo = m_controlador.getTempoEstimado();
        if (tempo && *tempo > 0)
            linha += QStringLiteral("  ") + calculateTempoEstimado(*tempo);
        // Many signals leave the visible text unchanged, for instance a file that does not move
        // the whole percentage; these write nothing to the terminal.
        if (linha == m_ultima)
            return;
        m_ultima = linha;
        m_desenhou = true;
        // The carriage return goes back to the first column and the escape sequence erases up to
        // the end of the row, so a shorter text leaves no tail of the longer one. The flush is
        // needed because no newline is sent.
        saida() << '\r' << linha << "\x1b[K" << Qt::flush;
    }

    PercentBarController &m_controlador;
    // Context object of the three connections, whose lambdas capture this. Its destruction
    // disconnects them, so a controller that goes on emitting cannot call into a dead object.
    QObject m_contexto;
    bool m_terminal;
    bool m_desenhou = false;
    // Last text written, compared by desenhar() to skip repeats.
    QString m_ultima;
};

// Returns the exit code as well as printing, so a handler can end with a single return when the
// coordinator says no.
int recusar(const RecusaOperacao &recusa)
{
    erro() << recusa.titulo << QStringLiteral(": ") << recusa.mensagem << Qt::endl;
    return 1;
}

// A command that works on the data folder says what to do when none is set: how to set one,
// and where the sample folder is (the window adopts it at its first start; a command never
// ships sample data to the terminals unasked).
bool exigirPastaDados()
{
    if (getParametroPastaUnificada().getParametro())
        return true;
    logger().i(QStringLiteral("Nenhuma pasta selecionada"));
    erro() << QStringLiteral("Selecione uma pasta de dados: nenhuma está definida. Defina-a com "
                             "\"Lumivox pasta-dados PASTA\".")
           << Qt::endl;
    if (pastaDefaultExists()) {
        const QString exemplo = getPastaImportacaoDefault();
        // The path is quoted inside the suggested command so that it can be pasted into a shell
        // even when it contains spaces.
        erro() << QStringLiteral("A pasta de exemplo está em ") << exemplo
               << QStringLiteral("; para usá-la: Lumivox pasta-dados \"") << exemplo << QStringLiteral("\"")
               << Qt::endl;
    }
    return false;
}

// The failure of a run: the fixed first line the window also shows, then why.
int falhar(const QString &titulo, const QString &motivo)
{
    erro() << titulo << Qt::endl << motivo << Qt::endl;
    return 1;
}

// False when the campaign files could not be read cleanly: nothing is removed nor offered.
bool limparMidiasNaoUtilizadas(bool excluir)
{
    // A folder that is not set or no longer exists counts as success, since there is nothing to
    // clean.
    const auto pasta = getParametroPastaPropaganda();
    if (!pasta || !QFileInfo(*pasta).isDir())
        return true;
    QStringList emUso;
    // The list of media in use has to be complete before any file is judged unused: a campaign
    // that could not be read would make its own media look abandoned. That is why a failure leaves
    // here instead of going on with a partial list.
    try {
        emUso = executarAteFim(midiasEmUsoParaLimpeza());
    } catch (const std::exception &falha) {
        logger().e(textoDaFalha(falha));
        erro() << QStringLiteral("Aviso: ") << textoDaFalha(falha) << Qt::endl;
        return false;
    }
    const QStringList oferecer = arquivosNaoUtilizados(getDirectoryFilesNames(*pasta), emUso);
    if (oferecer.isEmpty())
        return true;
    // Two files a.mp4 and b.mp4 become 'a.mp4', 'b.mp4'. The return above keeps an empty list from
    // being shown as a bare pair of quotes.
    const QString nomes = QLatin1Char('\'') + oferecer.join(QStringLiteral("', '")) + QLatin1Char('\'');
    // An exception during the removal also ends in false, so the caller cannot take false to mean
    // only that the campaigns were unreadable.
    if (excluir) {
        try {
            saida() << textoMidiasRemovidas(removerMidias(oferecer, *pasta)) << Qt::endl;
        } catch (const std::exception &falha) {
            logger().e(textoDaFalha(falha));
            erro() << QStringLiteral("Aviso: nenhum arquivo foi excluído. ") << textoDaFalha(falha)
                   << Qt::endl;
            return false;
        }
        return true;
    }
    // Without the option the files are only listed, and the result is still true: leftovers alone
    // do not change the exit code of the run.
    erro() << QStringLiteral("Aviso: o(s) seguinte(s) arquivo(s) da pasta de Propagandas não são "
                             "utilizado(s) em nenhuma campanha: ")
           << nomes << QStringLiteral(". Mantido(s); use --excluir-nao-utilizados para excluí-lo(s).")
           << Qt::endl;
    return true;
}

// Options are parsed in full before anything is prepared or reserved, so an unknown one ends with
// the usage text and no side effect. Repeating a known option has no further effect.
int atualizar(const QStringList &argumentos)
{
    bool excluir = false;
    ModoPacotes modo = ModoPacotes::todos;
    for (const QString &a : argumentos) {
        if (a == QLatin1String("--excluir-nao-utilizados")) {
            excluir = true;
        } else if (a == QLatin1String("--so-alterados")) {
            modo = ModoPacotes::soAlterados;
        } else {
            erro() << QStringLiteral("Uso: Lumivox atualizar [--excluir-nao-utilizados] [--so-alterados]")
                   << Qt::endl;
            return 1;
        }
    }
    if (!prepararComando() || !exigirPastaDados())
        return 1;
    // Kept in a named local so that it stays held during the run and its report. recusa() is
    // dereferenced only when the reservation failed.
    const ReservaOperacao reserva = CoordenadorOperacoes::instancia().reservar(OperacaoDados::atualizacao);
    if (!reserva)
        return recusar(*reserva.recusa());
    int codigo = 0;
    try {
        // Declared outside the block below because the clean-up writes it by reference during the
        // run and it is read after the progress line is closed.
        bool limpezaRecusada = false;
        ResultadoAtualizacao resultado;
        {
            ProgressoTerminal tela(progressAtualizacaoController());
            // The captures of a lambda coroutine live in the closure, not in the coroutine frame,
            // so the closure must last until its task ends. It is moved into executarAtualizacao,
            // which decides when to call it and is run to its end within this block.
            std::function<QCoro::Task<void>()> limpeza = [excluir, &limpezaRecusada]() -> QCoro::Task<void> {
                // A clean-up asked for and refused is a warning of the run, as skipped pictures are.
                limpezaRecusada = !limparMidiasNaoUtilizadas(excluir) && excluir;
                // Makes the lambda a coroutine; without it the body would be an ordinary function
                // that returns no Task.
                co_return;
            };
            resultado = executarAteFim(executarAtualizacao(std::move(limpeza), modo));
        }
        if (modo == ModoPacotes::soAlterados)
            saida() << QStringLiteral("Pacotes gerados: ")
                    << (resultado.pacotesGerados.isEmpty()
                            ? QStringLiteral("nenhum")
                            : resultado.pacotesGerados.join(QStringLiteral(", ")))
                    << QStringLiteral("; mantidos (sem alterações): ")
                    << (resultado.pacotesMantidos.isEmpty()
                            ? QStringLiteral("nenhum")
                            : resultado.pacotesMantidos.join(QStringLiteral(", ")))
                    << Qt::endl;
        // Skipped packages are reported but leave the exit code as it is, unlike skipped pictures.
        if (!resultado.pacotesIgnorados.isEmpty())
            erro() << QStringLiteral("Aviso: pacote(s) não gerado(s), pastas de dados ausentes: ")
                   << resultado.pacotesIgnorados.join(QStringLiteral(", ")) << Qt::endl;
        if (resultado.imagensIgnoradas.isEmpty()) {
            saida() << QStringLiteral("Dados atualizados com sucesso.") << Qt::endl;
        } else {
            // Packages were built, but a nightly job must notice pictures that are not shipped.
            erro() << QStringLiteral("Aviso: ")
                   << textoImagensIgnoradas(resultado.imagensIgnoradas, resultado.imagensIgnoradas.size())
                   << Qt::endl;
            saida() << QStringLiteral("Dados atualizados com avisos.") << Qt::endl;
            codigo = 2;
        }
        // Tested apart from the pictures, so a run that shipped every picture still returns 2 when
        // the requested clean-up was refused.
        if (limpezaRecusada)
            codigo = 2;
    } catch (const std::exception &falha) {
        codigo =
            falhar(QStringLiteral("Falha ao atualizar os dados. Verifique as pastas."), textoDaFalha(falha));
    }
    return codigo;
}

int exportar(const QStringList &argumentos)
{
    if (argumentos.size() != 1) {
        erro() << QStringLiteral("Uso: Lumivox exportar PASTA") << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    logger().i(QStringLiteral("Selecionado exportar dados"));
    // The argument is resolved by caminhoDoUsuario and later passed on as an absolute path, while
    // the error below repeats what the user typed.
    const QFileInfo pasta(PastaPrograma::caminhoDoUsuario(argumentos.first()));
    if (!pasta.isDir()) {
        erro() << QStringLiteral("A pasta não existe: ") << argumentos.first() << Qt::endl;
        return 1;
    }
    if (!exigirPastaDados())
        return 1;
    const ReservaOperacao reserva = CoordenadorOperacoes::instancia().reservar(OperacaoDados::exportacao);
    if (!reserva)
        return recusar(*reserva.recusa());
    DesfechoOperacao desfecho;
    {
        ProgressoTerminal tela(progressImportOrExportController());
        desfecho = executarAteFim(executarExportacao(pasta.absoluteFilePath()));
    }
    // This operation reports failure inside its outcome, and falha is dereferenced only when the
    // outcome tests false.
    if (!desfecho)
        return falhar(QStringLiteral("Falha ao exportar os dados."), *desfecho.falha);
    if (!desfecho.imagensIgnoradas.isEmpty()) {
        // The file was written, but a copy of the shop's data that lacks pictures must be noticed.
        erro() << QStringLiteral("Aviso: ")
               << textoImagensIgnoradas(desfecho.imagensIgnoradas, desfecho.imagensIgnoradas.size(),
                                        kImagensForaDaExportacao)
               << Qt::endl;
        saida() << QStringLiteral("Dados exportados com avisos.") << Qt::endl;
        return 2;
    }
    saida() << QStringLiteral("Dados exportados com sucesso.") << Qt::endl;
    return 0;
}

int importar(const QStringList &argumentos)
{
    QStringList resto = argumentos;
    // Removing the option first lets it stand before or after the file name, and even be repeated;
    // exactly one argument must then remain.
    const bool sim = resto.removeAll(QStringLiteral("--sim")) > 0;
    if (resto.size() != 1) {
        erro() << QStringLiteral("Uso: Lumivox importar ARQUIVO [--sim]") << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    const QFileInfo arquivo(PastaPrograma::caminhoDoUsuario(resto.first()));
    if (!arquivo.isFile()) {
        erro() << QStringLiteral("O arquivo não existe: ") << resto.first() << Qt::endl;
        return 1;
    }
    if (!exigirPastaDados())
        return 1;
    logger().i(QStringLiteral("Arquivo para importação selecionado: [") + arquivo.absoluteFilePath() +
               QStringLiteral("]."));
    // Refused before the question too, so nobody confirms an import that cannot start.
    if (const auto recusa = CoordenadorOperacoes::instancia().verificar(OperacaoDados::importacao))
        return recusar(*recusa);
    if (!sim) {
        // With stdin redirected there is nobody to ask, and the answer would be taken from
        // whatever the pipe holds, so explicit consent is required.
        if (::isatty(STDIN_FILENO) != 1) {
            erro() << QStringLiteral("A entrada não é um terminal: use --sim para confirmar a importação.")
                   << Qt::endl;
            return 1;
        }
        saida() << QStringLiteral("Importar Dados: Seus dados atuais serão substituído ao realizar a "
                                  "importação. Deseja continuar? [s/N] ")
                << Qt::flush;
        char resposta[64] = {};
        // Only the first character counts: "s" and "Sim" go on, while a bare Enter, any other text
        // or the end of input cancels. fgets is tested first, so the buffer is looked at only
        // after a successful read.
        if (!std::fgets(resposta, sizeof resposta, stdin) || (resposta[0] != 's' && resposta[0] != 'S')) {
            saida() << QStringLiteral("Importação cancelada.") << Qt::endl;
            return 1;
        }
    }
    // The earlier check reserved nothing, and another operation may have started while the
    // question was waiting, so the result of this call is the one that decides.
    const ReservaOperacao reserva = CoordenadorOperacoes::instancia().reservar(OperacaoDados::importacao);
    if (!reserva)
        return recusar(*reserva.recusa());
    DesfechoOperacao desfecho;
    {
        ProgressoTerminal tela(progressImportOrExportController());
        desfecho = executarAteFim(executarImportacao(arquivo.absoluteFilePath()));
        // The new files replace the list of this run too (its end waits for the reload).
        if (desfecho)
            recarregarListaCampanhas();
    }
    if (!desfecho)
        return falhar(QStringLiteral("Falha ao importar dados."), *desfecho.falha);
    saida() << QStringLiteral("Dados importados com sucesso.") << Qt::endl;
    return 0;
}

} // namespace

// Appends to the list without clearing it, so other groups of commands can share it. The usage
// texts here are separate from the "Uso:" messages in the handlers; a change of options has to be
// made in both.
void registrarComandosPacote(QList<Comando> &comandos)
{
    comandos << Comando{QStringLiteral("atualizar"),
                        QStringLiteral("[--excluir-nao-utilizados] [--so-alterados]"),
                        QStringLiteral(
                            "ajusta as imagens e gera os pacotes para os terminais (código 2 se alguma "
                            "imagem ficar de fora); com --so-alterados, só os pacotes cujo conteúdo mudou"),
                        atualizar}
             << Comando{QStringLiteral("exportar"), QStringLiteral("PASTA"),
                        QStringLiteral("exporta a pasta de dados para PASTA/export.lvz (código 2 se "
                                       "alguma imagem ficar de fora)"),
                        exportar}
             << Comando{QStringLiteral("importar"), QStringLiteral("ARQUIVO [--sim]"),
                        QStringLiteral("substitui a pasta de dados pelo conteúdo do arquivo"), importar};
}
