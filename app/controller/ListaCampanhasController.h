#pragma once

#include "model/campanha/CampanhaMarketModel.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

// An installed list is never changed: adding or removing a campaign installs a modified copy,
// so "a different list" is simply a different pointer. The campaigns inside are shared and
// edited in place.
using ListaCampanhasPtr = std::shared_ptr<const ListaCampanhas>;

// The campaigns of the run and the all-saved flag (false while the list differs from the
// campaign files). Lives on the event loop.
class ListaCampanhasController : public QObject
{
    Q_OBJECT

public:
    explicit ListaCampanhasController(QObject *parent = nullptr);

    ListaCampanhasPtr getListaCampanhas() const { return m_lista; }
    bool getIsAllSaved() const { return m_isAllSaved; }
    bool setIsAllSaved(bool valor);

    // Marks every media entry unchecked, installs the list (notifying when it is another
    // list object) and starts checking all campaigns at once; returns at once.
    void setNewList(ListaCampanhasPtr lista);
    // Throws NomeInvalidoException for a name the campaign files cannot hold.
    ListaCampanhasPtr addToList(CampanhaPtr campanha);
    ListaCampanhasPtr removeFromList(const CampanhaPtr &campanha);

    // Loads the campaign files, installs them and sets the flag true. A load failure reaches
    // the caller with the list and the flag untouched, and is kept as erroCarregamento.
    QCoro::Task<> updateListUI();
    // Writes the installed list to the campaign files (salvarModeloCampanhaParaCSV). Refuses
    // with CSVException, writing nothing, while erroCarregamento is set and a campaign file
    // with content would be replaced: a list that was not read from the files must not
    // overwrite them. After a save the list is what the files hold.
    QCoro::Task<> salvarNosArquivos();

    // Why the installed list is not the complete reading of the current data folder's
    // campaign files: not loaded yet, the last load failed (its text), or the data folder
    // changed since. None when it was read completely and without error (pending edits aside).
    std::optional<QString> erroCarregamento() const;
    bool isCarregadaSemErro() const { return !erroCarregamento(); }
    // Whether salvarNosArquivos would refuse now.
    bool isSalvarBloqueado() const;
    // What the last successful load did not understand or could not pair (CampanhasLidas);
    // emptied by a save, which removed those things from the files.
    const QStringList &avisosCarregamento() const { return m_avisosCarregamento; }
    // Those of them that change this campaign once saved, worded for its card
    // (CampanhasLidas::avisosPorCampanha); they follow the campaign through renames and go with
    // the others.
    QStringList avisosDaCampanha(const CampanhaMarketModel *campanha) const;
    // Called by the campaign editors after each change, so that views of the whole list (the
    // preview) follow edits that do not replace the list.
    void notificarEdicao() { emit campanhaEditada(); }
    // Checks every media file of every campaign again.
    void reprocessarAvisos();
    // Distinct media file names, in order of first appearance.
    QStringList getAllMultimidiasStrings() const;
    // Tells the list's listeners that a check ended, without letting them change the flag.
    void _notificarFimProcessamento();

    // List checks still running (the command line waits for them).
    int verificacoesEmAndamento() const { return m_verificacoes; }

signals:
    void listaCampanhasChanged();
    void isAllSavedChanged(bool valor);
    // The last running list check ended.
    void verificacoesConcluidas();
    // erroCarregamento or avisosCarregamento may have changed (a load or a save ended).
    void estadoCarregamentoChanged();
    void campanhaEditada();

private:
    void instalar(ListaCampanhasPtr lista);
    QCoro::Task<> _verificarLista(ListaCampanhasPtr lista);

    ListaCampanhasPtr m_lista;
    bool m_isAllSaved = true;
    std::optional<QString> m_erroCarregamento;
    // The csv folder the list was read from (or last saved to).
    std::optional<QString> m_pastaCarregada;
    QStringList m_avisosCarregamento;
    // By the campaign object the load made (the pointer alone could be a new campaign's later).
    QHash<const CampanhaMarketModel *, std::pair<std::weak_ptr<CampanhaMarketModel>, QStringList>>
        m_avisosPorCampanha;
    int m_verificacoes = 0;
};

// The single list of the process, created empty with the flag true at first use.
ListaCampanhasController &listaCampanhasController();
