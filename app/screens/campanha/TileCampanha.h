#pragma once

#include "controller/CampanhaController.h"
#include "model/campanha/CampanhaMarketModel.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class LinhaRegra;
class CaixaMidias;
class FaixaAviso;
class QCheckBox;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class RotuloElidido;

// The card of one campaign on the campaign screen. Every edit goes through its
// CampanhaController; the card redraws itself whenever the controller announces a change.
class TileCampanha : public QFrame
{
    Q_OBJECT
public:
    explicit TileCampanha(CampanhaPtr campanha, QWidget *pai = nullptr);

    // Draws the card again for its campaign (the controller's base is set every time). Only the
    // parts that differ from the last drawing are rebuilt; an unchanged card costs a comparison.
    void atualizar();
    // Shows another campaign on this card (a reloaded list brings new campaign objects).
    void definirCampanha(CampanhaPtr campanha);
    // A card starts as an empty frame of a card's height; the screen builds its widgets when it
    // comes near the visible part of the column (or while the program is idle).
    void construir();
    bool construido() const { return m_construido; }
    // The height of every card, known once the first card is built (0 before).
    static int &alturaCard();
    // The height the warning line adds to a card (0 until the first card is built).
    static int &alturaAvisoEncerrada();
    // "Esta campanha não será mais exibida: ..." when the campaign can never play again.
    std::optional<QString> textoAvisoEncerrada() const;
    FaixaAviso *avisoEncerrada() const { return m_avisoEncerrada; }
    // What the last load of the campaign files did not understand in this campaign and a save
    // will drop ("o período '…' não foi entendido e será descartado ao salvar"), until the
    // campaigns are saved or loaded again.
    QStringList textosTrechosNaoEntendidos() const;
    FaixaAviso *avisoTrechos() const { return m_avisoTrechos; }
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
    void construirColunaNome(QWidget *coluna);
    void construirRegras(QWidget *regras);
    QWidget *getLinhaVigencia(QWidget *pai);
    QWidget *getLinhaPorRange(QWidget *pai);
    QWidget *getLinhaPorDia(QWidget *pai);
    QWidget *getLinhaPorGrupo(QWidget *pai);

    void desenharNome();
    void desenharMidias();
    void desenharRodape();
    void desenharVigencia();
    void desenharFaixas();
    void desenharDias();
    void desenharGrupos();
    void construirAvisoEncerrada();
    void desenharAvisoEncerrada();
    void desenharAvisoTrechos();
    // Warning lines the card shows (each adds alturaAvisoEncerrada to its height).
    int linhasDeAviso() const;

    CampanhaPtr m_campanha;
    CampanhaController m_controller;
    bool m_construido = false;
    // What the widgets show now; none before the first drawing.
    std::optional<CampanhaMarketModel> m_desenhada;

    RotuloElidido *m_nome = nullptr;
    QToolButton *m_apagar = nullptr;
    CaixaMidias *m_caixa = nullptr;
    QHBoxLayout *m_rodape = nullptr;
    QPointer<QWidget> m_atualizarStatus;
    LinhaRegra *m_vigencia = nullptr;
    LinhaRegra *m_faixas = nullptr;
    LinhaRegra *m_grupos = nullptr;
    QList<QCheckBox *> m_dias;
    FaixaAviso *m_avisoEncerrada = nullptr;
    FaixaAviso *m_avisoTrechos = nullptr;
};
