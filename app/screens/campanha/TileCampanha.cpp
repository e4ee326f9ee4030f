#include "screens/campanha/TileCampanha.h"

#include "controller/ListaCampanhasController.h"
#include "controller/valoresTelaCampanha.h"
#include "logs/loggers.h"
#include "model/campanha/Avisos.h"
#include "model/campanha/NomeInvalidoException.h"
#include "model/campanha/date_utils.h"
#include "pacote/arquivosUtils.h"
#include "pacote/pastaDados.h"
#include "screens/campanha/LinhaChips.h"
#include "screens/campanha/RotuloElidido.h"
#include "screens/campanha/selecaoArquivosCampanha.h"
#include "utils/Excecao.h"
#include "widgedsUteis/AvisoTooltipUtil.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/RotateButtonUtil.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace {

const QColor kCorIcone(0x60, 0x7D, 0x8B);

TileCampanha::SeletorArquivosFn &seletorArquivos()
{
    static TileCampanha::SeletorArquivosFn seletor = [](QWidget *contexto, const QString &titulo,
                                                        const QString &inicio, const QString &filtro) {
        return QFileDialog::getOpenFileNames(contexto ? contexto->window() : nullptr, titulo, inicio, filtro);
    };
    return seletor;
}

QToolButton *botaoIcone(const QString &icone, const QString &dica, const QString &nome, QWidget *pai)
{
    auto *botao = new QToolButton(pai);
    botao->setObjectName(nome);
    botao->setAutoRaise(true);
    // Rendering a glyph per button is costly with hundreds of rows: one pixmap per icon name.
    static QHash<QString, QIcon> cache;
    auto encontrado = cache.find(icone);
    if (encontrado == cache.end())
        encontrado = cache.insert(icone, IconeMaterial::icone(icone, kCorIcone, 22));
    botao->setIcon(*encontrado);
    botao->setIconSize(QSize(22, 22));
    botao->setToolTip(dica);
    return botao;
}

QFrame *divisor(QFrame::Shape forma)
{
    auto *linha = new QFrame;
    linha->setFrameShape(forma);
    linha->setStyleSheet(QStringLiteral("color: #CFD8DC;"));
    return linha;
}

QLabel *textoVazio(const QString &texto, const QString &dica)
{
    auto *rotulo = new QLabel(texto);
    rotulo->setObjectName(QStringLiteral("regraVazia"));
    rotulo->setToolTip(dica);
    rotulo->setStyleSheet(QStringLiteral("color: #607D8B; font-style: italic;"));
    return rotulo;
}

QString nomeDia(DiaSemana dia)
{
    switch (dia) {
    case DiaSemana::seg:
        return QStringLiteral("Segunda");
    case DiaSemana::ter:
        return QStringLiteral("Terça");
    case DiaSemana::qua:
        return QStringLiteral("Quarta");
    case DiaSemana::qui:
        return QStringLiteral("Quinta");
    case DiaSemana::sex:
        return QStringLiteral("Sexta");
    case DiaSemana::sab:
        return QStringLiteral("Sábado");
    case DiaSemana::dom:
        return QStringLiteral("Domingo");
    }
    return {};
}

} // namespace

void TileCampanha::substituirSeletorArquivos(SeletorArquivosFn seletor)
{
    seletorArquivos() = std::move(seletor);
}

TileCampanha::TileCampanha(CampanhaPtr campanha, QWidget *pai)
    : QFrame(pai)
    , m_campanha(std::move(campanha))
{
    setObjectName(QStringLiteral("tileCampanha"));
    m_raiz = new QVBoxLayout(this);
    m_raiz->setContentsMargins(12, 10, 12, 10);
    connect(&m_controller, &CampanhaController::alterado, this, [this] {
        if (!isVisible())
            return;
        listaCampanhasController().setIsAllSaved(false);
        atualizar();
    });
    atualizar();
}

void TileCampanha::paintEvent(QPaintEvent *)
{
    // Painted rather than styled: a style sheet here would re-polish every widget of the card.
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(Qt::white);
    pintor.drawRoundedRect(rect(), 10, 10);
}

