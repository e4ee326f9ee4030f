// The export and import flows of the configuration screen: the pickers, the
// question before an import and the notices around the runs, which themselves
// report on progressImportOrExportController.
#include "screens/TelaConfiguracao.h"

#include "controller/recarregarCampanhas.h"
#include "logs/loggers.h"
#include "pacote/download/PacoteExportacao.h"
#include "pacote/download/atualizacaoDados.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/seletores_uteis.h"
#include "widgedsUteis/toast_uteis.h"

QCoro::Task<void> TelaConfiguracao::exportarDadosZip()
{
    logger().i(QStringLiteral("Selecionado exportar dados"));
    if (!podeIniciar(OperacaoDados::exportacao))
        co_return;
    const std::optional<QString> pasta =
        escolherPasta(this, QStringLiteral("Selecionar Pasta"), m_ultimaPastaEscolhida);
    if (!pasta) {
        logger().i(QStringLiteral("Pasta para exportação não selecionado para exportação."));
        co_return;
    }
    m_ultimaPastaEscolhida = *pasta;
    redesenharSeletor(); // the data-folder picker starts there too when no folder is set
    // Asked again: another run may have started while the picker was open.
    ReservaOperacao reserva = CoordenadorOperacoes::instancia().reservar(OperacaoDados::exportacao);
    if (!reserva) {
        displayWarningToast(reserva.recusa()->titulo, reserva.recusa()->mensagem);
        co_return;
    }
    // The run logs the chosen folder, shows and hides the bar and logs its failure; the screen
    // may be gone when it ends, the notices are not tied to it.
    const DesfechoOperacao desfecho = co_await executarExportacao(*pasta);
    if (!desfecho)
        displayErrorToast(QStringLiteral("Falha ao exportar os dados.\n") + *desfecho.falha,
                          ToastDuration::TOAST_LONG);
    else if (!desfecho.imagensIgnoradas.isEmpty())
        displayWarningToast(QStringLiteral("Dados exportados com avisos"),
                            textoImagensIgnoradas(desfecho.imagensIgnoradas, 8, kImagensForaDaExportacao),
                            ToastDuration::TOAST_SUPER_LONG);
    else
        displaySuccessToast(QStringLiteral("Dados exportados com sucesso."));
}

QCoro::Task<void> TelaConfiguracao::importarDadosZip()
{
    logger().i(QStringLiteral("Selecionando opção de importar zip."));
    if (!podeIniciar(OperacaoDados::importacao))
        co_return;
    const std::optional<QString> arquivo =
        escolherArquivo(this, QStringLiteral("Selecionar Arquivo de Importação"), m_ultimaPastaEscolhida,
                        QStringLiteral("Arquivo de exportação (*.lvz)"));
    if (!arquivo || arquivo->isEmpty()) {
        logger().i(QStringLiteral("Arquivo para importação não selecionado."));
        co_return;
    }
    m_ultimaPastaEscolhida = *arquivo;
    redesenharSeletor();
    logger().i(QStringLiteral("Arquivo para importação selecionado: [") + *arquivo + QStringLiteral("]."));
    co_await importarDialog(*arquivo);
}

QCoro::Task<void> TelaConfiguracao::importarDialog(QString arquivo)
{
    const bool continuar = displayActionDialog(
        this, QStringLiteral("Importar Dados"),
        QStringLiteral("Seus dados atuais serão substituído ao realizar a importação. Deseja continuar?"), {},
        QStringLiteral("Continuar"), QStringLiteral("Cancelar"));
    if (!continuar)
        co_return;
    ReservaOperacao reserva = CoordenadorOperacoes::instancia().reservar(OperacaoDados::importacao);
    if (!reserva) {
        displayWarningToast(reserva.recusa()->titulo, reserva.recusa()->mensagem);
        co_return;
    }
    const DesfechoOperacao desfecho = co_await executarImportacao(arquivo);
    if (desfecho) {
        // The new files replace the campaign list.
        recarregarListaCampanhas();
        displaySuccessToast(QStringLiteral("Dados importados com sucesso."));
    } else {
        // The product's words first, then why: the reason is no longer only in app.log.
        displayErrorToast(QStringLiteral("Falha ao importar dados.\n") + *desfecho.falha,
                          ToastDuration::TOAST_LONG);
    }
}
