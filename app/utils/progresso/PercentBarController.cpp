/*
 * Keeps the counters, texts and visibility of a progress display and signals each change to its
 * listeners. A run starts with initialSettingsBarraDeProgresso, then advances by stages and by
 * files, and both feed the same fraction. The private setters compare before they store, which is
 * what keeps repeated values from emitting.
 */
#include "utils/progresso/PercentBarController.h"

#include "base/fioPrincipal.h"

PercentBarController::PercentBarController(QObject *parent)
    : QObject(parent)
{
}

void PercentBarController::initialSettingsBarraDeProgresso(int totalEtapas, const QString &titulo)
{
    // Visibility is left as it was; showing or hiding the bar is a separate call. The totals and
    // the title have no signal, so listeners read them when something else changes.
    AFIRMAR_FIO_PRINCIPAL();
    m_totalArquivos = 0;
    setContadorArquivos(0);
    setContadorEtapas(0);
    setTempoEstimado(std::nullopt);
    setDescricaoEtapa(std::nullopt);
    m_totalEtapas = totalEtapas;
    m_titulo = titulo;
}

void PercentBarController::setShowPercentBar(bool mostrar)
{
    AFIRMAR_FIO_PRINCIPAL();
    if (m_showPercentBar == mostrar)
        return;
    m_showPercentBar = mostrar;
    emit showPercentBarChanged();
}

void PercentBarController::progredirEtapa(const QString &descricao)
{
    AFIRMAR_FIO_PRINCIPAL();
    // The counter must move first because the description quotes it: from 1 of 4 stages, the text
    // becomes "(2/4) " plus the description.
    setContadorEtapas(m_contadorEtapas + 1);
    formatDescricaoEtapa(descricao);
}

void PercentBarController::formatDescricaoEtapa(const QString &descricao)
{
    setDescricaoEtapa(QLatin1Char('(') + QString::number(m_contadorEtapas) + QLatin1Char('/') +
                      QString::number(m_totalEtapas) + QStringLiteral(") ") + descricao);
}

int PercentBarController::incrementar()
{
    AFIRMAR_FIO_PRINCIPAL();
    const int anterior = m_contadorArquivos;
    setContadorArquivos(anterior + 1);
    return anterior;
}

double PercentBarController::getCurrentPercent() const
{
    // A fraction, not a value up to 100, in which a stage weighs as much as a file: 4 files and 1
    // stage done out of 16 and 4 give 0.25. The cast keeps the division from being done in
    // integers.
    return static_cast<double>(m_contadorArquivos + m_contadorEtapas) / (m_totalArquivos + m_totalEtapas);
}

void PercentBarController::setTempoEstimado(std::optional<int> segundos)
{
    // Two absent values compare equal, while absent and 0 differ, so clearing an estimate of 0
    // still emits.
    if (m_tempoEstimado == segundos)
        return;
    m_tempoEstimado = segundos;
    emit tempoEstimadoChanged();
}

void PercentBarController::setContadorEtapas(int valor)
{
    if (m_contadorEtapas == valor)
        return;
    m_contadorEtapas = valor;
    emit contadorEtapasChanged();
}

void PercentBarController::setContadorArquivos(int valor)
{
    if (m_contadorArquivos == valor)
        return;
    m_contadorArquivos = valor;
    emit contadorArquivosChanged();
}

void PercentBarController::setDescricaoEtapa(std::optional<QString> valor)
{
    if (m_descricaoEtapa == valor)
        return;
    m_descricaoEtapa = std::move(valor);
    emit descricaoEtapaChanged();
}

PercentBarController &progressAtualizacaoController()
{
    // The comma runs the thread check before the object is built, and only on the first call. The
    // object is never deleted, so references to it last until the process ends.
    static auto *controlador = (AFIRMAR_FIO_PRINCIPAL(), new PercentBarController);
    return *controlador;
}

PercentBarController &progressImportOrExportController()
{
    static auto *controlador = (AFIRMAR_FIO_PRINCIPAL(), new PercentBarController);
    return *controlador;
}