void TileCampanha::atualizar(bool forcar)
{
    m_controller.setBaseCampanha(m_campanha);
    // With dozens of cards, every list notification would otherwise rebuild all of them.
    if (!forcar && m_conteudo && m_desenhada == *m_campanha)
        return;
    m_desenhada = *m_campanha;
    // The old content may hold the widget whose signal led here: detach it now, delete it later.
    if (m_conteudo) {
        m_conteudo->hide();
        m_conteudo->setParent(nullptr);
        m_conteudo->deleteLater();
    }
    m_conteudo = new QWidget(this);
    auto *linha = new QHBoxLayout(m_conteudo);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->addWidget(construirColunaNome(), 2);
    linha->addWidget(divisor(QFrame::VLine));
    linha->addWidget(construirRegras(), 5);
    m_raiz->addWidget(m_conteudo);
}

QWidget *TileCampanha::construirColunaNome()
{
    auto *coluna = new QWidget;
    auto *layout = new QVBoxLayout(coluna);
    layout->setContentsMargins(0, 0, 6, 0);

    auto *linhaNome = new QHBoxLayout;
    auto *nome = new RotuloElidido(m_campanha->nomeCampanha);
    nome->setObjectName(QStringLiteral("nomeCampanha"));
    QFont negrito = nome->font();
    negrito.setBold(true);
    negrito.setPixelSize(15);
    nome->setFont(negrito);
    linhaNome->addWidget(nome, 1);
    auto *editar = botaoIcone(QStringLiteral("edit"), QStringLiteral("Editar nome da campanha"),
                              QStringLiteral("editarNome"), coluna);
    connect(editar, &QToolButton::clicked, this, &TileCampanha::renomear);
    linhaNome->addWidget(editar);
    layout->addLayout(linhaNome);

    // Media box.
    auto *caixa = new QScrollArea;
    caixa->setObjectName(QStringLiteral("caixaMidias"));
    caixa->setWidgetResizable(true);
    caixa->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    caixa->setMinimumHeight(90);
    caixa->setMaximumHeight(150);
    auto *lista = new QWidget;
    auto *linhas = new QVBoxLayout(lista);
    linhas->setContentsMargins(6, 4, 6, 4);
    linhas->setSpacing(0);
    if (m_campanha->listMultimidia.isEmpty()) {
        auto *vazio = new QLabel(QStringLiteral("Sem arquivo carregado"));
        vazio->setObjectName(QStringLiteral("semArquivo"));
        vazio->setAlignment(Qt::AlignCenter);
        vazio->setStyleSheet(QStringLiteral("color: #90A4AE;"));
        linhas->addWidget(vazio);
    }
    for (const Multimidia &midia : m_campanha->listMultimidia) {
        auto *item = new QWidget;
        item->setObjectName(QStringLiteral("linhaMidia"));
        auto *h = new QHBoxLayout(item);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new AvisoTooltipUtil(midia));
        auto *arquivo = new RotuloElidido(midia.nomeArquivo);
        arquivo->setObjectName(QStringLiteral("nomeMidia"));
        arquivo->setToolTip(midia.nomeArquivo);
        h->addWidget(arquivo, 1);
        auto *remover = botaoIcone(QStringLiteral("delete"),
                                   QStringLiteral("Remover '") + midia.nomeArquivo + QLatin1Char('\''),
                                   QStringLiteral("removerMidia"), item);
        connect(remover, &QToolButton::clicked, this,
                [this, midia] { m_controller.removeFromListMultimidia(midia); });
        h->addWidget(remover);
        linhas->addWidget(item);
    }
    linhas->addStretch(1);
    caixa->setWidget(lista);
    layout->addWidget(caixa, 1);

    auto *adicionar =
        botaoIcone(QStringLiteral("add_photo_alternate"), QStringLiteral("Selecionar arquivos para campanha"),
                   QStringLiteral("adicionarMidia"), coluna);
    connect(adicionar, &QToolButton::clicked, this, &TileCampanha::selecionarArquivos);
    layout->addWidget(adicionar, 0, Qt::AlignLeft);

    auto *rodape = new QHBoxLayout;
    auto *apagar = new QToolButton(coluna);
    apagar->setObjectName(QStringLiteral("apagarCampanha"));
    apagar->setIcon(IconeMaterial::icone(QStringLiteral("delete"), Qt::white, 20));
    apagar->setFixedSize(36, 36);
    apagar->setStyleSheet(
        QStringLiteral("QToolButton { background: #E53935; border-radius: 18px; border: none; }"));
    apagar->setToolTip(QStringLiteral("Apagar '") + m_campanha->nomeCampanha + QLatin1Char('\''));
    connect(apagar, &QToolButton::clicked, this, &TileCampanha::apagarCampanha);
    rodape->addWidget(apagar);
    if (!m_campanha->listMultimidia.isEmpty()) {
        auto *atualizarStatus = new RotateButtonUtil(
            QStringLiteral("refresh"), [] { listaCampanhasController().reprocessarAvisos(); }, coluna);
        atualizarStatus->setObjectName(QStringLiteral("atualizarStatus"));
        atualizarStatus->setToolTip(QStringLiteral("Atualizar status dos arquivos multimídia"));
        rodape->addWidget(atualizarStatus);
    }
    rodape->addStretch(1);
    layout->addLayout(rodape);
    return coluna;
}

