/*
 * Keeps the run's campaigns as a shared list that is replaced, not altered, and ties it to the
 * campaign files. updateListUI reads the files and passes the result to setNewList, which installs
 * it and starts a detached media check; salvarNosArquivos writes the list back unless
 * isSalvarBloqueado finds content that was not read. The load state recorded by both decides that
 * question. Code resuming after a wait first tests a QPointer, since the controller may be gone by
 * then.
 */
#include "controller/ListaCampanhasController.h"

#include "base/Excecao.h"
#include "base/fioPrincipal.h"
#include "controller/verificacaoMultimidias.h"
#include "logs/loggers.h"
#include "model/campanha/NomeInvalidoException.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CSVHelper.h"
#include "pacote/pastaDados.h"
#include "pacote/tiposArquivos.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

// Starts with an empty list and not a null pointer, so the other methods dereference m_lista
// without a test.
ListaCampanhasController::ListaCampanhasController(QObject *parent)
    : QObject(parent)
    , m_lista(std::make_shared<const ListaCampanhas>())
{
}

// Stores the value before emitting, so a listener that reads the flag sees the new one; setting
// the same value again emits nothing.
bool ListaCampanhasController::setIsAllSaved(bool valor)
{
    AFIRMAR_FIO_PRINCIPAL();
    if (valor != m_isAllSaved) {
        m_isAllSaved = valor;
        emit isAllSavedChanged(valor);
    }
    return valor;
}

// Compares pointers, not contents. reprocessarAvisos relies on this to start a check without
// announcing a new list.
void ListaCampanhasController::instalar(ListaCampanhasPtr lista)
{
    if (lista == m_lista)
        return;
    m_lista = std::move(lista);
    emit listaCampanhasChanged();
}

void ListaCampanhasController::setNewList(ListaCampanhasPtr lista)
{
    AFIRMAR_FIO_PRINCIPAL();
    // Null becomes an empty list, which keeps m_lista from ever being null.
    if (!lista)
        lista = std::make_shared<const ListaCampanhas>();
    for (const CampanhaPtr &campanha : *lista) {
        // The list is const but its campaigns are shared and editable. The marks are reset before
        // the installation, so listeners already find the entries unchecked.
        for (Multimidia &midia : campanha->listMultimidia)
            midia.processado = false;
    }
    instalar(lista);
    // Detached: the task lives until its last worker has reported.
    _verificarLista(lista);
}

// The campaign must not be null. Only pointers are copied, so both lists share the campaigns, and
// whoever holds the old list keeps it unchanged.
ListaCampanhasPtr ListaCampanhasController::addToList(CampanhaPtr campanha)
{
    validarNomeCampanha(campanha->nomeCampanha);
    auto nova = std::make_shared<ListaCampanhas>(*m_lista);
    nova->append(std::move(campanha));
    instalar(nova);
    return m_lista;
}

ListaCampanhasPtr ListaCampanhasController::removeFromList(const CampanhaPtr &campanha)
{
    auto nova = std::make_shared<ListaCampanhas>(*m_lista);
    // Compares pointers, so another campaign with equal content stays. If the campaign is absent,
    // the unchanged copy is still installed and announced.
    nova->removeAll(campanha);
    instalar(nova);
    return m_lista;
}

QCoro::Task<> ListaCampanhasController::updateListUI()
{
    QPointer<ListaCampanhasController> self(this);
    CampanhasLidas lidas;
    std::optional<QString> pasta;
    try {
        // Read before the wait, so if the folder changes during the load, erroCarregamento reports
        // the difference afterwards.
        pasta = getParametroPastaCSV();
        lidas = co_await lerCampanhasDoCSV();
    } catch (const std::exception &falha) {
        if (self) {
            m_erroCarregamento = textoDaFalha(falha);
            emit estadoCarregamentoChanged();
        }
        throw;
    }
    if (!self)
        co_return;
    m_erroCarregamento.reset();
    m_pastaCarregada = pasta;
    m_avisosCarregamento = lidas.avisos;
    m_avisosPorCampanha.clear();
    for (const CampanhaPtr &campanha : std::as_const(lidas.campanhas)) {
        // The name is used as a key only here, right after the reading; from then on the object's
        // address identifies the campaign.
        const QStringList avisos = lidas.avisosPorCampanha.value(campanha->nomeCampanha);
        if (!avisos.isEmpty())
            m_avisosPorCampanha.insert(campanha.get(), {campanha, avisos});
    }
    // Comes after the loop above because the campaigns are moved out of lidas here.
    setNewList(std::make_shared<const ListaCampanhas>(std::move(lidas.campanhas)));
    // Follows setNewList because listeners of the list signal may mark the campaigns as pending.
    setIsAllSaved(true);
    emit estadoCarregamentoChanged();
}

