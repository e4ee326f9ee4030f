/*
 * Mirrors the load state of the shared campaign list controller in an error strip and runs the
 * strip's two remedies, loading again and rewriting a Windows-1252 file as UTF-8. A conversion
 * that was written goes on to the same detached coroutine as a plain reload. That coroutine only
 * reports by toast; the strip itself follows the controller's estadoCarregamentoChanged signal and
 * keeps no copy of the error.
 */
#include "screens/campanha/AvisoCarregamento.h"

#include "base/Excecao.h"
#include "controller/ListaCampanhasController.h"
#include "logs/loggers.h"
#include "model/campanha/conversaoWindows1252.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CSVHelper.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QCoro/QCoroTask>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// What the last load did not understand, in a warning notice; false when there is nothing.
bool avisarTrechosNaoEntendidos()
{
    const QStringList avisos = listaCampanhasController().avisosCarregamento();
    if (avisos.isEmpty())
        return false;
    constexpr int kMostrados = 5;
    QString mensagem = u"Ao salvar, o que não foi entendido não é gravado de volta:\n"_s +
                       avisos.mid(0, kMostrados).join(u'\n');
    // With 8 warnings the notice lists the first 5 and adds "e mais 3"; with exactly 5 nothing is
    // added.
    if (avisos.size() > kMostrados)
        mensagem += u"\n… e mais %1 (veja app.log)."_s.arg(avisos.size() - kMostrados);
    displayWarningToast(u"Arquivos de campanha com trechos não entendidos"_s, mensagem,
                        ToastDuration::TOAST_SUPER_LONG);
    return true;
}

QCoro::Task<> recarregarAsync()
{
    // Caught inside the coroutine because its callers drop the task, so an exception that left it
    // would reach nobody. After the await only the controller and toasts are used, not the strip,
    // which may be gone by then.
    try {
        co_await listaCampanhasController().updateListUI();
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao carregar as campanhas. - "_s + textoDaFalha(falha));
        displayErrorToast(textoDaFalha(falha), ToastDuration::TOAST_LONG);
        co_return;
    }
    // The warning takes the place of the success toast, so a partial reading is not announced as a
    // plain success.
    if (!avisarTrechosNaoEntendidos())
        displaySuccessToast(u"Campanhas carregadas."_s);
}

} // namespace

AvisoCarregamento::AvisoCarregamento(QWidget *pai)
    : FaixaAviso(ColorsUteis::COLOR_ERROR, u"error"_s, false, pai)
{
    setObjectName(u"avisoCarregamento"_s);
    m_converter = adicionarBotao(u"Converter de Windows-1252…"_s, u"converterWindows1252"_s);
    m_recarregar = adicionarBotao(u"Carregar de novo"_s, u"recarregarCampanhas"_s);
    connect(m_converter, &QPushButton::clicked, this, &AvisoCarregamento::converterWindows1252);
    connect(m_recarregar, &QPushButton::clicked, this, &AvisoCarregamento::recarregar);
    connect(&listaCampanhasController(), &ListaCampanhasController::estadoCarregamentoChanged, this,
            &AvisoCarregamento::mostrarEstado);
    // The signal tells only of later changes; a load that ended before this strip existed is
    // picked up here.
    mostrarEstado();
}

void AvisoCarregamento::aoMostrarTela()
{
    mostrarEstado();
    avisarTrechosNaoEntendidos();
}

void AvisoCarregamento::mostrarEstado()
{
    const ListaCampanhasController &controller = listaCampanhasController();
    const std::optional<QString> erro = controller.erroCarregamento();
    // Without an error the strip is hidden with its old text and buttons untouched, since both are
    // set again before the method ends the next time there is one.
    setVisible(erro.has_value());
    if (!erro)
        return;
    QString texto = u"As campanhas não foram carregadas dos arquivos: "_s + *erro;
    if (controller.isSalvarBloqueado())
        texto += u" Salvar fica bloqueado para não substituir os arquivos."_s;
    definirTexto(texto);
    // Looked up at each refresh. If the lookup throws, the value stays false: the convert button
    // is hidden, while the error text and the reload button remain.
    bool naoUtf8 = false;
    try {
        naoUtf8 = arquivoCampanhaNaoUtf8().has_value();
    } catch (const std::exception &) {
        // No data folder: nothing to convert.
    }
    m_converter->setVisible(naoUtf8);
}

void AvisoCarregamento::recarregar()
{
    // With nothing unsaved the reload starts at once. Otherwise only the dialog's confirm action
    // starts it, so cancelling keeps the edits.
    if (listaCampanhasController().getIsAllSaved()) {
        recarregarAsync(); // detached
        return;
    }
    displayActionDialog(
        this, u"Carregar as campanhas de novo?"_s, u"As alterações não salvas serão descartadas."_s,
        [] { recarregarAsync(); }, u"Confirmar"_s, u"Cancelar"_s);
}

void AvisoCarregamento::converterWindows1252()
{
    try {
        // Asked again at the click, because the file may have been corrected since the button was
        // shown; then only the strip is refreshed.
        const std::optional<ArquivoNaoUtf8> naoUtf8 = arquivoCampanhaNaoUtf8();
        if (!naoUtf8) {
            mostrarEstado();
            return;
        }
        // The dialog takes its lines from this same object, which is written only after the
        // confirmation.
        const ConversaoWindows1252 conversao = prepararConversaoWindows1252(naoUtf8->caminho);
        constexpr int kMostradas = 50;
        QString mensagem =
            u"O arquivo '%1' será lido como Windows-1252 (a codificação das planilhas no Windows) "
            "e gravado em UTF-8. Confira como ficam as linhas com acentos:\n\n"_s.arg(
                getFileNameFromPath(naoUtf8->caminho)) +
            conversao.linhasAlteradas.mid(0, kMostradas).join(u'\n');
        if (conversao.linhasAlteradas.size() > kMostradas)
            mensagem += u"\n… e mais %1 linha(s)."_s.arg(conversao.linhasAlteradas.size() - kMostradas);
        // No action is passed here: the dialog's result decides, and a refusal leaves before the
        // write.
        if (!displayActionDialog(this, u"Converter de Windows-1252?"_s, mensagem, {}, u"Converter"_s,
                                 u"Cancelar"_s))
            return;
        gravarConversaoWindows1252(conversao);
    } catch (const CSVException &falha) {
        // The operator sees this exception's own text, while the handler below sends the details
        // to the log and shows a general sentence. Both return, so a failed conversion does not go
        // on to the reload.
        logger().e(falha.texto());
        displayErrorToast(falha.texto(), ToastDuration::TOAST_LONG);
        return;
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao converter o arquivo de campanha. - "_s + textoDaFalha(falha));
        displayErrorToast(u"Falha ao converter o arquivo de campanha."_s);
        return;
    }
    // The other file may need the same; the strip then says so.
    recarregarAsync(); // detached
}