QWidget *TileCampanha::construirRegras()
{
    auto *regras = new QWidget;
    auto *layout = new QVBoxLayout(regras);
    layout->setContentsMargins(6, 0, 0, 0);
    layout->addWidget(getLinhaVigencia());
    layout->addWidget(divisor(QFrame::HLine));
    layout->addWidget(getLinhaPorRange());
    layout->addWidget(divisor(QFrame::HLine));
    layout->addWidget(getLinhaPorDia());
    layout->addWidget(divisor(QFrame::HLine));
    layout->addWidget(getLinhaPorGrupo());
    layout->addStretch(1);
    return regras;
}

QWidget *TileCampanha::linhaRegra(const QString &titulo, QWidget *botao, QWidget *itens)
{
    auto *linha = new QWidget;
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    auto *rotulo = new QLabel(titulo);
    rotulo->setObjectName(QStringLiteral("tituloRegra"));
    rotulo->setFixedWidth(130);
    QFont f = rotulo->font();
    f.setBold(true);
    rotulo->setFont(f);
    h->addWidget(rotulo);
    if (botao)
        h->addWidget(botao);
    h->addWidget(itens, 1);
    return linha;
}

QWidget *TileCampanha::getLinhaVigencia()
{
    auto *botao =
        botaoIcone(QStringLiteral("date_range"),
                   QStringLiteral("Adicionar nova regra por período (Inicia em um dia e termina em outro)"),
                   QStringLiteral("adicionarVigencia"), nullptr);
    connect(botao, &QToolButton::clicked, this, &TileCampanha::adicionarVigencia);
    QWidget *itens;
    const auto &ranges = m_campanha->agenda.listRangeData;
    if (ranges.isEmpty()) {
        itens = textoVazio(QStringLiteral("Campanha ativa todos os dias."),
                           QStringLiteral("Campanha não tem data para começar ou terminar"));
    } else {
        auto *chips = new LinhaChips;
        for (const RangeData &range : ranges)
            chips->adicionarChip(dateToString(range.inicio) + QStringLiteral(" - ") + dateToString(range.fim),
                                 [this, range] { m_controller.removeFromAgendaListRangeData(range); });
        itens = chips;
    }
    itens->setProperty("regra", QStringLiteral("vigencia"));
    return linhaRegra(QStringLiteral("Por Vigência Data"), botao, itens);
}

QWidget *TileCampanha::getLinhaPorRange()
{
    auto *botao = botaoIcone(
        QStringLiteral("alarm_add"),
        QStringLiteral("Adicionar regra por faixa horária (Ativo entre as X horas até as X horas)"),
        QStringLiteral("adicionarFaixa"), nullptr);
    connect(botao, &QToolButton::clicked, this, &TileCampanha::adicionarFaixaHoraria);
    QWidget *itens;
    const auto &ranges = m_campanha->agenda.listRangeHora;
    if (ranges.isEmpty()) {
        itens = textoVazio(QStringLiteral("Campanha ativa o dia inteiro."),
                           QStringLiteral("A campanha não tem hora para iniciar ou terminar"));
    } else {
        auto *chips = new LinhaChips;
        for (const RangeHora &range : ranges)
            chips->adicionarChip(timeOfDayToString(range.inicio) + QStringLiteral(" - ") +
                                     timeOfDayToString(range.fim),
                                 [this, range] { m_controller.removeFromAgendaListRangeHora(range); });
        itens = chips;
    }
    itens->setProperty("regra", QStringLiteral("faixa"));
    return linhaRegra(QStringLiteral("Por Faixa Horária"), botao, itens);
}

