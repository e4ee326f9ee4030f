/*
 * Runs the satisfaction report screen: it takes a period, counts the votes on a worker and spreads
 * the result over the carousel's tables, chart and pages. Requests for a count end in
 * iniciarCalculo, which runs one at a time; calculoTerminou takes the result back on the screen's
 * thread, stores it and calls redesenhar. A request that makes the running count useless raises
 * the shared flag m_cancelar and sets m_pendente, and the next count starts when the stopped one
 * ends. Until a new result arrives, the stored reports serve both drawing and export.
 */
#include "screens/satisfacao/TelaSatisfacao.h"

#include "central/ConfiguracaoCentral.h"
#include "central/relatorioCentral.h"
#include "logs/loggers.h"
#include "satisfacao/AjustesSatisfacao.h"
#include "satisfacao/PeriodoRelatorio.h"
#include "satisfacao/exportarRelatorios.h"
#include "satisfacao/nomesProdutos.h"
#include "screens/satisfacao/CarrosselPaginas.h"
#include "screens/satisfacao/DialogoAjustesSatisfacao.h"
#include "screens/satisfacao/GraficoSatisfacao.h"
#include "screens/satisfacao/PaginaIndiceDiario.h"
#include "screens/satisfacao/PaginaRankingProdutos.h"
#include "screens/satisfacao/PaginaTerminais.h"
#include "screens/satisfacao/TabelaRelatorio.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/DecoracaoContainerS.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/IndicadorUtil.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/seletores_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const QColor kCorIcone(0x37, 0x47, 0x4F);

// Holder of the replaceable clock, shared by all instances of the screen. While it is empty,
// agora() uses the system clock.
std::function<QDateTime()> &relogio()
{
    static std::function<QDateTime()> fonte;
    return fonte;
}

TelaSatisfacao::CalculoRelatorios &calculoDefinido()
{
    static TelaSatisfacao::CalculoRelatorios calculo;
    return calculo;
}

QPushButton *botaoElevado(const QString &icone, const QString &rotulo, const QString &dica, QWidget *pai)
{
    auto *botao = new QPushButton(IconeMaterial::icone(icone, kCorIcone), rotulo, pai);
    botao->setProperty("elevado", true);
    botao->setCursor(Qt::PointingHandCursor);
    botao->setToolTip(dica);
    return botao;
}

// Serves the day and the hour report alike, whatever their key type. Rows come out in the order of
// getKeys().
template <typename R> QList<TabelaRelatorio::Linha> linhasDe(const R &relatorio)
{
    QList<TabelaRelatorio::Linha> linhas;
    for (const auto chave : relatorio.getKeys())
        linhas << TabelaRelatorio::Linha{relatorio.getChartString(chave), relatorio.getContadores(chave)};
    return linhas;
}

// Drops the level of each pair and keeps the counts in the order of getTotais(), which has to
// match the level columns of the tables.
QList<int> totaisDe(const RelatorioDia &dia)
{
    QList<int> totais;
    for (const auto &par : dia.getTotais())
        totais << par.second;
    return totais;
}

} // namespace

void TelaSatisfacao::definirRelogio(std::function<QDateTime()> fonte)
{
    relogio() = std::move(fonte);
}

QDateTime TelaSatisfacao::agora()
{
    return relogio() ? relogio()() : QDateTime::currentDateTime();
}

// Taken up when the next count starts; one already running keeps the copy it was started with. The
// function runs on the report pool, outside the screen's thread, and may return an empty result.
void TelaSatisfacao::definirCalculo(CalculoRelatorios calculo)
{
    calculoDefinido() = std::move(calculo);
}

