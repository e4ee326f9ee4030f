/*
 * Changes one campaign in place and announces it. Most edits go through editar, which applies the
 * change, emits alterado and then tells the list controller, in that order, so listeners see the
 * finished edit. Names are validated before that, so a rejected one changes and announces nothing.
 * Added media also start a file check that runs on its own and emits alterado again when it ends.
 */
#include "controller/CampanhaController.h"

#include "base/Excecao.h"
#include "controller/ListaCampanhasController.h"
#include "controller/verificacaoMultimidias.h"
#include "logs/loggers.h"
#include "model/campanha/NomeInvalidoException.h"

#include <QPointer>

CampanhaController::CampanhaController(QObject *parent)
    : QObject(parent)
{
}

// The test for a campaign is made here once, so the lambdas receive a valid reference and need no
// null check of their own.
template <typename Edicao> void CampanhaController::editar(Edicao edicao)
{
    if (!m_base)
        return;
    edicao(*m_base);
    emit alterado();
    listaCampanhasController().notificarEdicao();
}

void CampanhaController::setNomeCampanha(const QString &nome)
{
    validarNomeCampanha(nome);
    editar([&](CampanhaMarketModel &c) { c.nomeCampanha = nome; });
}

void CampanhaController::addToAgendaListParametroGrupo(const QString &grupo)
{
    validarNomeGrupo(grupo);
    editar([&](CampanhaMarketModel &c) { c.agenda.listParametroGrupo.append(grupo); });
}

// removeOne takes out the first equal entry only. A group that is not in the list changes nothing,
// yet the edit is still announced.
void CampanhaController::removeFromAgendaListParametroGrupo(const QString &grupo)
{
    editar([&](CampanhaMarketModel &c) { c.agenda.listParametroGrupo.removeOne(grupo); });
}

void CampanhaController::addToAgendaListDiaSemana(DiaSemana dia)
{
    editar([&](CampanhaMarketModel &c) { c.agenda.listDiaSemana.append(dia); });
}

void CampanhaController::removeFromAgendaListDiaSemana(DiaSemana dia)
{
    editar([&](CampanhaMarketModel &c) { c.agenda.listDiaSemana.removeOne(dia); });
}

void CampanhaController::addAllToAgendaListDiaSemana()
{
    editar([&](CampanhaMarketModel &c) { c.agenda.listDiaSemana.append(todosDiasSemana()); });
}

void CampanhaController::addToAgendaListRangeHora(const RangeHora &range)
{
    editar([&](CampanhaMarketModel &c) { c.agenda.listRangeHora.append(range); });
}

void CampanhaController::removeFromAgendaListRangeHora(const RangeHora &range)
{
    editar([&](CampanhaMarketModel &c) { c.agenda.listRangeHora.removeOne(range); });
}

void CampanhaController::addToAgendaListRangeData(const RangeData &range)
{
    editar([&](CampanhaMarketModel &c) { c.agenda.listRangeData.append(range); });
}

void CampanhaController::removeFromAgendaListRangeData(const RangeData &range)
{
    editar([&](CampanhaMarketModel &c) { c.agenda.listRangeData.removeOne(range); });
}

void CampanhaController::removeFromListMultimidia(const Multimidia &midia)
{
    editar([&](CampanhaMarketModel &c) {
        // Check results replace entries by value, so the file name is the entry's identity.
        for (qsizetype i = 0; i < c.listMultimidia.size(); ++i) {
            // The return leaves only the lambda, so editar still announces the edit. It is also
            // needed because removeAt shifts the later entries and the loop's purpose is done:
            // just the first match goes.
            if (c.listMultimidia.at(i).nomeArquivo == midia.nomeArquivo) {
                c.listMultimidia.removeAt(i);
                return;
            }
        }
    });
}

void CampanhaController::addAllToListMultimidia(const QList<Multimidia> &midias)
{
    if (!m_base)
        return;
    // All names are validated before the append, since a throw halfway through would otherwise
    // leave part of the list added.
    for (const Multimidia &midia : midias)
        validarNomeArquivoMultimidia(midia.nomeArquivo);
    m_base->listMultimidia.append(midias);
    atualizarAvisosMidiasAsync(); // detached: announces again when the check ends
    emit alterado();
    listaCampanhasController().notificarEdicao();
}

// The controller may be destroyed during the wait, which the QPointer detects. The local shared
// pointer keeps the same campaign alive even if setBaseCampanha replaces it meanwhile.
QCoro::Task<> CampanhaController::atualizarAvisosMidiasAsync()
{
    QPointer<CampanhaController> self(this);
    const CampanhaPtr campanha = m_base;
    if (!campanha)
        co_return;
    try {
        co_await processarMultimidias(campanha);
    } catch (const std::exception &falha) {
        // Logged and not rethrown, because addAllToListMultimidia does not wait for this task. The
        // change is still announced below.
        logger().e(QStringLiteral("Falha ao verificar arquivos multimídia: ") + textoDaFalha(falha));
    }
    if (!self)
        co_return;
    ListaCampanhasController &lista = listaCampanhasController();
    // Read after the wait and just before the signal: a value taken at the start would undo the
    // false set by an edit made during the check.
    const bool salvo = lista.getIsAllSaved();
    emit alterado();
    lista.setIsAllSaved(salvo);
}

// Keeps the list's order and any repeated names; without a campaign the result is empty.
QStringList CampanhaController::getListNameMultimidia() const
{
    QStringList nomes;
    if (m_base) {
        for (const Multimidia &midia : m_base->listMultimidia)
            nomes << midia.nomeArquivo;
    }
    return nomes;
}
