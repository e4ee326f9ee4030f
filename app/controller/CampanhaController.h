#pragma once

#include "model/campanha/CampanhaMarketModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

// Edits one campaign in place for its card on the campaign screen and announces each change
// with `alterado`. Operations on a controller without a campaign do nothing.
class CampanhaController : public QObject
{
    Q_OBJECT

public:
    explicit CampanhaController(QObject *parent = nullptr);

    const CampanhaPtr &baseCampanha() const { return m_base; }
    void setBaseCampanha(CampanhaPtr campanha) { m_base = std::move(campanha); }

    // Throws NomeInvalidoException for a name the campaign files cannot hold.
    void setNomeCampanha(const QString &nome);
    // Throws NomeInvalidoException for a name the campaign files cannot hold.
    void addToAgendaListParametroGrupo(const QString &grupo);
    void removeFromAgendaListParametroGrupo(const QString &grupo);
    void addToAgendaListDiaSemana(DiaSemana dia);
    void removeFromAgendaListDiaSemana(DiaSemana dia);
    void addAllToAgendaListDiaSemana();
    void addToAgendaListRangeHora(const RangeHora &range);
    void removeFromAgendaListRangeHora(const RangeHora &range);
    void addToAgendaListRangeData(const RangeData &range);
    void removeFromAgendaListRangeData(const RangeData &range);
    // Removes the entry of that file name.
    void removeFromListMultimidia(const Multimidia &midia);
    // Appends the entries and starts checking them without waiting. Throws
    // NomeInvalidoException, adding none of them, when a file name holds ";" or a line break.
    void addAllToListMultimidia(const QList<Multimidia> &midias);
    // Checks the campaign's unchecked media, then announces the change without letting the
    // listeners change the all-saved flag.
    QCoro::Task<> atualizarAvisosMidiasAsync();
    QStringList getListNameMultimidia() const;

signals:
    void alterado();

private:
    // Applies the edit when there is a campaign, then announces it.
    template <typename Edicao> void editar(Edicao edicao);

    CampanhaPtr m_base;
};