// Builds the widgets first and asks for data last, because configFilter redraws at once and
// redesenhar uses the label, tables, chart, legend and pages without checking them.
TelaSatisfacao::TelaSatisfacao(QWidget *pai)
    : QWidget(pai)
    , m_atualizarDados(new QTimer(this))
    , m_atrasoMarca(new QTimer(this))
{
    setObjectName(QStringLiteral("telaSatisfacao"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    // A small window scrolls instead of squeezing the carousel.
    auto *rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *container = new ContainerPadrao();
    rolagem->setWidget(container);
    raiz->addWidget(rolagem);
    m_rolagem = rolagem;
    m_conteudo = container;

    QVBoxLayout *coluna = container->conteudo();
    coluna->addWidget(montarCabecalho());
    coluna->addSpacing(8);
    coluna->addWidget(montarFiltro());
    coluna->addSpacing(8);

    m_carrossel = new CarrosselPaginas(container);
    m_carrossel->setObjectName(QStringLiteral("carrosselSatisfacao"));
    m_tabelaDia =
        new TabelaRelatorio(QStringLiteral("Relatório Semanal"), ExportacaoRelatorio::primeiraColunaDia);
    m_tabelaHora =
        new TabelaRelatorio(QStringLiteral("Relatório Hora a Hora"), ExportacaoRelatorio::primeiraColunaHora);
    m_carrossel->adicionarPagina(m_tabelaDia);
    m_carrossel->adicionarPagina(m_tabelaHora);
    m_carrossel->adicionarPagina(montarResumo());
    // Products, terminals and days, from the same count on the worker.
    m_paginaProdutos = new PaginaRankingProdutos;
    m_paginaTerminais = new PaginaTerminais;
    m_paginaDias = new PaginaIndiceDiario;
    m_carrossel->adicionarPagina(m_paginaProdutos);
    m_carrossel->adicionarPagina(m_paginaTerminais);
    m_carrossel->adicionarPagina(m_paginaDias);
    coluna->addWidget(m_carrossel);
    coluna->addStretch(1);

    connect(m_grafico, &GraficoSatisfacao::secaoTocadaMudou, this, &TelaSatisfacao::redesenharLegenda);
    // Puts off the loading mark, so that a count shorter than the delay does not make it flash;
    // calculoTerminou stops the timer.
    m_atrasoMarca->setSingleShot(true);
    m_atrasoMarca->setInterval(kAtrasoMarcaMs);
    connect(m_atrasoMarca, &QTimer::timeout, this, [this] { m_marcaCarregando->setVisible(m_calculando); });

    // The first period starts three days back: opened on the 10th, it goes from the 7th to the
    // 10th. This call also starts the first count.
    configFilter(agora().addDays(-3), agora());
    mostrarAvisoAbertura();
    atualizarDadosPeriodicamente();
    ajustarTamanhos();
    // The room left for the carousel is known only once the scroll area has its final size.
    m_rolagem->viewport()->installEventFilter(this);
}

QWidget *TelaSatisfacao::montarCabecalho()
{
    auto *cabecalho = new QWidget;
    auto *linha = new QHBoxLayout(cabecalho);
    linha->setContentsMargins(0, 0, 0, 0);
    auto *textos = new QVBoxLayout();
    textos->setSpacing(2);
    auto *titulo = new QLabel(QStringLiteral("Relatório de Satisfação"), cabecalho);
    titulo->setObjectName(QStringLiteral("tituloTela"));
    QFont ft = titulo->font();
    ft.setPixelSize(20);
    ft.setBold(true);
    titulo->setFont(ft);
    titulo->setStyleSheet(QStringLiteral("color: %1;").arg(Tema::primaria().name()));
    auto *subtitulo = new QLabel(
        QStringLiteral("Visualize e gere relatórios das Pesquisas de Satisfação emitidas em seu KVN."),
        cabecalho);
    subtitulo->setObjectName(QStringLiteral("subtituloTela"));
    subtitulo->setWordWrap(true);
    textos->addWidget(titulo);
    textos->addWidget(subtitulo);
    linha->addLayout(textos, 1);

    m_exportar = botaoElevado(QStringLiteral("share"), QStringLiteral("Exportar"),
                              QStringLiteral("Exportar dados para formato Excel"), cabecalho);
    m_exportar->setObjectName(QStringLiteral("botaoExportar"));
    connect(m_exportar, &QPushButton::clicked, this, &TelaSatisfacao::exportarRelatorios);
    m_ajustes =
        botaoElevado(QStringLiteral("tune"), QStringLiteral("Ajustes"),
                     QStringLiteral("Mínimo de votos da classificação e alerta de satisfação"), cabecalho);
    m_ajustes->setObjectName(QStringLiteral("botaoAjustes"));
    connect(m_ajustes, &QPushButton::clicked, this, &TelaSatisfacao::abrirAjustes);
    linha->addWidget(m_ajustes, 0, Qt::AlignVCenter);
    linha->addWidget(m_exportar, 0, Qt::AlignVCenter);
    return cabecalho;
}

// The period text and the origin notice both stretch. Hidden widgets take no room in a layout, so
// without the chain's view the period gets all the free width.
QWidget *TelaSatisfacao::montarFiltro()
{
    auto *filtro = new QWidget;
    auto *linha = new QHBoxLayout(filtro);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(16);
    m_filtrar = botaoElevado(QStringLiteral("date_range"), QStringLiteral("Filtrar Período"),
                             QStringLiteral("Selecione o período que deseja filtrar os dados"), filtro);
    m_filtrar->setObjectName(QStringLiteral("botaoFiltrar"));
    connect(m_filtrar, &QPushButton::clicked, this, &TelaSatisfacao::selecionarFaixaHoraria);
    linha->addWidget(m_filtrar);
    // The chain's view of the grouped pages, from the central database.
    m_origem = new QComboBox(filtro);
    m_origem->setObjectName(QStringLiteral("seletorOrigem"));
    m_origem->addItem(QStringLiteral("Esta loja"));
    m_origem->addItem(QStringLiteral("Rede"));
    m_origem->setAccessibleName(QStringLiteral("Origem dos relatórios"));
    m_origem->setToolTip(
        QStringLiteral("Produtos, terminais e dias desta loja ou de todas as lojas da rede (central)"));
    m_origem->setFocusPolicy(Qt::StrongFocus);
    // Stays hidden until iniciarCalculo finds a central configured.
    m_origem->hide();
    // Connected after the two items are added: adding the first one already moves the current
    // index from -1 to 0 and would call recontar during construction.
    connect(m_origem, &QComboBox::currentIndexChanged, this, &TelaSatisfacao::recontar);
    linha->addWidget(m_origem);
    m_avisoOrigem = new QLabel(filtro);
    m_avisoOrigem->setObjectName(QStringLiteral("avisoOrigem"));
    m_avisoOrigem->setWordWrap(true);
    m_avisoOrigem->setStyleSheet(QStringLiteral("color: #546E7A;"));
    m_avisoOrigem->hide();
    linha->addWidget(m_avisoOrigem, 1);
    m_periodo = new QLabel(filtro);
    m_periodo->setObjectName(QStringLiteral("textoPeriodo"));
    QFont fp = m_periodo->font();
    fp.setItalic(true);
    fp.setWeight(QFont::Light);
    m_periodo->setFont(fp);
    m_periodo->setStyleSheet(QStringLiteral("color: #546E7A;"));
    linha->addWidget(m_periodo, 1);

    m_marcaCarregando = new QWidget(filtro);
    m_marcaCarregando->setObjectName(QStringLiteral("marcaCarregando"));
    auto *marca = new QHBoxLayout(m_marcaCarregando);
    marca->setContentsMargins(0, 0, 0, 0);
    marca->setSpacing(8);
    auto *barra = new QProgressBar(m_marcaCarregando);
    barra->setRange(0, 0); // no end known: the bar runs back and forth
    barra->setTextVisible(false);
    barra->setFixedSize(64, 6);
    marca->addWidget(barra, 0, Qt::AlignVCenter);
    auto *texto = new QLabel(QStringLiteral("Atualizando dados..."), m_marcaCarregando);
    texto->setFont(fp);
    texto->setStyleSheet(QStringLiteral("color: #546E7A;"));
    marca->addWidget(texto);
    m_marcaCarregando->hide();
    linha->addWidget(m_marcaCarregando);
    return filtro;
}

QWidget *TelaSatisfacao::montarResumo()
{
    auto *pagina = new DecoracaoContainerS;
    pagina->setAccessibleName(ExportacaoRelatorio::titulo);
    QVBoxLayout *coluna = pagina->conteudo();
    m_total = new QLabel(pagina);
    m_total->setObjectName(QStringLiteral("totalAvaliacoes"));
    QFont ft = m_total->font();
    ft.setPixelSize(18);
    ft.setBold(true);
    m_total->setFont(ft);
    coluna->addWidget(m_total, 0, Qt::AlignLeft | Qt::AlignTop);

    auto *linha = new QHBoxLayout();
    m_grafico = new GraficoSatisfacao(pagina);
    m_grafico->setMinimumSize(160, 160);
    m_grafico->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    linha->addWidget(m_grafico, 1);
    m_legenda = new QWidget(pagina);
    m_legenda->setObjectName(QStringLiteral("legendaSatisfacao"));
    auto *itens = new QVBoxLayout(m_legenda);
    itens->setContentsMargins(0, 0, 0, 0);
    itens->setSpacing(2);
    linha->addSpacing(16);
    linha->addWidget(m_legenda, 0, Qt::AlignVCenter);
    linha->addStretch(0);
    coluna->addLayout(linha, 1);
    return pagina;
}

void TelaSatisfacao::mostrarAvisoAbertura()
{
    // A notice still on screen (the pending-campaigns warning shown when the previous screen was
    // left) keeps its time; this one follows it while the screen is still shown.
    if (AvisoToast *atual = CamadaAvisos::instancia().avisoAtual()) {
        // The signal comes while the notice is still being destroyed, so the new attempt waits for
        // the next turn of the event loop. The connection and the timer have the screen as context
        // and end with it.
        connect(atual, &QObject::destroyed, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (isVisible())
                    mostrarAvisoAbertura();
            });
        });
        return;
    }
    displayInfoToast(QStringLiteral("Atualização de Dados Automática"),
                     QStringLiteral("Os dados dos relatórios são atualizados automaticamente a cada ") +
                         QString::number(kMinutosAtualizacao) + QStringLiteral(" minutos."),
                     ToastDuration::TOAST_SUPER_SHORT);
}