QWidget *TileCampanha::getLinhaPorDia()
{
    auto *dias = new QWidget;
    auto *h = new QHBoxLayout(dias);
    h->setContentsMargins(0, 0, 0, 0);
    const auto &lista = m_campanha->agenda.listDiaSemana;
    for (DiaSemana dia : todosDiasSemana()) {
        auto *caixa = new QCheckBox(nomeDia(dia));
        caixa->setObjectName(QStringLiteral("dia_") + nomeDiaSemana(dia));
        caixa->setChecked(lista.isEmpty() || lista.contains(dia));
        // clicked: only the operator's changes, not the initial state.
        connect(caixa, &QCheckBox::clicked, this, [this, dia](bool marcado) { alterarDia(dia, marcado); });
        h->addWidget(caixa);
    }
    h->addStretch(1);
    return linhaRegra(QStringLiteral("Por Dia"), nullptr, dias);
}

QWidget *TileCampanha::getLinhaPorGrupo()
{
    auto *botao =
        botaoIcone(QStringLiteral("group_add"), QStringLiteral("Adicionar grupos permitidos para a campanha"),
                   QStringLiteral("adicionarGrupo"), nullptr);
    connect(botao, &QToolButton::clicked, this, &TileCampanha::adicionarGrupo);
    QWidget *itens;
    const auto &grupos = m_campanha->agenda.listParametroGrupo;
    if (grupos.isEmpty()) {
        itens = textoVazio(QStringLiteral("Campanha ativa para todos os grupos."),
                           QStringLiteral("A campanha não será limitado por parâmetro de grupo"));
    } else {
        auto *chips = new LinhaChips;
        for (const QString &grupo : grupos)
            chips->adicionarChip(grupo,
                                 [this, grupo] { m_controller.removeFromAgendaListParametroGrupo(grupo); });
        itens = chips;
    }
    itens->setProperty("regra", QStringLiteral("grupo"));
    return linhaRegra(QStringLiteral("Por Grupos"), botao, itens);
}

void TileCampanha::apagarCampanha()
{
    const CampanhaPtr campanha = m_campanha;
    displayActionDialog(
        this, QStringLiteral("Apagar campanha"),
        QStringLiteral("Deseja apagar a campanha '") + campanha->nomeCampanha + QStringLiteral("'?"),
        [campanha] {
            listaCampanhasController().removeFromList(campanha);
            displaySuccessToast(QStringLiteral("Campanha apagada."));
        },
        QStringLiteral("OK"), QStringLiteral("Cancelar"));
}

std::optional<QString> TileCampanha::validarNome(const QString &texto) const
{
    if (texto.isEmpty())
        return QStringLiteral("O nome da campanha precisa ser informado.");
    if (texto != m_campanha->nomeCampanha && verificarSeNomeCampanhaJaExiste(texto))
        return QStringLiteral("Já existe uma campanha com esse nome.");
    return std::nullopt;
}

std::optional<QString> TileCampanha::validarGrupo(const QString &texto) const
{
    if (texto.isEmpty())
        return QStringLiteral("O nome do grupo precisa ser informado.");
    if (verificarSeGrupoExiste(texto))
        return QStringLiteral("Já existe um grupo com esse nome.");
    return std::nullopt;
}

void TileCampanha::renomear()
{
    displayTextInputDialog(
        this, QStringLiteral("Qual o nome da campanha?"), QStringLiteral("Informe o nome da campanha"),
        [this](const QString &texto) {
            try {
                m_controller.setNomeCampanha(texto);
            } catch (const NomeInvalidoException &falha) {
                displayErrorToast(falha.texto());
            }
        },
        [this](const QString &texto) { return validarNome(texto); }, m_campanha->nomeCampanha);
}

bool TileCampanha::verificarSeGrupoExiste(const QString &nome) const
{
    return m_campanha->agenda.listParametroGrupo.contains(nome, Qt::CaseInsensitive);
}

