/*
 * Shows one campaign as a card and turns the operator's clicks into edits of it. A card can stand
 * as an empty frame of fixed height until construir makes its widgets. From then on atualizar
 * compares the campaign with the copy last drawn and redraws only the parts that differ. Edits to
 * the campaign's fields go through m_controller, whose alterado signal marks the list as unsaved
 * and leads back to atualizar. Two heights, measured once and shared by the cards, let an unbuilt
 * one reserve its space.
 */
#include "screens/campanha/TileCampanha.h"

#include "base/Excecao.h"
#include "controller/ListaCampanhasController.h"
#include "controller/valoresTelaCampanha.h"
#include "logs/loggers.h"
#include "model/campanha/Avisos.h"
#include "model/campanha/NomeInvalidoException.h"
#include "model/campanha/avaliacaoAgenda.h"
#include "model/campanha/date_utils.h"
#include "pacote/arquivosUtils.h"
#include "pacote/pastaDados.h"
#include "screens/campanha/CaixaMidias.h"
#include "screens/campanha/FaixaAviso.h"
#include "screens/campanha/LinhaRegra.h"
#include "screens/campanha/RotuloElidido.h"
#include "screens/campanha/estiloCampanha.h"
#include "screens/campanha/selecaoArquivosCampanha.h"
#include "widgedsUteis/AvisoTooltipUtil.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/RotateButtonUtil.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace {

using namespace EstiloCampanha;

// Used both as the spacing of the card's outer layout and as part of the measured warning height,
// so the two stay in step when it changes.
constexpr int kEspacoAviso = 8;

// The picker lives in a function-local static, created on first use and shared by the cards. It is
// returned by reference so that substituirSeletorArquivos can assign to it.
TileCampanha::SeletorArquivosFn &seletorArquivos()
{
    static TileCampanha::SeletorArquivosFn seletor = [](QWidget *contexto, const QString &titulo,
                                                        const QString &inicio, const QString &filtro) {
        return QFileDialog::getOpenFileNames(contexto ? contexto->window() : nullptr, titulo, inicio, filtro);
    };
    return seletor;
}

// Gives the label the operator reads; the check boxes take their object names from nomeDiaSemana
// instead.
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
    // Reached only by a value outside the enumeration, which gets a null string.
    return {};
}

// Deleted once the running event is over (it may hold the button being clicked). It is not
// taken out of the window meanwhile: that walks the window's whole focus chain, once per widget.
void descartarWidget(QWidget *widget)
{
    // Hiding comes first because deleteLater acts only once control is back in the event loop, and
    // the widget would stay on screen until then.
    widget->hide();
    widget->deleteLater();
}

} // namespace

// Replaces the picker for the cards as a whole, existing ones included, because selecionarArquivos
// fetches it at the moment of use.
void TileCampanha::substituirSeletorArquivos(SeletorArquivosFn seletor)
{
    seletorArquivos() = std::move(seletor);
}

// While the shared heights are still 0 the card builds itself at once, and that build measures
// them. Later cards only reserve their height: with a card of 200 and a warning line of 40 pixels,
// one that has both warnings reserves 200 + 2 * 40 = 280.
TileCampanha::TileCampanha(CampanhaPtr campanha, QWidget *pai)
    : QFrame(pai)
    , m_campanha(std::move(campanha))
{
    setObjectName(QStringLiteral("tileCampanha"));
    m_controller.setBaseCampanha(m_campanha);
    connect(&m_controller, &CampanhaController::alterado, this, [this] {
        // A change signalled while the card is not visible neither marks the list as unsaved nor
        // redraws anything.
        if (!isVisible())
            return;
        listaCampanhasController().setIsAllSaved(false);
        atualizar();
    });
    // A save or a new load ends what was not understood.
    connect(&listaCampanhasController(), &ListaCampanhasController::estadoCarregamentoChanged, this, [this] {
        // A built card only switches its warning line and lets the layout find the height. An
        // unbuilt one has no line to switch, so its reserved height is worked out again.
        if (m_construido)
            desenharAvisoTrechos();
        else
            setFixedHeight(alturaCard() + linhasDeAviso() * alturaAvisoEncerrada());
    });
    // All cards have one height (plus the warning lines when they show); once it is known a card
    // may wait, empty, until it is needed.
    if (alturaCard() > 0 && alturaAvisoEncerrada() > 0)
        setFixedHeight(alturaCard() + linhasDeAviso() * alturaAvisoEncerrada());
    else
        construir();
}