void TelaSatisfacao::configFilter(const QDateTime &inicio, const QDateTime &fim)
{
    setHorarios(inicio, fim);
    updateListaSatisfacao();
}

// The moments pass through PeriodoRelatorio, and its limits are what the count and the label use.
// The redraw shows the text of the new period at once, while the reports remain those of the last
// successful count.
void TelaSatisfacao::setHorarios(const QDateTime &inicio, const QDateTime &fim)
{
    const PeriodoRelatorio periodo = PeriodoRelatorio::deMomentos(inicio, fim);
    m_inicio = periodo.inicio();
    m_fim = periodo.fim();
    redesenhar();
}

// m_cancelar is empty until the first count starts. The screen does not wait for the worker, whose
// task shares ownership of the flag and holds its own copies of the function and the period.
TelaSatisfacao::~TelaSatisfacao()
{
    // A count still running stops at its next look at the flag; its result is dropped with the watcher.
    if (m_cancelar)
        m_cancelar->store(true);
}

void TelaSatisfacao::updateListaSatisfacao()
{
    if (!m_inicio || !m_fim)
        return;
    // The test of m_pendente matters when period A is being counted, B is asked for and then A
    // again: the count of A has already been told to stop, so A must be counted anew.
    if (m_calculando) {
        // One count at a time: a refresh of the period being counted adds nothing; another period
        // makes that count useless, so it stops and the new one follows it.
        if (!m_pendente && m_periodoCalculado == std::make_pair(*m_inicio, *m_fim))
            return;
        // Records just the wish for another count: iniciarCalculo reads m_inicio and m_fim when it
        // starts, so of several requests made meanwhile the last period is the one counted.
        m_cancelar->store(true);
        m_pendente = true;
        return;
    }
    iniciarCalculo();
}

