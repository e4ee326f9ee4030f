#pragma once

#include "satisfacao/RelatorioDia.h"
#include "satisfacao/RelatorioHora.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class CarrosselPaginas;
class GraficoSatisfacao;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class TabelaRelatorio;

// The customer votes of a period: per weekday, per hour and as a pie chart with its total.
// Opens on today and the three days before, re-reads the same period every five minutes and
// exports both tables to "exportRelatorio.xlsx" in a folder the operator picks.
class TelaSatisfacao : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinutosAtualizacao = 5;

    explicit TelaSatisfacao(QWidget *pai = nullptr);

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
    // How many times the votes were read and counted.
    int atualizacoes() const { return m_atualizacoes; }

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    QWidget *montarCabecalho();
    QWidget *montarFiltro();
    QWidget *montarResumo();
    void mostrarAvisoAbertura();
    void redesenhar();
    void redesenharLegenda();
    void ajustarTamanhos();

    std::optional<QDateTime> m_inicio;
    std::optional<QDateTime> m_fim;
    RelatorioDia m_relatorioDia;
    RelatorioHora m_relatorioHora;
    QTimer *m_atualizarDados;
    int m_atualizacoes = 0;

    QPushButton *m_exportar = nullptr;
    QPushButton *m_filtrar = nullptr;
    QLabel *m_periodo = nullptr;
    CarrosselPaginas *m_carrossel = nullptr;
    TabelaRelatorio *m_tabelaDia = nullptr;
    TabelaRelatorio *m_tabelaHora = nullptr;
    QLabel *m_total = nullptr;
    GraficoSatisfacao *m_grafico = nullptr;
    QWidget *m_legenda = nullptr;
};
