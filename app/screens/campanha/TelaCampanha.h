#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class BannerUtil;
class AvisoCarregamento;
class AvisoTrechosNaoEntendidos;
class PainelPreVisualizacao;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class TileCampanha;

// The campaign screen: three buttons, the pending banner and a column of campaign cards.
// Edits change the in-memory list at once; only "Salvar" writes the campaign files.
class TelaCampanha : public QWidget
{
    Q_OBJECT
public:
    explicit TelaCampanha(QWidget *parent = nullptr);

    void adicionarCampanha();
    void salvar();
    void descartar();
    // Opens the schedule preview (or brings the open one to the front).
    void abrirPreVisualizacao();
    // For a screen that was left: stops everything it runs, deletes its cards a few per turn of
    // the event loop and then itself (the window deleting thirty cards at once stood still).
    void descartarAosPoucos();
    static constexpr int kCardsDescartadosPorVolta = 3;

    QPushButton *botaoAdicionar() const { return m_adicionar; }
    QPushButton *botaoSalvar() const { return m_salvar; }
    QPushButton *botaoDescartar() const { return m_descartar; }
    QPushButton *botaoPreVisualizar() const { return m_preVisualizar; }
    PainelPreVisualizacao *painelPreVisualizacao() const;
    // Why the campaigns were not read from the files, with a button to load them again.
    AvisoCarregamento *avisoCarregamento() const { return m_avisoCarregamento; }
    // What the last load did not understand, shown until the campaigns are saved or reloaded.
    AvisoTrechosNaoEntendidos *avisoTrechos() const { return m_avisoTrechos; }
    // The hint of an empty list: no campaign yet, or the campaign files could not be read.
    static QString textoListaVazia();
    static QString textoNaoCarregadas();
    BannerUtil *banner() const { return m_banner; }
    // The box whose height animates between 0 and the banner's height.
    QWidget *caixaBanner() const { return m_caixaBanner; }
    QScrollArea *coluna() const { return m_coluna; }
    QList<TileCampanha *> tiles() const { return m_tiles; }
    // The hint shown in the list area while there is no campaign.
    QLabel *dicaListaVazia() const { return m_dicaVazia; }
    QTimer *timerVerificacao() const { return m_timerVerificacao; }

    static constexpr int kIntervaloVerificacaoMs = 300 * 1000;
    static constexpr int kAnimacaoBannerMs = 155;

protected:
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void redesenhar();
    void aplicarFlag(bool animar);
    int alturaBannerCheio() const;
    // Keeps the cards where they are on screen while the banner's box grows or shrinks.
    void compensarBanner();
    void construirDicaVazia(QWidget *conteudo);
    void atualizarDicaVazia();
    // While the campaign files could not be read (and a save would be refused), nothing can be
    // added: the new campaign could not be saved.
    void atualizarEstadoCarregamento();
    void rolarParaFim();
    void restaurarScroll(int maximo);
    // Builds the cards in or near the visible part of the column; the others follow when idle.
    void construirVisiveis();
    void construirUmaPendente();

    QPushButton *m_adicionar;
    QPushButton *m_salvar;
    QPushButton *m_descartar;
    QPushButton *m_preVisualizar;
    QPointer<PainelPreVisualizacao> m_painel;
    AvisoCarregamento *m_avisoCarregamento;
    AvisoTrechosNaoEntendidos *m_avisoTrechos;
    BannerUtil *m_banner;
    QWidget *m_caixaBanner;
    QPropertyAnimation *m_animacaoBanner;
    QScrollArea *m_coluna;
    QVBoxLayout *m_cards;
    QLabel *m_dicaVazia = nullptr;
    QList<TileCampanha *> m_tiles;
    QTimer *m_timerVerificacao;
    QTimer *m_construcao;
    bool m_restaurandoScroll = false;
};