// Needs both ends of the period set and no count running, which the callers see to. It chooses the
// calculation on the screen's thread, then sends it to the report pool.
void TelaSatisfacao::iniciarCalculo()
{
    m_calculando = true;
    m_pendente = false;
    m_periodoCalculado = {*m_inicio, *m_fim};
    // A new flag for each count: with the old one, either this count would stop at once or, after
    // a reset, a cancelled one could go on.
    m_cancelar = std::make_shared<std::atomic_bool>(false);
    if (!m_marcaCarregando->isVisible())
        m_atrasoMarca->start();

    // A calculation set by definirCalculo bypasses the settings, the central and the origin
    // selector.
    CalculoRelatorios calculo = calculoDefinido();
    if (!calculo) {
        // The settings and the product file are read here, on the loop; the worker gets copies.
        OpcoesAgrupados opcoes;
        // After a failure the count goes on with the default options; a minimum read before the
        // failure is kept.
        try {
            opcoes.minimoVotos = AjustesSatisfacao::minimoVotos();
            opcoes.arquivoProdutos = arquivoProdutosDaPastaDados();
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Falha ao ler os ajustes da satisfação - ") + textoDaFalha(falha));
        }
        // The chain's view only while a central is configured (it may have been set or removed
        // on the configuration screen since the last count).
        QString central;
        // A failure leaves central empty, and the count then covers this shop alone.
        try {
            const ConfiguracaoCentral configuracao = ConfiguracaoCentral::ler();
            if (configuracao.configurada())
                central = configuracao.conexao;
        } catch (const std::exception &falha) {
            logger().e(QStringLiteral("Falha ao ler a configuração da central - ") + textoDaFalha(falha));
        }
        m_origem->setVisible(!central.isEmpty());
        // Index 1 is "Rede", by the order in which montarFiltro adds the items. The selector keeps
        // its index while hidden, so the test for a central is needed as well.
        const bool rede = !central.isEmpty() && m_origem->currentIndex() == 1;
        m_avisoOrigem->setVisible(rede);
        if (rede) {
            calculo = [caminho = ConexaoLeitura::caminhoBanco(), opcoes, central](
                          const QDateTime &inicio, const QDateTime &fim, const std::atomic_bool *cancelar) {
                return calcularRelatoriosRede(inicio, fim, opcoes, central, cancelar, caminho);
            };
        } else {
            calculo = [caminho = ConexaoLeitura::caminhoBanco(), opcoes](
                          const QDateTime &inicio, const QDateTime &fim, const std::atomic_bool *cancelar) {
                return calcularRelatoriosCompletos(inicio, fim, opcoes, cancelar, caminho);
            };
        }
    }
    // The watcher dies with the screen, and with it the call back into it.
    auto *vigia = new QFutureWatcher<std::optional<RelatoriosSatisfacao>>(this);
    // Connected before setFuture, so a count that ends at once is still noticed. The watcher is
    // the sender of the signal being handled, hence deleteLater instead of a direct delete.
    connect(vigia, &QFutureWatcherBase::finished, this, [this, vigia] {
        vigia->deleteLater();
        calculoTerminou(vigia->future());
    });
    // The task captures the shared pointer to the flag, so the raw pointer passed to the
    // calculation stays valid even after the screen is gone.
    vigia->setFuture(
        QtConcurrent::run(&poolRelatorios(), [calculo = std::move(calculo), periodo = m_periodoCalculado,
                                              cancelar = m_cancelar] {
            return calculo(periodo.first, periodo.second, cancelar.get());
        }));
}