// Height of a card without warning lines, where 0 means not measured yet. The reference lets
// construir store the value.
int &TileCampanha::alturaCard()
{
    static int altura = 0;
    return altura;
}

// Makes the widgets on the first call and does nothing on later ones, so callers need not check.
// When the card is already on screen, the new children are shown explicitly at the end, while the
// two warning lines keep the state that drawing gave them.
void TileCampanha::construir()
{
    if (m_construido)
        return;
    // Set before the rest because atualizar, called further down, returns early while this is
    // false and would leave the new widgets blank.
    m_construido = true;
    // The skeleton is built once, top-down; atualizar fills it and later changes only what differs.
    auto *externo = new QVBoxLayout(this);
    externo->setContentsMargins(12, 10, 12, 10);
    externo->setSpacing(kEspacoAviso);
    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    externo->addLayout(linha);
    auto *coluna = new QWidget(this);
    construirColunaNome(coluna);
    // Stretch 2 here against 5 for the rules: of 700 free pixels the name column gets about 200
    // and the rules about 500, as far as their minimum sizes allow.
    linha->addWidget(coluna, 2);
    linha->addWidget(divisor(QFrame::VLine, this));
    auto *regras = new QWidget(this);
    construirRegras(regras);
    linha->addWidget(regras, 5);
    construirAvisoEncerrada();
    externo->addWidget(m_avisoEncerrada);
    m_avisoTrechos = new FaixaAviso(ColorsUteis::COLOR_ERROR, QStringLiteral("error"), true, this);
    m_avisoTrechos->setObjectName(QStringLiteral("avisoTrechosNaoEntendidos"));
    m_avisoTrechos->hide();
    externo->addWidget(m_avisoTrechos);
    // Must follow the creation of the widgets above: nothing has been drawn yet, so this run draws
    // every part and uses their pointers.
    atualizar();
    // Called separately because these texts come from the list controller and not from the
    // campaign, so the comparison in atualizar cannot notice them.
    desenharAvisoTrechos();
    // Lifts the fixed height the constructor may have set, which had pinned both minimum and
    // maximum; from here the layout decides.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // Only the first card built measures. With a size hint of 280 and two warning lines of 40
    // showing, it stores 280 - 2 * 40 = 200. The lines are tested with isVisibleTo because
    // isVisible would be false while the card itself is not on screen.
    if (alturaCard() == 0) {
        // Applies the final style and font first, since the size hint depends on them.
        ensurePolished();
        // Measured without the warning line, which only some cards show.
        alturaCard() = sizeHint().height() - ((m_avisoEncerrada->isVisibleTo(this) ? 1 : 0) +
                                              (m_avisoTrechos->isVisibleTo(this) ? 1 : 0)) *
                                                 alturaAvisoEncerrada();
    }
    // Children made inside a shown card wait for a queued call to show themselves.
    if (isVisible())
        for (QWidget *filho : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            filho->setVisible((filho != m_avisoEncerrada && filho != m_avisoTrechos) || !filho->isHidden());
}

void TileCampanha::paintEvent(QPaintEvent *)
{
    // Painted rather than styled: a style sheet here would re-polish every widget of the card.
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would draw a thin outline around the card.
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(Qt::white);
    pintor.drawRoundedRect(rect(), 10, 10);
}

// Points the card at another campaign and keeps its widgets. The redraw is relative to what is on
// screen, so an equal campaign redraws nothing; the warning about parts not understood is still
// refreshed, as it is looked up by the campaign object and not by its contents.
void TileCampanha::definirCampanha(CampanhaPtr campanha)
{
    m_campanha = std::move(campanha);
    atualizar();
    if (m_construido)
        desenharAvisoTrechos();
}

// Brings the card in line with m_campanha, which must not be null once the card is built. Cheap to
// call repeatedly: an unchanged campaign ends at the comparison.
void TileCampanha::atualizar()
{
    // Done even for an unbuilt card, so that the controller does not go on editing a campaign the
    // card no longer holds.
    m_controller.setBaseCampanha(m_campanha);
    if (!m_construido)
        return;
    const CampanhaMarketModel &atual = *m_campanha;
    if (m_desenhada && *m_desenhada == atual)
        return;
    // The first drawing has to be forced. A campaign with no date ranges equals the blank model in
    // that field, and its row would otherwise never be filled.
    const bool primeira = !m_desenhada;
    // The old copy has to be taken before the next statement overwrites it.
    const CampanhaMarketModel antes = primeira ? CampanhaMarketModel() : *m_desenhada;
    m_desenhada = atual;
    if (primeira || antes.nomeCampanha != atual.nomeCampanha)
        desenharNome();
    // The footer goes with the media because its refresh button exists only while there is at
    // least one file.
    if (primeira || antes.listMultimidia != atual.listMultimidia) {
        desenharMidias();
        desenharRodape();
    }
    const auto &agenda = atual.agenda;
    if (primeira || antes.agenda.listRangeData != agenda.listRangeData)
        desenharVigencia();
    if (primeira || antes.agenda.listRangeHora != agenda.listRangeHora)
        desenharFaixas();
    if (primeira || antes.agenda.listDiaSemana != agenda.listDiaSemana)
        desenharDias();
    if (primeira || antes.agenda.listParametroGrupo != agenda.listParametroGrupo)
        desenharGrupos();
    // Compares the whole agenda, since a change in any of its rules may decide whether the
    // campaign can still be shown.
    if (primeira || antes.agenda != agenda)
        desenharAvisoEncerrada();
}

// Height one warning line adds to a card, layout spacing included; 0 means not measured yet. It
// also stands for the line about parts not understood, which is the same kind of widget.
int &TileCampanha::alturaAvisoEncerrada()
{
    static int altura = 0;
    return altura;
}

// Judged against the clock at the moment of the call, so the same agenda can give a different
// answer later. No value means there is nothing to warn about.
std::optional<QString> TileCampanha::textoAvisoEncerrada() const
{
    const auto motivo = motivoNuncaMaisExibida(m_campanha->agenda, QDateTime::currentDateTime());
    if (!motivo)
        return std::nullopt;
    return textoNuncaMaisExibida(*motivo);
}

void TileCampanha::construirAvisoEncerrada()
{
    m_avisoEncerrada = new FaixaAviso(ColorsUteis::COLOR_WARNING, QStringLiteral("warning"), true, this);
    m_avisoEncerrada->setObjectName(QStringLiteral("avisoNaoSeraExibida"));
    m_avisoEncerrada->definirTexto(textoNuncaMaisExibida(QStringLiteral("x")));
    if (alturaAvisoEncerrada() == 0) {
        m_avisoEncerrada->ensurePolished();
        // Adds the gap the outer layout puts above the line: a hint of 32 gives 32 + 8 = 40.
        alturaAvisoEncerrada() = m_avisoEncerrada->sizeHint().height() + kEspacoAviso;
    }
    m_avisoEncerrada->hide();
}

// Gives 0, 1 or 2. It asks the data and not the widgets, so it also works for a card that has not
// been built.
int TileCampanha::linhasDeAviso() const
{
    return (textoAvisoEncerrada() ? 1 : 0) + (textosTrechosNaoEntendidos().isEmpty() ? 0 : 1);
}

QStringList TileCampanha::textosTrechosNaoEntendidos() const
{
    return listaCampanhasController().avisosDaCampanha(m_campanha.get());
}

// With no texts the line is hidden and keeps its old wording, but the accessible name is emptied.
void TileCampanha::desenharAvisoTrechos()
{
    const QStringList textos = textosTrechosNaoEntendidos();
    if (!textos.isEmpty())
        m_avisoTrechos->definirTexto(textos.join(QStringLiteral("; ")));
    m_avisoTrechos->setAccessibleName(textos.join(QStringLiteral("; ")));
    m_avisoTrechos->setVisible(!textos.isEmpty());
}

// The text is replaced only when there is a new one; otherwise hiding the line is enough.
void TileCampanha::desenharAvisoEncerrada()
{
    const std::optional<QString> texto = textoAvisoEncerrada();
    if (texto)
        m_avisoEncerrada->definirTexto(*texto);
    m_avisoEncerrada->setVisible(texto.has_value());
}

// Creates m_nome, m_caixa, m_rodape and m_apagar, which the drawing methods use without checking,
// so it has to run before the first atualizar.
void TileCampanha::construirColunaNome(QWidget *coluna)
{
    auto *layout = new QVBoxLayout(coluna);
    layout->setContentsMargins(0, 0, 6, 0);

    auto *linhaNome = new QHBoxLayout;
    layout->addLayout(linhaNome);
    m_nome = new RotuloElidido(QString(), coluna);
    m_nome->setObjectName(QStringLiteral("nomeCampanha"));
    QFont negrito = m_nome->font();
    negrito.setBold(true);
    negrito.setPixelSize(15);
    m_nome->setFont(negrito);
    // The name takes the free width, which keeps the edit button at the right edge.
    linhaNome->addWidget(m_nome, 1);
    auto *editar = botaoIcone(QStringLiteral("edit"), QStringLiteral("Editar nome da campanha"),
                              QStringLiteral("editarNome"), coluna);
    connect(editar, &QToolButton::clicked, this, &TileCampanha::renomear);
    linhaNome->addWidget(editar);

    // The box only reports which file to remove. The controller changes the campaign, and its
    // signal brings the redraw.
    m_caixa = new CaixaMidias(
        [this](const Multimidia &midia) { m_controller.removeFromListMultimidia(midia); }, coluna);
    layout->addWidget(m_caixa);

    m_rodape = new QHBoxLayout;
    layout->addLayout(m_rodape);
    m_apagar = new QToolButton(coluna);
    m_apagar->setObjectName(QStringLiteral("apagarCampanha"));
    // Static, so the icon is made once and not again for each card.
    static const QIcon lixeira = IconeMaterial::icone(QStringLiteral("delete"), Qt::white, 20);
    m_apagar->setIcon(lixeira);
    // A side of 36 with the radius of 18 in the style below makes the button a circle.
    m_apagar->setFixedSize(36, 36);
    m_apagar->setStyleSheet(
        QStringLiteral("QToolButton { background: #E53935; border-radius: 18px; border: none; }"));
    connect(m_apagar, &QToolButton::clicked, this, &TileCampanha::apagarCampanha);
    m_rodape->addWidget(m_apagar);
    // Sits at index 1 of the row, between the delete and add buttons; desenharRodape relies on
    // this order.
    m_rodape->addStretch(1);
    // Right below the box, on the row of the card's own buttons.
    auto *adicionar =
        botaoIcone(QStringLiteral("add_photo_alternate"), QStringLiteral("Selecionar arquivos para campanha"),
                   QStringLiteral("adicionarMidia"), coluna);
    connect(adicionar, &QToolButton::clicked, this, &TileCampanha::selecionarArquivos);
    m_rodape->addWidget(adicionar, 0, Qt::AlignTop);
}

void TileCampanha::desenharNome()
{
    m_nome->definirTexto(m_campanha->nomeCampanha);
    // The tooltip quotes the name too, so it has to change along with the label.
    m_apagar->setToolTip(QStringLiteral("Apagar '") + m_campanha->nomeCampanha + QLatin1Char('\''));
}

void TileCampanha::desenharMidias()
{
    m_caixa->definirMidias(m_campanha->listMultimidia);
}

// Acts only when the campaign goes from no media to some or back. Going from two files to three
// leaves the existing button alone.
void TileCampanha::desenharRodape()
{
    const bool temMidia = !m_campanha->listMultimidia.isEmpty();
    if (temMidia && !m_atualizarStatus) {
        auto *botao = new RotateButtonUtil(
            QStringLiteral("refresh"), [] { listaCampanhasController().reprocessarAvisos(); },
            m_apagar->parentWidget());
        botao->setObjectName(QStringLiteral("atualizarStatus"));
        botao->setToolTip(QStringLiteral("Atualizar status dos arquivos multimídia"));
        // Index 1 puts the button right after the delete button and pushes the stretch along:
        // delete, refresh, stretch, add.
        m_rodape->insertWidget(1, botao);
        m_atualizarStatus = botao;
    } else if (!temMidia && m_atualizarStatus) {
        // Taken out of the row at once, because the button itself is deleted only later.
        m_rodape->removeWidget(m_atualizarStatus);
        descartarWidget(m_atualizarStatus);
        // Cleared so that the next file added makes a new button and the pointer is not used after
        // the deletion.
        m_atualizarStatus = nullptr;
    }
}

// The four builders also store the rows and check boxes that the drawing methods fill, so this too
// must precede the first atualizar.
void TileCampanha::construirRegras(QWidget *regras)
{
    auto *layout = new QVBoxLayout(regras);
    layout->setContentsMargins(6, 0, 0, 0);
    layout->addWidget(getLinhaVigencia(regras));
    layout->addWidget(divisor(QFrame::HLine, regras));
    layout->addWidget(getLinhaPorRange(regras));
    layout->addWidget(divisor(QFrame::HLine, regras));
    layout->addWidget(getLinhaPorDia(regras));
    layout->addWidget(divisor(QFrame::HLine, regras));
    layout->addWidget(getLinhaPorGrupo(regras));
    layout->addStretch(1);
}

QWidget *TileCampanha::getLinhaVigencia(QWidget *pai)
{
    m_vigencia = new LinhaRegra(QStringLiteral("Por Vigência Data"), QStringLiteral("vigencia"), pai);
    QToolButton *botao = m_vigencia->adicionarBotao(
        QStringLiteral("date_range"),
        QStringLiteral("Adicionar nova regra por período (Inicia em um dia e termina em outro)"),
        QStringLiteral("adicionarVigencia"));
    connect(botao, &QToolButton::clicked, this, &TileCampanha::adicionarVigencia);
    m_vigencia->definirTextoVazio(QStringLiteral("Campanha ativa todos os dias."),
                                  QStringLiteral("Campanha não tem data para começar ou terminar"));
    return m_vigencia;
}

// Rebuilds the whole row from the campaign. Each item's callback keeps its own copy of the range
// and removes by value, so it depends neither on a position in the list nor on the loop variable.
void TileCampanha::desenharVigencia()
{
    QList<LinhaRegra::Item> itens;
    for (const RangeData &range : m_campanha->agenda.listRangeData)
        itens.append({dateToString(range.inicio) + QStringLiteral(" - ") + dateToString(range.fim),
                      [this, range] { m_controller.removeFromAgendaListRangeData(range); }});
    m_vigencia->definirItens(itens);
}

QWidget *TileCampanha::getLinhaPorRange(QWidget *pai)
{
    m_faixas = new LinhaRegra(QStringLiteral("Por Faixa Horária"), QStringLiteral("faixa"), pai);
    QToolButton *botao = m_faixas->adicionarBotao(
        QStringLiteral("alarm_add"),
        QStringLiteral("Adicionar regra por faixa horária (Ativo entre as X horas até as X horas)"),
        QStringLiteral("adicionarFaixa"));
    connect(botao, &QToolButton::clicked, this, &TileCampanha::adicionarFaixaHoraria);
    m_faixas->definirTextoVazio(QStringLiteral("Campanha ativa o dia inteiro."),
                                QStringLiteral("A campanha não tem hora para iniciar ou terminar"));
    return m_faixas;
}

// Works like desenharVigencia: the callbacks hold copies of the time ranges.
void TileCampanha::desenharFaixas()
{
    QList<LinhaRegra::Item> itens;
    for (const RangeHora &range : m_campanha->agenda.listRangeHora)
        itens.append({timeOfDayToString(range.inicio) + QStringLiteral(" - ") + timeOfDayToString(range.fim),
                      [this, range] { m_controller.removeFromAgendaListRangeHora(range); }});
    m_faixas->definirItens(itens);
}

QWidget *TileCampanha::getLinhaPorDia(QWidget *pai)
{
    auto *linha = new LinhaRegra(QStringLiteral("Por Dia"), QStringLiteral("dia"), pai);
    // One line that scrolls sideways like the chip lines: in a small window the seven boxes do not
    // fit beside the title, and a cut-off box would look absent.
    auto *rolagem = new QScrollArea(linha);
    rolagem->setObjectName(QStringLiteral("linhaDias"));
    prepararLinhaLateral(rolagem);
    auto *dias = new QWidget(rolagem->viewport());
    auto *h = new QHBoxLayout(dias);
    h->setContentsMargins(0, 0, 0, 0);
    for (DiaSemana dia : todosDiasSemana()) {
        auto *caixa = new QCheckBox(nomeDia(dia), dias);
        caixa->setObjectName(QStringLiteral("dia_") + nomeDiaSemana(dia));
        // clicked: only the operator's changes, not the drawn state.
        connect(caixa, &QCheckBox::clicked, this, [this, dia](bool marcado) { alterarDia(dia, marcado); });
        h->addWidget(caixa);
        m_dias << caixa;
    }
    h->addStretch(1);
    definirConteudoLinha(rolagem, dias);
    linha->adicionarConteudo(rolagem);
    return linha;
}

// An empty list means no restriction, so all the boxes are ticked. With only seg and qua in the
// list, just those two are.
void TileCampanha::desenharDias()
{
    const auto &lista = m_campanha->agenda.listDiaSemana;
    const QList<DiaSemana> todos = todosDiasSemana();
    for (qsizetype i = 0; i < todos.size(); ++i)
        m_dias[i]->setChecked(lista.isEmpty() || lista.contains(todos[i]));
}

QWidget *TileCampanha::getLinhaPorGrupo(QWidget *pai)
{
    m_grupos = new LinhaRegra(QStringLiteral("Por Grupos"), QStringLiteral("grupo"), pai);
    QToolButton *botao = m_grupos->adicionarBotao(
        QStringLiteral("group_add"), QStringLiteral("Adicionar grupos permitidos para a campanha"),
        QStringLiteral("adicionarGrupo"));
    connect(botao, &QToolButton::clicked, this, &TileCampanha::adicionarGrupo);
    m_grupos->definirTextoVazio(QStringLiteral("Campanha ativa para todos os grupos."),
                                QStringLiteral("A campanha não será limitado por parâmetro de grupo"));
    return m_grupos;
}

void TileCampanha::desenharGrupos()
{
    QList<LinhaRegra::Item> itens;
    for (const QString &grupo : m_campanha->agenda.listParametroGrupo)
        itens.append({grupo, [this, grupo] { m_controller.removeFromAgendaListParametroGrupo(grupo); }});
    m_grupos->definirItens(itens);
}

void TileCampanha::apagarCampanha()
{
    // The callback holds its own copy of the pointer and never touches the card, so it does not
    // matter whether the card outlives the removal.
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

// Returns the message to show, or no value when the name is accepted. The campaign's own name
// passes, so confirming the dialog without a change is not reported as a duplicate.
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

// The name is checked twice: validarNome gives the dialog its message, and the controller may
// still refuse with NomeInvalidoException. That is caught here and shown, because an exception
// must not escape into Qt's event loop.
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
    // Ignores case, so "vip" is refused when "VIP" is already listed.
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

// The stored list has two ways to say every day: empty, or all seven named. Unticking ter on an
// empty list first writes out the seven days and then removes ter, leaving six.
void TileCampanha::alterarDia(DiaSemana dia, bool marcado)
{
    if (m_campanha->agenda.listDiaSemana.isEmpty())
        m_controller.addAllToAgendaListDiaSemana();
    // Read after the list has been filled; read earlier, an unticked day would seem absent already
    // and the click would have no effect.
    const bool presente = m_campanha->agenda.listDiaSemana.contains(dia);
    if (marcado && !presente)
        m_controller.addToAgendaListDiaSemana(dia);
    else if (!marcado && presente)
        m_controller.removeFromAgendaListDiaSemana(dia);
}

void TileCampanha::adicionarFaixaHoraria()
{
    // The dialogs keep the event loop running, and the card may be deleted meanwhile. The pointer
    // then becomes null, which is checked after each dialog before any member is used.
    QPointer<TileCampanha> self(this);
    const std::optional<QTime> inicio =
        showTimePickerDialog(this, QTime::currentTime(), QStringLiteral("Inicio da faixa horária"),
                             QStringLiteral("No inicio do dia"), QStringLiteral("Escolher hora inicial"));
    if (!self)
        return;
    const std::optional<QTime> fim =
        showTimePickerDialog(this, QTime::currentTime(), QStringLiteral("Fim da faixa horária"),
                             QStringLiteral("Até o final do dia"), QStringLiteral("Escolher hora final"));
    // One missing end is allowed and leaves the range open on that side: no start and an end of
    // 12:00 is still added. With both missing there is no rule to add.
    if (!self || (!inicio && !fim))
        return;
    m_controller.addToAgendaListRangeHora(RangeHora{inicio, fim});
}

void TileCampanha::adicionarVigencia()
{
    const QDate hoje = QDate::currentDate();
    QPointer<TileCampanha> self(this);
    const std::optional<IntervaloDatas> intervalo = showDateRangePickerDialog(this, hoje, hoje);
    // Both dates must be valid and different. The dialog opens with today at both ends, so
    // accepting it untouched adds nothing.
    if (!self || !intervalo || !intervalo->first.isValid() || !intervalo->second.isValid() ||
        intervalo->first == intervalo->second)
        return;
    m_controller.addToAgendaListRangeData(RangeData{resetDate(intervalo->first.startOfDay(), true),
                                                    resetDate(intervalo->second.startOfDay(), false)});
}

// Starts the choice in the advertising folder and stops quietly when that folder is not set or
// nothing is picked. The copying is left to processarSelecaoArquivos, which gets the two steps
// that belong to the card as callbacks.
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
    // The last callback adds the list it is handed, not the one picked above; its parameter hides
    // the outer variable of the same name.
    DestinoSelecaoArquivos destino{
        this,
        [this](const QStringList &copiar, const QString &p) { return gerenciarDirectoryDialog(copiar, p); },
        [this](const QStringList &escolhidos) { adicionarArquivosNaCampanha(escolhidos); }};
    processarSelecaoArquivos(std::move(destino), escolhidos, *pasta); // detached
}

// Asks one question for all the files, naming them without their folders: two paths ending in
// a.jpg and b.png read as 'a.jpg', 'b.png'. The action is empty because the caller needs only the
// returned answer.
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

// Adds files by name alone and skips those already there. As each accepted name joins the list
// being checked, repeats within the selection drop out too: with a.jpg in the campaign, picking
// a.jpg, b.mp4 and another b.mp4 adds b.mp4 once.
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
    // With nothing new the controller is not called.
    if (novas.isEmpty())
        return;
    try {
        // Passed in a single call, not file by file; a refused name ends in the toast below.
        m_controller.addAllToListMultimidia(novas);
    } catch (const NomeInvalidoException &falha) {
        displayErrorToast(falha.texto());
    }
}