// The order of the tests sets which reason is given: a failed load comes before "not loaded yet",
// and a changed folder is reported only when neither applies.
std::optional<QString> ListaCampanhasController::erroCarregamento() const
{
    if (m_erroCarregamento)
        return m_erroCarregamento;
    if (!m_pastaCarregada)
        return QStringLiteral("As campanhas ainda não foram carregadas.");
    if (getParametroPastaCSV() != m_pastaCarregada)
        return QStringLiteral(
            "A pasta de dados mudou desde que as campanhas foram carregadas; carregue-as de novo.");
    return std::nullopt;
}

bool ListaCampanhasController::isSalvarBloqueado() const
{
    const std::optional<QString> pasta = getParametroPastaCSV();
    if (!erroCarregamento() || !pasta)
        return false;
    // A missing file has size 0 and does not block either. One file with content is enough to
    // refuse the save.
    for (const QString &nome : listaCSVCampanha()) {
        // An empty file holds nothing to lose (a save of the image list creates them so).
        if (QFileInfo(juntarPaths(*pasta, nome)).size() > 0)
            return true;
    }
    return false;
}

QCoro::Task<> ListaCampanhasController::salvarNosArquivos()
{
    QPointer<ListaCampanhasController> self(this);
    if (isSalvarBloqueado())
        throw CSVException(
            QStringLiteral("Nada foi salvo: as campanhas não foram carregadas dos arquivos e os "
                           "substituiriam. ") +
            *erroCarregamento());
    // Folder and list are fixed before the wait: the pointer keeps the written list alive if
    // another is installed meanwhile. The all-saved flag is not touched by this method.
    const std::optional<QString> pasta = getParametroPastaCSV();
    const ListaCampanhasPtr lista = m_lista;
    co_await salvarModeloCampanhaParaCSV(*lista);
    if (!self)
        co_return;
    m_erroCarregamento.reset();
    m_pastaCarregada = pasta;
    m_avisosCarregamento.clear();
    m_avisosPorCampanha.clear();
    emit estadoCarregamentoChanged();
}

QStringList ListaCampanhasController::avisosDaCampanha(const CampanhaMarketModel *campanha) const
{
    const auto it = m_avisosPorCampanha.constFind(campanha);
    // If the loaded campaign was freed and a new one got its address, lock() gives null, the
    // comparison fails and the new campaign does not inherit the old warnings.
    if (it == m_avisosPorCampanha.constEnd() || it->first.lock().get() != campanha)
        return {};
    return it->second;
}

void ListaCampanhasController::reprocessarAvisos()
{
    AFIRMAR_FIO_PRINCIPAL();
    setNewList(m_lista);
}

QStringList ListaCampanhasController::getAllMultimidiasStrings() const
{
    QStringList nomes;
    QSet<QString> vistos;
    for (const CampanhaPtr &campanha : *m_lista) {
        for (const Multimidia &midia : campanha->listMultimidia) {
            // The set answers the lookup while the list keeps the order: a.jpg, b.png, a.jpg gives
            // a.jpg, b.png.
            if (!vistos.contains(midia.nomeArquivo)) {
                vistos.insert(midia.nomeArquivo);
                nomes << midia.nomeArquivo;
            }
        }
    }
    return nomes;
}

void ListaCampanhasController::_notificarFimProcessamento()
{
    // The screen's list listener marks the campaigns pending; a check changes nothing the
    // operator must save, so the flag is put back.
    const bool salvo = m_isAllSaved;
    emit listaCampanhasChanged();
    setIsAllSaved(salvo);
}

QCoro::Task<> ListaCampanhasController::_verificarLista(ListaCampanhasPtr lista)
{
    QPointer<ListaCampanhasController> self(this);
    // Raised before the first wait, so the count already includes this check when setNewList
    // returns. The list parameter is held by value and stays alive until the check ends.
    ++m_verificacoes;
    // One check over the whole list: its batches span the campaigns, and a file that many
    // campaigns use is looked at once.
    try {
        QCoro::Task<QList<qsizetype>> verificacao = processarMultimidias(*lista);
        co_await std::move(verificacao);
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao verificar arquivos multimídia: ") + textoDaFalha(falha));
    }
    if (!self)
        co_return;
    _notificarFimProcessamento();
    // Checks can overlap: with two running, the first to end takes the count from 2 to 1 silently,
    // and the second reaches 0 and emits the signal. A failed check is counted down too.
    if (--m_verificacoes == 0)
        emit verificacoesConcluidas();
}

// The comma expression asserts the main thread before the object is created, and only on the first
// call.
ListaCampanhasController &listaCampanhasController()
{
    // Never destroyed: it outlives every screen and worker of the run.
    static auto *controller = (AFIRMAR_FIO_PRINCIPAL(), new ListaCampanhasController);
    return *controller;
}