void TelaSatisfacao::calculoTerminou(QFuture<std::optional<RelatoriosSatisfacao>> futuro)
{
    // Must come before the returns below; left set, it would make later requests wait for a count
    // that no longer runs.
    m_calculando = false;
    std::optional<RelatoriosSatisfacao> resultado;
    try {
        resultado = futuro.result();
    } catch (const std::exception &falha) {
        // The periodic refresh stays silent on screen; the failure goes to the log only.
        logger().e(QStringLiteral("Falha ao atualizar dados de satisfação - ") + textoDaFalha(falha));
    }
    // Checked before the result, so a stopped or failed count also gives way to the waiting one.
    // The loading mark is not hidden between the two.
    if (m_pendente) {
        // A newer period was asked for meanwhile: this result is not the one to show.
        iniciarCalculo();
        return;
    }
    m_atrasoMarca->stop();
    m_marcaCarregando->hide();
    // A failed count, or one without a result, keeps the former reports on screen; the periodic
    // timer asks again later.
    if (!resultado)
        return;
    m_relatorioDia = std::move(resultado->dia);
    m_relatorioHora = std::move(resultado->hora);
    m_agrupados = std::move(resultado->agrupados);
    m_avisoOrigem->setText(resultado->avisoAgrupados.isEmpty()
                               ? QStringLiteral("Produtos, terminais e dias de todas as lojas da rede.")
                               : QStringLiteral("Rede indisponível: ") + resultado->avisoAgrupados);
    ++m_atualizacoes;
    redesenhar();
    logger().i(QStringLiteral("Dados de Satisfação atualizados"));
}

