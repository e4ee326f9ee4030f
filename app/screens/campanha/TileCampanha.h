#pragma once

#include "controller/CampanhaController.h"
#include "model/campanha/CampanhaMarketModel.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QVBoxLayout;
class LinhaChips;

// The card of one campaign on the campaign screen. Every edit goes through its
// CampanhaController; the card redraws itself whenever the controller announces a change.
class TileCampanha : public QFrame
{
    Q_OBJECT
public:
    explicit TileCampanha(CampanhaPtr campanha, QWidget *pai = nullptr);

    // Draws the card again for its campaign (the controller's base is set every time). Unless
    // forced, a card whose campaign is unchanged since it was last drawn keeps its widgets.
    void atualizar(bool forcar = true);
    const CampanhaPtr &campanha() const { return m_campanha; }
    CampanhaController &controller() { return m_controller; }

    void apagarCampanha();
    void renomear();
    void selecionarArquivos();
    // Adds the picked files whose names the campaign does not have yet.
    void adicionarArquivosNaCampanha(const QStringList &caminhos);
    // Asks whether to copy/overwrite the files into the "propaganda" folder; true for "OK".
    bool gerenciarDirectoryDialog(const QStringList &caminhos, const QString &pastaPropaganda);
    void adicionarGrupo();
    void adicionarFaixaHoraria();
    void adicionarVigencia();
    void alterarDia(DiaSemana dia, bool marcado);
    bool verificarSeGrupoExiste(const QString &nome) const;

    // Validators of the name dialogs: the error text, or none when the text is accepted.
    std::optional<QString> validarNome(const QString &texto) const;
    std::optional<QString> validarGrupo(const QString &texto) const;

    // The multi-file picker; tests replace it. Answers the chosen paths, empty when cancelled.
    using SeletorArquivosFn = std::function<QStringList(QWidget *contexto, const QString &titulo,
                                                        const QString &inicio, const QString &filtro)>;
    static void substituirSeletorArquivos(SeletorArquivosFn seletor);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QWidget *construirColunaNome();
    QWidget *construirRegras();
    QWidget *getLinhaVigencia();
    QWidget *getLinhaPorRange();
    QWidget *getLinhaPorDia();
    QWidget *getLinhaPorGrupo();
    QWidget *linhaRegra(const QString &titulo, QWidget *botao, QWidget *itens);

    CampanhaPtr m_campanha;
    CampanhaController m_controller;
    QPointer<QWidget> m_conteudo;
    std::optional<CampanhaMarketModel> m_desenhada;
    QVBoxLayout *m_raiz;
};
