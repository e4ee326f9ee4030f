// The actions of the configuration screen: the data update run with its
// clean-up of unused advertising files, the export and import flows, the server
// switch and the network lookup.
#include "screens/TelaConfiguracao.h"

#include "base/Excecao.h"
#include "controller/ListaCampanhasController.h"
#include "controller/midiasNaoUtilizadas.h"
#include "logs/loggers.h"
#include "pacote/arquivosUtils.h"
#include "pacote/download/atualizacaoDados.h"
#include "pacote/pastaDados.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "utils/progresso/PercentBarController.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/seletores_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QFile>
#include <QNetworkInterface>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <functional>

#include <QCoro/QCoroFuture>

// Builds one text block per address, not per interface: an interface with two addresses appears
// twice under the same name, and one with none leaves no trace. Working only on the list it is
// given, it needs no real network hardware, while the overload without arguments gathers that list
// from the machine.
QString TelaConfiguracao::consultarRede(const QList<InterfaceRede> &interfaces)
{
    QStringList entradas;
    for (const InterfaceRede &interface : interfaces) {
        for (const QHostAddress &endereco : interface.enderecos) {
            const QString textoEndereco = endereco.toString();
            // A null QHostAddress turns into empty text, and a block without an address would tell
            // the operator nothing.
            if (textoEndereco.isEmpty())
                continue;
            // This label stays for an address whose protocol is neither IPv4 nor IPv6.
            QString familia = QStringLiteral("ANY");
            if (endereco.protocol() == QAbstractSocket::IPv4Protocol)
                familia = QStringLiteral("IPv4");
            else if (endereco.protocol() == QAbstractSocket::IPv6Protocol)
                familia = QStringLiteral("IPv6");
            entradas << QStringLiteral("Interface: '") + interface.nome +
                            QStringLiteral("'\nIP do Servidor: ") + textoEndereco + QStringLiteral(" (") +
                            familia + QStringLiteral(")");
        }
    }
    return entradas.join(QStringLiteral("\n\n"));
}

QString TelaConfiguracao::consultarRede()
{
    QList<InterfaceRede> interfaces;
    const auto todas = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : todas) {
        // Loopback reaches only this computer, so it is useless to a device looking for the
        // server.
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        InterfaceRede rede{interface.humanReadableName(), {}};
        const auto entradas = interface.addressEntries();
        for (const QNetworkAddressEntry &entrada : entradas) {
            const QHostAddress ip = entrada.ip();
            // Filtered per address as well, because an ordinary interface can carry a link-local
            // address beside its usable one. An interface left with no address is still appended
            // below; the formatting overload then writes nothing for it.
            if (ip.isLoopback() || ip.isLinkLocal())
                continue;
            rede.enderecos << ip;
        }
        interfaces << rede;
    }
    return consultarRede(interfaces);
}

void TelaConfiguracao::informacoesDeRede()
{
    // The dialog only informs, so its answer is dropped.
    displayActionDialog(this, QStringLiteral("Informações de Rede"), consultarRede(), {},
                        QStringLiteral("OK"), QStringLiteral("Cancelar"), {}, true);
}

void TelaConfiguracao::alternarServidor()
{
    ServidorKVNRetaguarda &servidor = ServidorKVNRetaguarda::getInstancia();
    // One button serves both directions: the server's own state, not the screen's last drawn
    // status, decides whether this click stops or starts it.
    if (servidor.emExecucao()) {
        servidor.stopServer();
        atualizarStatusServidor();
        return;
    }
    // Checked before starting, so missing data gets its own instruction to update first instead of
    // a generic start failure.
    if (!servidor.hasDadosToIniciarServidor()) {
        displayInfoToast(QStringLiteral("Não foi possível iniciar o servidor"),
                         QStringLiteral("Atualize os dados no servidor antes de iniciá-lo."));
        return;
    }
    try {
        servidor.startServer();
    } catch (const std::exception &falha) {
        // The status line stays offline; the notice says why (often the port held by the
        // service or another window), and the log keeps it for whoever looks later.
        logger().e(QStringLiteral("Falha ao iniciar o servidor - ") + textoDaFalha(falha));
        displayErrorToast(QStringLiteral("Não foi possível iniciar o servidor. ") + textoDaFalha(falha),
                          ToastDuration::TOAST_LONG);
    }
    // Reached after a caught failure as well as after a start, so the status is redrawn from the
    // server in both cases.
    atualizarStatusServidor();
}