// Qt::UniqueConnection keeps a second call from doubling the requests. The interval is in
// milliseconds: 5 minutes would be 300,000.
void TelaSatisfacao::atualizarDadosPeriodicamente()
{
    m_atualizarDados->setInterval(kMinutosAtualizacao * 60 * 1000);
    connect(m_atualizarDados, &QTimer::timeout, this, &TelaSatisfacao::updateListaSatisfacao,
            Qt::UniqueConnection);
    m_atualizarDados->start();
}

// Opens the picker with the current period and with today from agora(), so a replaced clock
// applies here too. Without a choice the period stays and no count starts.
void TelaSatisfacao::selecionarFaixaHoraria()
{
    const std::optional<QDate> de = m_inicio ? std::optional<QDate>(m_inicio->date()) : std::nullopt;
    const std::optional<QDate> ate = m_fim ? std::optional<QDate>(m_fim->date()) : std::nullopt;
    const std::optional<IntervaloDatas> intervalo = showDateRangePickerDialog(this, de, ate, agora().date());
    if (!intervalo)
        return;
    configFilter(QDateTime(intervalo->first, QTime(0, 0)), QDateTime(intervalo->second, QTime(0, 0)));
}

QString TelaSatisfacao::getFaixaHorariaString() const
{
    if (!m_inicio || !m_fim)
        return QString();
    const QString formato = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("Exibindo dados de ") + m_inicio->toString(formato) + QStringLiteral(" até ") +
           m_fim->toString(formato) + QLatin1Char('.');
}

// Writes the stored reports, those of the last successful count, even while another one is
// running.
void TelaSatisfacao::exportarRelatorios()
{
    logger().i(QStringLiteral("Iniciando processo de exportação de dados dos relatórios"));
    const std::optional<QString> pasta =
        escolherPasta(this, QStringLiteral("Selecionar Diretório"), QString());
    if (!pasta) {
        logger().i(QStringLiteral("Arquivo não selecionado."));
        return;
    }
    // The leading :: calls the free function; without it the member of the same name would be
    // found. Of the possible exceptions, FalhaExportarRelatorio is the one turned into a notice
    // here.
    try {
        ::exportarRelatorios(*pasta, m_relatorioDia, m_relatorioHora, m_agrupados);
    } catch (const FalhaExportarRelatorio &falha) {
        // Already logged with its own line.
        displayErrorToast(falha.aviso());
        return;
    }
    displaySuccessToast(QStringLiteral("Arquivo de exportação gerado com sucesso."));
}

void TelaSatisfacao::redesenhar()
{
    m_periodo->setText(getFaixaHorariaString());
    const QList<int> totais = totaisDe(m_relatorioDia);
    m_tabelaDia->definirLinhas(linhasDe(m_relatorioDia), totais);
    m_tabelaHora->definirLinhas(linhasDe(m_relatorioHora), totais);
    m_total->setText(ExportacaoRelatorio::titulo + QStringLiteral(": ") +
                     QString::number(m_relatorioDia.getTotal()));
    // The legend reads its sections back from the chart, so the chart is filled first.
    m_grafico->definirSecoes(GraficoSatisfacao::secoesDe(m_relatorioDia.getTotais()));
    redesenharLegenda();
    // The result points into m_agrupados and is good only until that list is replaced; the pages
    // use it within the call. A grouping that is not in the list gives null, and its page then
    // shows its empty state.
    const auto agrupado = [this](Agrupamento a) -> const RelatorioAgrupado * {
        for (const RelatorioAgrupado &r : m_agrupados) {
            if (r.agrupamento == a)
                return &r;
        }
        return nullptr;
    };
    m_paginaProdutos->definirRelatorio(agrupado(Agrupamento::Produto));
    m_paginaTerminais->definirRelatorio(agrupado(Agrupamento::Terminal));
    m_paginaDias->definirRelatorio(agrupado(Agrupamento::Dia));
    ajustarTamanhos();
}

