#pragma once

#include "controller/midiasNaoUtilizadas.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "widgedsUteis/LoadingBarUtil.h"

#include <QHostAddress>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class DecoracaoContainerS;
class Interruptor;
class LogViewTV;
class PercentBarController;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The operator's control panel: data folder, data update run, import/export,
// device server and its access log. Made anew each time it is opened; runs
// started here go on after it is left.
class TelaConfiguracao : public QWidget
{
    Q_OBJECT
public:
    explicit TelaConfiguracao(QWidget *pai = nullptr);

    struct InterfaceRede
    {
        QString nome;
        QList<QHostAddress> enderecos;
    };
    static QString consultarRede();
    static QString consultarRede(const QList<InterfaceRede> &interfaces);

    static bool isUsingPastaDefault(const std::optional<QString> &pasta);
    static QString mensagemExcluir(const QStringList &nomes);

    // State, for the screen's own checks.
    std::optional<QString> pastaDados() const { return m_pastaDados; }
    bool usandoPastaPadrao() const { return m_usandoPastaPadrao; }
    bool mostrandoLog() const { return m_mostrarLog; }
    bool carregada() const { return m_carregada; }
    QString ultimaPastaEscolhida() const { return m_ultimaPastaEscolhida; }

    void atualizarStatusServidor();

    // The actions behind the buttons.
    QCoro::Task<void> aoAtualizar();
    // Offers the unused advertising files for deletion; answers why no clean-up could be
    // offered when the campaign files could not be read cleanly, or where the removed files
    // were put (they are moved aside, never deleted for good).
    struct DesfechoLimpeza
    {
        std::optional<QString> recusa;
        QString removidas; // textoMidiasRemovidas; empty when nothing was removed
    };
    QCoro::Task<DesfechoLimpeza> excluirArquivosNaoUtilizados();
    bool excluirDialog(const QStringList &nomes, const QString &pasta);
    static QCoro::Task<MidiasRemovidas> excluirTask(QStringList nomes, QString pasta);
    void escolherPastaDados(const QString &pasta);
    // Export and import of the whole data folder: pick, (ask,) run, notify.
    QCoro::Task<void> exportarDadosZip();
    QCoro::Task<void> importarDadosZip();
    QCoro::Task<void> importarDialog(QString arquivo);

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    struct Barra
    {
        bool visivel = false;
        LoadingBarUtil::Dados dados;
    };

    void carregar();
    void addProgressBarListeners(PercentBarController &controlador, bool isAtualizacao);
    static Barra copiarBarra(const PercentBarController &controlador);
    void montarConfiguracoes(QVBoxLayout *coluna);
    void montarLog(QVBoxLayout *coluna);
    void redesenhar();
    void redesenharSeletor();
    void redesenharBarras();
    void mostrarLog(bool mostrar);
    void limitarAlturaLog();
    void alternarServidor();
    void mudarLigarAoIniciar(bool valor);
    void informacoesDeRede();
    // Update, export and import read or replace the same data: answers false, with a notice
    // naming the operation under way (here or in another process), when one runs.
    static bool podeIniciar(OperacaoDados operacao);

    QString m_ultimaPastaEscolhida = QStringLiteral("./");
    std::optional<QString> m_pastaDados;
    bool m_ligarServidorAoIniciar = false;
    bool m_usandoPastaPadrao = false;
    bool m_servidorOnline = false;
    QString m_dataUltimaAtualizacao;
    Barra m_barraAtualizacao;
    Barra m_barraImportExport;
    bool m_mostrarLog = false;
    bool m_carregada = false;

    QScrollArea *m_rolagem = nullptr;
    QWidget *m_paginaConfiguracoes = nullptr;
    QWidget *m_paginaLog = nullptr;
    QVBoxLayout *m_lugarSeletor = nullptr;
    QVBoxLayout *m_lugarLog = nullptr;
    QLabel *m_pastaAtual = nullptr;
    QWidget *m_avisoPastaPadrao = nullptr;
    QPushButton *m_atualizar = nullptr;
    LoadingBarUtil *m_loadingAtualizacao = nullptr;
    QPushButton *m_importar = nullptr;
    QPushButton *m_exportar = nullptr;
    LoadingBarUtil *m_loadingImportExport = nullptr;
    QLabel *m_statusServidor = nullptr;
    Interruptor *m_ligarAoIniciar = nullptr;
    QPushButton *m_botaoServidor = nullptr;
    QLabel *m_ultimaAtualizacao = nullptr;
    LogViewTV *m_logView = nullptr;
};
