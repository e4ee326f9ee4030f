#pragma once

#include "model/campanha/CampanhaMarketModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>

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
    // the caller with the list and the flag untouched.
    QCoro::Task<> updateListUI();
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

private:
    void instalar(ListaCampanhasPtr lista);
    QCoro::Task<> _verificarLista(ListaCampanhasPtr lista);

    ListaCampanhasPtr m_lista;
    bool m_isAllSaved = true;
    int m_verificacoes = 0;
};

// The single list of the process, created empty with the flag true at first use.
ListaCampanhasController &listaCampanhasController();