// Does not go through updateListaSatisfacao, which would let a running count of the same period
// finish with the old minimum.
void TelaSatisfacao::abrirAjustes()
{
    DialogoAjustesSatisfacao dialogo(this);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    displaySuccessToast(QStringLiteral("Ajustes da satisfação salvos."));
    // The ranking's minimum may have changed: count again with it.
    if (!m_inicio || !m_fim)
        return;
    if (m_calculando) {
        m_cancelar->store(true);
        m_pendente = true;
        return;
    }
    iniciarCalculo();
}

// Called when the origin changes. A running count is stopped even for the same period, as it was
// started for the other origin.
void TelaSatisfacao::recontar()
{
    if (!m_inicio || !m_fim)
        return;
    if (m_calculando) {
        m_cancelar->store(true);
        m_pendente = true;
        return;
    }
    iniciarCalculo();
}

// Also runs when the touched section of the chart changes, so that the matching entry is marked.
void TelaSatisfacao::redesenharLegenda()
{
    QLayout *itens = m_legenda->layout();
    while (QLayoutItem *item = itens->takeAt(0)) {
        // Deleting the layout item does not delete its widget, which would stay on screen as a
        // child of m_legenda.
        delete item->widget();
        delete item;
    }
    const auto &secoes = m_grafico->secoes();
    for (int i = 0; i < secoes.size(); ++i)
        itens->addWidget(new IndicadorUtil(secoes.at(i).legenda, secoes.at(i).cor,
                                           i == m_grafico->secaoTocada(), m_legenda));
}

void TelaSatisfacao::resizeEvent(QResizeEvent *evento)
{
    QWidget::resizeEvent(evento);
    ajustarTamanhos();
}

bool TelaSatisfacao::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_rolagem->viewport() && evento->type() == QEvent::Resize)
        ajustarTamanhos();
    return QWidget::eventFilter(objeto, evento);
}

// Gives the carousel a fixed height and the chart an upper limit. Both tables must have had
// definirLinhas called before, as their needed height comes from it.
void TelaSatisfacao::ajustarTamanhos()
{
    const QWidget *janela = window();
    // 60 % of the window at least; more when the tables need it and the screen has the room left
    // under the header and the filter. Shorter than they need, the tables scroll above their
    // fixed "Total" row.
    const int minima = static_cast<int>(janela->height() * 0.6);
    const int necessaria = m_carrossel->alturaParaPagina(
        std::max(m_tabelaDia->alturaNecessaria(), m_tabelaHora->alturaNecessaria()));
    // From the laid-out position: a wrapped label's size hint may count lines it does not use.
    const int acima = m_carrossel->mapTo(m_conteudo, QPoint(0, 0)).y();
    // With a viewport of 700, the carousel starting at 120 and a bottom margin of 20, 560 pixels
    // are left.
    const int disponivel =
        m_rolagem->viewport()->height() - acima - m_conteudo->layout()->contentsMargins().bottom();
    // In a window 800 high the minimum is 480: with 560 left, a need of 640 gives 560 and a need
    // of 400 gives 480. If less than the minimum is left, the minimum holds and the outer area
    // scrolls.
    m_carrossel->setFixedHeight(std::max(minima, std::min(necessaria, disponivel)));
    // At most 55 % of the window each way; a short window gives the chart what the page has left.
    m_grafico->setMaximumSize(static_cast<int>(janela->width() * 0.55),
                              static_cast<int>(janela->height() * 0.55));
}
