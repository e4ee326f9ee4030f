#pragma once

#include "satisfacao/RelatoriosSatisfacao.h"

#include <QDateTime>
#include <QFuture>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CarrosselPaginas;
class GraficoSatisfacao;
class PaginaIndiceDiario;
class PaginaRankingProdutos;
class PaginaTerminais;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class TabelaRelatorio;

// The customer votes of a period: per weekday, per hour and as a pie chart with its total.
// Opens on today and the three days before, re-reads the same period every five minutes and
// exports both tables to "exportRelatorio.xlsx" in a folder the operator picks.
// The votes are counted on a worker, one count at a time; meanwhile the last tables stay on
// screen with a small loading mark.
class TelaSatisfacao : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinutosAtualizacao = 5;
    // The mark appears only for a count that takes longer, so a quick refresh does not blink.
    static constexpr int kAtrasoMarcaMs = 200;

    // Counts the votes of a period on the worker; nullopt when it saw its cancel flag.
    using CalculoRelatorios = std::function<std::optional<RelatoriosSatisfacao>(
        const QDateTime &inicio, const QDateTime &fim, const std::atomic_bool *cancelar)>;

    explicit TelaSatisfacao(QWidget *pai = nullptr);
    ~TelaSatisfacao() override;

    // Replaces the count run on the worker (tests hold it to watch the screen meanwhile); an empty
    // function restores the database count.
    static void definirCalculo(CalculoRelatorios calculo);

    // The clock the screen reads for its default period and the picker's last day; tests fix it.
    static void definirRelogio(std::function<QDateTime()> relogio);
    static QDateTime agora();

    void configFilter(const QDateTime &inicio, const QDateTime &fim);
    void setHorarios(const QDateTime &inicio, const QDateTime &fim);
    void updateListaSatisfacao();
    void atualizarDadosPeriodicamente();
    void selecionarFaixaHoraria();
    QString getFaixaHorariaString() const;
    void exportarRelatorios();

    std::optional<QDateTime> inicio() const { return m_inicio; }
    std::optional<QDateTime> fim() const { return m_fim; }
    const RelatorioDia &relatorioDia() const { return m_relatorioDia; }
    const RelatorioHora &relatorioHora() const { return m_relatorioHora; }
    QTimer *timerAtualizacao() const { return m_atualizarDados; }
    CarrosselPaginas *carrossel() const { return m_carrossel; }
    TabelaRelatorio *tabelaDia() const { return m_tabelaDia; }
    TabelaRelatorio *tabelaHora() const { return m_tabelaHora; }
    GraficoSatisfacao *grafico() const { return m_grafico; }
    QLabel *rotuloTotal() const { return m_total; }
    QLabel *rotuloPeriodo() const { return m_periodo; }
    QPushButton *botaoExportar() const { return m_exportar; }
    QPushButton *botaoFiltrar() const { return m_filtrar; }
    QPushButton *botaoAjustes() const { return m_ajustes; }
    // "Esta loja" or "Rede": where the grouped pages are counted; shown only while a central
    // database is configured. Its note says what the chain view shows, or why it is missing.
    QComboBox *seletorOrigem() const { return m_origem; }
    QLabel *avisoOrigem() const { return m_avisoOrigem; }
    PaginaRankingProdutos *paginaProdutos() const { return m_paginaProdutos; }
    PaginaTerminais *paginaTerminais() const { return m_paginaTerminais; }
    PaginaIndiceDiario *paginaDias() const { return m_paginaDias; }
    const QList<RelatorioAgrupado> &relatoriosAgrupados() const { return m_agrupados; }
    // Opens the settings dialog; a saved change recounts the period.
    void abrirAjustes();
    // How many counts have been shown.
    int atualizacoes() const { return m_atualizacoes; }
    // A count is running on the worker.
    bool calculando() const { return m_calculando; }
    QWidget *marcaCarregando() const { return m_marcaCarregando; }

protected:
    void resizeEvent(QResizeEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QWidget *montarCabecalho();
    QWidget *montarFiltro();
    QWidget *montarResumo();
    void mostrarAvisoAbertura();
    void redesenhar();
    void redesenharLegenda();
    void ajustarTamanhos();
    void iniciarCalculo();
    // Counts the period again now (a changed setting or source), stopping a count under way.
    void recontar();
    void calculoTerminou(QFuture<std::optional<RelatoriosSatisfacao>> futuro);

    std::optional<QDateTime> m_inicio;
    std::optional<QDateTime> m_fim;
    RelatorioDia m_relatorioDia;
    RelatorioHora m_relatorioHora;
    QList<RelatorioAgrupado> m_agrupados;
    QTimer *m_atualizarDados;
    int m_atualizacoes = 0;

    bool m_calculando = false;
    // A newer period waits for the running count to stop.
    bool m_pendente = false;
    std::pair<QDateTime, QDateTime> m_periodoCalculado;
    std::shared_ptr<std::atomic_bool> m_cancelar;
    QTimer *m_atrasoMarca;
    QWidget *m_marcaCarregando = nullptr;

    QScrollArea *m_rolagem = nullptr;
    QWidget *m_conteudo = nullptr;

    QPushButton *m_exportar = nullptr;
    QPushButton *m_filtrar = nullptr;
    QPushButton *m_ajustes = nullptr;
    QComboBox *m_origem = nullptr;
    QLabel *m_avisoOrigem = nullptr;
    PaginaRankingProdutos *m_paginaProdutos = nullptr;
    PaginaTerminais *m_paginaTerminais = nullptr;
    PaginaIndiceDiario *m_paginaDias = nullptr;
    QLabel *m_periodo = nullptr;
    CarrosselPaginas *m_carrossel = nullptr;
    TabelaRelatorio *m_tabelaDia = nullptr;
    TabelaRelatorio *m_tabelaHora = nullptr;
    QLabel *m_total = nullptr;
    GraficoSatisfacao *m_grafico = nullptr;
    QWidget *m_legenda = nullptr;
};