// Only asks and reserves nothing, so a true answer can be outdated by the time a picker or dialog
// closes. The export and import flows use it to refuse early and still take a reservation just
// before they run.
bool TelaConfiguracao::podeIniciar(OperacaoDados operacao)
{
    const auto recusa = CoordenadorOperacoes::instancia().verificar(operacao);
    if (recusa)
        displayWarningToast(recusa->titulo, recusa->mensagem);
    return !recusa;
}

QString TelaConfiguracao::mensagemExcluir(const QStringList &nomes)
{
    // The quotes around the first and last name sit in the fixed text and the separator supplies
    // the inner ones: a.png and b.png become 'a.png', 'b.png'. With an empty list the text would
    // show a lone pair of quotes, but the clean-up does not ask in that case.
    return QStringLiteral("O(s) seguinte(s) arquivo(s) da pasta de Propagandas "
                          "não são utlizado(s) em nenhuma "
                          "campanha: '") +
           nomes.join(QStringLiteral("', '")) + QStringLiteral("'.\nDeseja excluí-lo(s)?");
}

bool TelaConfiguracao::excluirDialog(const QStringList &nomes, const QString &)
{
    return displayActionDialog(this, QStringLiteral("Arquivo(s) Não Utilizado(s)"), mensagemExcluir(nomes),
                               {}, QStringLiteral("Excluir Arquivo(s)"), QStringLiteral("Manter Arquivo(s)"));
}

// The parameters are taken by value because a coroutine keeps its own copies in its frame;
// references could dangle once it suspends. The removal itself runs on a thread pool thread, so
// the window keeps responding.
QCoro::Task<MidiasRemovidas> TelaConfiguracao::excluirTask(QStringList nomes, QString pasta)
{
    // Named locals: GCC 12 destroys closure temporaries inside a co_await expression twice.
    QFuture<MidiasRemovidas> remocao =
        QtConcurrent::run([nomes, pasta] { return removerMidias(nomes, pasta); });
    co_return co_await remocao;
}

