#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Progress of one long run: stages of the run plus files of its one counted stage. Lives on
// the event loop; workers report through queued calls, never touch it directly. Each signal
// fires only when its value really changes.
class PercentBarController : public QObject
{
    Q_OBJECT

public:
    explicit PercentBarController(QObject *parent = nullptr);

    void initialSettingsBarraDeProgresso(int totalEtapas, const QString &titulo);
    void setShowPercentBar(bool mostrar);
    void progredirEtapa(const QString &descricao);
    void formatDescricaoEtapa(const QString &descricao);
    // Counts one finished file; answers the count before the increment.
    int incrementar();
    double getCurrentPercent() const;

    const QString &getTitulo() const { return m_titulo; }
    int getTotalEtapas() const { return m_totalEtapas; }
    int getTotalArquivos() const { return m_totalArquivos; }
    void setTotalArquivos(int total) { m_totalArquivos = total; }
    std::optional<int> getTempoEstimado() const { return m_tempoEstimado; }
    void setTempoEstimado(std::optional<int> segundos);
    std::optional<QString> getDescricaoEtapa() const { return m_descricaoEtapa; }
    bool getShowPercentBar() const { return m_showPercentBar; }
    int getContadorEtapas() const { return m_contadorEtapas; }
    int getContadorArquivos() const { return m_contadorArquivos; }

signals:
    void contadorEtapasChanged();
    void descricaoEtapaChanged();
    void contadorArquivosChanged();
    void showPercentBarChanged();
    void tempoEstimadoChanged();

private:
    void setContadorEtapas(int valor);
    void setContadorArquivos(int valor);
    void setDescricaoEtapa(std::optional<QString> valor);

    QString m_titulo;
    int m_contadorEtapas = 0;
    int m_totalEtapas = 0;
    std::optional<QString> m_descricaoEtapa;
    int m_contadorArquivos = 0;
    int m_totalArquivos = 0;
    bool m_showPercentBar = false;
    std::optional<int> m_tempoEstimado;
};

// The two process-wide controllers (made at start-up on the main thread, see
// Inicializacao::criarObjetosDoLaco).
PercentBarController &progressAtualizacaoController();
PercentBarController &progressImportOrExportController();