void TileCampanha::adicionarGrupo()
{
    displayTextInputDialog(
        this, QStringLiteral("Qual o nome do grupo?"), QStringLiteral("Informe o nome do grupo"),
        [this](const QString &texto) {
            try {
                m_controller.addToAgendaListParametroGrupo(texto);
            } catch (const NomeInvalidoException &falha) {
                displayErrorToast(falha.texto());
            }
        },
        [this](const QString &texto) { return validarGrupo(texto); });
}

void TileCampanha::alterarDia(DiaSemana dia, bool marcado)
{
    if (m_campanha->agenda.listDiaSemana.isEmpty())
        m_controller.addAllToAgendaListDiaSemana();
    const bool presente = m_campanha->agenda.listDiaSemana.contains(dia);
    if (marcado && !presente)
        m_controller.addToAgendaListDiaSemana(dia);
    else if (!marcado && presente)
        m_controller.removeFromAgendaListDiaSemana(dia);
}

void TileCampanha::adicionarFaixaHoraria()
{
    QPointer<TileCampanha> self(this);
    const std::optional<QTime> inicio =
        showTimePickerDialog(this, QTime::currentTime(), QStringLiteral("Inicio da faixa horária"),
                             QStringLiteral("No inicio do dia"), QStringLiteral("Escolher hora inicial"));
    if (!self)
        return;
    const std::optional<QTime> fim =
        showTimePickerDialog(this, QTime::currentTime(), QStringLiteral("Fim da faixa horária"),
                             QStringLiteral("Até o final do dia"), QStringLiteral("Escolher hora final"));
    if (!self || (!inicio && !fim))
        return;
    m_controller.addToAgendaListRangeHora(RangeHora{inicio, fim});
}

void TileCampanha::adicionarVigencia()
{
    const QDate hoje = QDate::currentDate();
    QPointer<TileCampanha> self(this);
    const std::optional<IntervaloDatas> intervalo = showDateRangePickerDialog(this, hoje, hoje);
    if (!self || !intervalo || !intervalo->first.isValid() || !intervalo->second.isValid() ||
        intervalo->first == intervalo->second)
        return;
    m_controller.addToAgendaListRangeData(RangeData{resetDate(intervalo->first.startOfDay(), true),
                                                    resetDate(intervalo->second.startOfDay(), false)});
}

void TileCampanha::selecionarArquivos()
{
    const std::optional<QString> pasta = getParametroPastaPropaganda();
    if (!pasta)
        return;
    const QStringList escolhidos =
        seletorArquivos()(this, QStringLiteral("Selecionar arquivos da campanha"), *pasta,
                          QStringLiteral("Arquivos de mídia (*.mp4 *.jpg *.png)"));
    if (escolhidos.isEmpty())
        return;
    processarSelecaoArquivos(QPointer<TileCampanha>(this), escolhidos, *pasta); // detached
}

bool TileCampanha::gerenciarDirectoryDialog(const QStringList &caminhos, const QString &pastaPropaganda)
{
    QStringList nomes;
    for (const QString &caminho : caminhos)
        nomes << getFileNameFromPath(caminho);
    return displayActionDialog(
        this, QStringLiteral("Copiar/Sobrescrever arquivo(s)"),
        QStringLiteral("Deseja copiar/sobrescrever o(s) arquivo(s) '") + nomes.join(QStringLiteral("', '")) +
            QStringLiteral("' na pasta '") + getFileNameFromPath(pastaPropaganda) + QStringLiteral("'?"),
        [] {}, QStringLiteral("OK"), QStringLiteral("Cancelar"));
}

void TileCampanha::adicionarArquivosNaCampanha(const QStringList &caminhos)
{
    QStringList nomes = m_controller.getListNameMultimidia();
    QList<Multimidia> novas;
    for (const QString &caminho : caminhos) {
        const QString nome = getFileNameFromPath(caminho);
        if (nomes.contains(nome))
            continue;
        nomes << nome;
        novas << Multimidia(nome);
    }
    if (novas.isEmpty())
        return;
    try {
        m_controller.addAllToListMultimidia(novas);
    } catch (const NomeInvalidoException &falha) {
        displayErrorToast(falha.texto());
    }
}