QCoro::Task<TelaConfiguracao::DesfechoLimpeza> TelaConfiguracao::excluirArquivosNaoUtilizados()
{
    // With no advertising folder set there is nothing to clean: the empty outcome carries neither
    // a refusal nor a removal text, so the update reports plain success.
    const std::optional<QString> pasta = getParametroPastaPropaganda();
    if (!pasta)
        co_return DesfechoLimpeza{};
    // A Linux directory listing has no order of its own; list by name, as the operator sees the folder.
    QStringList nomes = getDirectoryFilesNames(*pasta);
    // Case is ignored, and names equal but for case keep their listing order: b.png, A.png, a.png
    // becomes A.png, a.png, b.png.
    std::stable_sort(nomes.begin(), nomes.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Read from the files, not the list on screen: what counts is what the packages will ship.
    std::optional<QStringList> emUso;
    DesfechoLimpeza desfecho;
    try {
        // The optional stays empty when this throws, which keeps a failed read apart from an empty
        // list. An empty list means that no file is in use, so confusing the two would offer the
        // whole folder for deletion.
        emUso = co_await midiasEmUsoParaLimpeza();
    } catch (const std::exception &falha) {
        desfecho.recusa = textoDaFalha(falha);
    }
    if (!emUso) {
        logger().e(*desfecho.recusa);
        co_return desfecho;
    }
    const QStringList oferecer = arquivosNaoUtilizados(nomes, *emUso);
    // The order matters: with nothing to offer, the dialog is not opened at all.
    if (oferecer.isEmpty() || !excluirDialog(oferecer, *pasta))
        co_return desfecho;
    const QString alvo = *pasta;
    MidiasRemovidas removidas;
    // The result leaves through a reference because the task type returns void. The referenced
    // local lives in this coroutine's frame, which stays suspended until the block below has
    // finished.
    std::function<QCoro::Task<void>()> tarefa = [oferecer, alvo, &removidas]() -> QCoro::Task<void> {
        QCoro::Task<MidiasRemovidas> remocao = excluirTask(oferecer, alvo);
        removidas = co_await std::move(remocao);
    };
    try {
        QCoro::Task<void> bloqueio = loadingBlock(std::move(tarefa));
        co_await std::move(bloqueio);
    } catch (const std::exception &falha) {
        desfecho.recusa = QStringLiteral("Nenhum arquivo foi excluído. ") + textoDaFalha(falha);
        logger().e(*desfecho.recusa);
        co_return desfecho;
    }
    desfecho.removidas = textoMidiasRemovidas(removidas);
    co_return desfecho;
}

QCoro::Task<void> TelaConfiguracao::aoAtualizar()
{
    // The folder and pending-campaign checks come before the reservation, so a refused click does
    // not occupy the coordinator.
    if (!m_pastaDados) {
        logger().i(QStringLiteral("Nenhuma pasta selecionada"));
        displayErrorToast(QStringLiteral("Selecione uma pasta"));
        co_return;
    }
    if (!listaCampanhasController().getIsAllSaved()) {
        displayErrorToast(QStringLiteral("Não é possível atualizar os dados no servidor com "
                                         "campanhas pendentes.\n"
                                         "Salve as campanhas ou descarte as alterações."));
        co_return;
    }
    // Kept in a local of the coroutine, so it lasts through the clean-up, the run and the final
    // notice.
    ReservaOperacao reserva = CoordenadorOperacoes::instancia().reservar(OperacaoDados::atualizacao);
    if (!reserva) {
        displayWarningToast(reserva.recusa()->titulo, reserva.recusa()->mensagem);
        co_return;
    }
    // Turns null when the widget is destroyed, while the run goes on. After the first suspension
    // the screen must be reached through this pointer, not through this.
    QPointer<TelaConfiguracao> tela(this);
    try {
        // A refused clean-up does not stop the run (the packages do not depend on the campaign
        // files); it is told in the run's final notice, which would hide an earlier one.
        DesfechoLimpeza limpezaFeita;
        std::function<QCoro::Task<void>()> limpeza = [tela, &limpezaFeita]() -> QCoro::Task<void> {
            // The screen may be gone while the run waits; the clean-up then asks nothing.
            if (!tela)
                co_return;
            QCoro::Task<DesfechoLimpeza> tarefa = tela->excluirArquivosNaoUtilizados();
            limpezaFeita = co_await std::move(tarefa);
        };
        QCoro::Task<ResultadoAtualizacao> execucao = executarAtualizacao(std::move(limpeza));
        const ResultadoAtualizacao resultado = co_await std::move(execucao);
        if (tela)
            tela->atualizarStatusServidor();
        // Any warning selects the warning notice, and the removal text joins it as the last line.
        // Ignored images plus removed files give two parts in one notice; removed files alone
        // still count as success.
        QStringList avisos;
        if (limpezaFeita.recusa)
            avisos << *limpezaFeita.recusa;
        if (!resultado.imagensIgnoradas.isEmpty())
            avisos << textoImagensIgnoradas(resultado.imagensIgnoradas, 8);
        // Where the removed files went is told with the run's own notice, which would hide an
        // earlier one.
        if (!avisos.isEmpty()) {
            if (!limpezaFeita.removidas.isEmpty())
                avisos << limpezaFeita.removidas;
            displayWarningToast(QStringLiteral("Dados atualizados com avisos"), avisos.join(u'\n'),
                                ToastDuration::TOAST_SUPER_LONG);
        } else if (!limpezaFeita.removidas.isEmpty()) {
            displaySuccessToast(QStringLiteral("Dados atualizados com sucesso.\n") + limpezaFeita.removidas);
        } else {
            displaySuccessToast(QStringLiteral("Dados atualizados com sucesso."));
        }
    } catch (const std::exception &) {
        displayErrorToast(QStringLiteral("Falha ao atualizar os dados. Verifique as pastas."));
    }
}
