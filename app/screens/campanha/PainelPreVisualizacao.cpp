/*
 * Evaluates every campaign in the shared controller's list for one moment and one group, and shows
 * the result as a table with a row per campaign and as bars over seven days. Changes to the date,
 * the group or the controller's list all go through agendarAtualizacao, whose timer runs atualizar
 * on return to the event loop; the constructor calls atualizar directly, so the window has content
 * before it is first shown. atualizar refreshes the group box before reading the chosen group from
 * it. The campaigns are only read here, and their position in the list ties each one to its row
 * and its colour.
 */
#include "screens/campanha/PainelPreVisualizacao.h"

#include "controller/ListaCampanhasController.h"
#include "model/campanha/ColorsUteis.h"
#include "model/campanha/avaliacaoAgenda.h"
#include "screens/campanha/FaixaAviso.h"
#include "screens/campanha/LinhaTempoSemana.h"
#include "widgedsUteis/navegacaoTeclado.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QIcon amostraDeCor(const QColor &cor)
{
    QPixmap pixmap(14, 14);
    // A new QPixmap has undefined pixels; without this fill the margin and the rounded corners
    // would show them.
    pixmap.fill(Qt::transparent);
    QPainter pintor(&pixmap);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(cor);
    pintor.drawRoundedRect(QRectF(1, 1, 12, 12), 3, 3);
    return QIcon(pixmap);
}

QString textoDia(const QDate &dia)
{
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Thursday gives 4 and reads entry 3. The
    // date must be valid: an invalid one gives 0 and the index would be -1.
    return nomeDiaSemana(todosDiasSemana().at(dia.dayOfWeek() - 1)) + u' ' + dia.toString(u"dd/MM/yyyy"_s);
}

} // namespace

QColor PainelPreVisualizacao::corDaCampanha(qsizetype indice)
{
    static const QList<QColor> cores{QColor(0x1E88E5), QColor(0xE53935), QColor(0x8E24AA), QColor(0xFB8C00),
                                     QColor(0x00897B), QColor(0x3949AB), QColor(0xC0CA33), QColor(0xD81B60),
                                     QColor(0x6D4C41), QColor(0x00ACC1), QColor(0x43A047), QColor(0x546E7A)};
    // The twelve colours repeat in longer lists: position 14 gets 14 % 12 = 2, the same colour as
    // position 2. The index must not be negative, as the remainder would keep the sign.
    return cores.at(indice % cores.size());
}

PainelPreVisualizacao::PainelPreVisualizacao(QWidget *pai)
    : QDialog(pai)
{
    setObjectName(u"painelPreVisualizacao"_s);
    setWindowTitle(u"Pré-visualizar campanhas"_s);
    setModal(false);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(12, 12, 12, 12);
    raiz->setSpacing(8);

    auto *escolha = new QHBoxLayout;
    auto *rotuloDataHora = new QLabel(u"Data e hora"_s, this);
    escolha->addWidget(rotuloDataHora);
    m_dataHora = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    rotuloDataHora->setBuddy(m_dataHora);
    m_dataHora->setObjectName(u"dataHora"_s);
    m_dataHora->setDisplayFormat(u"dd/MM/yyyy HH:mm"_s);
    m_dataHora->setCalendarPopup(true);
    escolha->addWidget(m_dataHora);
    auto *agora = new QPushButton(u"Agora"_s, this);
    agora->setObjectName(u"agora"_s);
    // The field does not follow the clock; it keeps its moment until it is edited or this button
    // is pressed. The refresh comes from dateTimeChanged, not from here.
    connect(agora, &QPushButton::clicked, this,
            [this] { m_dataHora->setDateTime(QDateTime::currentDateTime()); });
    escolha->addWidget(agora);
    escolha->addSpacing(12);
    auto *rotuloGrupo = new QLabel(u"Grupo"_s, this);
    escolha->addWidget(rotuloGrupo);
    m_grupo = new QComboBox(this);
    rotuloGrupo->setBuddy(m_grupo);
    m_grupo->setObjectName(u"grupo"_s);
    m_grupo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_grupo->setMinimumContentsLength(10);
    escolha->addWidget(m_grupo);
    escolha->addStretch(1);
    raiz->addLayout(escolha);

    m_pendente = new FaixaAviso(ColorsUteis::COLOR_WARNING, u"warning"_s, true, this);
    m_pendente->setObjectName(u"alteracoesNaoSalvas"_s);
    m_pendente->definirTexto(u"alterações não salvas"_s);
    raiz->addWidget(m_pendente);

    m_tabela = new QTableWidget(0, 2, this);
    m_tabela->setObjectName(u"situacaoCampanhas"_s);
    m_tabela->setHorizontalHeaderLabels({u"Campanha"_s, u"Situação"_s});
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab and read cell by cell with the arrows (a campaign and its situation).
    m_tabela->setFocusPolicy(Qt::StrongFocus);
    // Otherwise Tab would step from cell to cell instead of leaving the table.
    m_tabela->setTabKeyNavigation(false);
    m_tabela->setAccessibleName(u"Situação das campanhas"_s);

    auto *semana = new QWidget(this);
    auto *colunaSemana = new QVBoxLayout(semana);
    colunaSemana->setContentsMargins(0, 0, 0, 0);
    m_tituloSemana = new QLabel(semana);
    QFont negrito = m_tituloSemana->font();
    negrito.setBold(true);
    m_tituloSemana->setFont(negrito);
    colunaSemana->addWidget(m_tituloSemana);
    auto *rolagem = new QScrollArea(semana);
    // The timeline stretches with the area and scrolls only when the area is smaller than its
    // minimum size.
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Made without a parent because setWidget below gives it to the scroll area, which then
    // deletes it.
    m_linhaTempo = new LinhaTempoSemana;
    rolagem->setWidget(m_linhaTempo);
    colunaSemana->addWidget(rolagem, 1);

    // The operator decides how much room the list and the week get.
    m_divisao = new QSplitter(Qt::Vertical, this);
    m_divisao->setChildrenCollapsible(false);
    m_divisao->addWidget(m_tabela);
    m_divisao->addWidget(semana);
    // When the window changes height the week takes up the difference, as the table keeps the
    // default factor of 0.
    m_divisao->setStretchFactor(1, 1);
    raiz->addWidget(m_divisao, 1);

    auto *fechar = new QPushButton(u"Fechar"_s, this);
    fechar->setObjectName(u"fechar"_s);
    connect(fechar, &QPushButton::clicked, this, &QDialog::close);
    auto *rodape = new QHBoxLayout;
    rodape->addStretch(1);
    rodape->addWidget(fechar);
    raiz->addLayout(rodape);

    m_atualizacao = new QTimer(this);
    m_atualizacao->setSingleShot(true);
    // With a zero interval the timeout comes as soon as the events already waiting are handled.
    m_atualizacao->setInterval(0);
    connect(m_atualizacao, &QTimer::timeout, this, &PainelPreVisualizacao::atualizar);

    ListaCampanhasController &controller = listaCampanhasController();
    connect(&controller, &ListaCampanhasController::listaCampanhasChanged, this,
            &PainelPreVisualizacao::agendarAtualizacao);
    connect(&controller, &ListaCampanhasController::campanhaEditada, this,
            &PainelPreVisualizacao::agendarAtualizacao);
    connect(&controller, &ListaCampanhasController::isAllSavedChanged, this,
            &PainelPreVisualizacao::agendarAtualizacao);
    connect(m_dataHora, &QDateTimeEdit::dateTimeChanged, this, &PainelPreVisualizacao::agendarAtualizacao);
    connect(m_grupo, &QComboBox::currentIndexChanged, this, &PainelPreVisualizacao::agendarAtualizacao);
    atualizar();
}

// Sets the split on the first show only, so a division the operator dragged survives hiding and
// showing again. It relies on the constructor having filled the table, since it adds up the row
// heights.
void PainelPreVisualizacao::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (m_divisaoAjustada)
        return;
    m_divisaoAjustada = true;
    // The list as tall as its rows, up to 40% of the room; the week gets the rest.
    const int total = m_divisao->height();
    int tabela = m_tabela->horizontalHeader()->sizeHint().height() + 2 * m_tabela->frameWidth();
    for (int i = 0; i < m_tabela->rowCount(); ++i)
        tabela += m_tabela->rowHeight(i);
    // With 500 pixels in total the limit is 200: rows and header needing 332 get 200 and the week
    // 300, while a need of 122 is met in full and leaves 378.
    tabela = std::min(tabela, total * 2 / 5);
    m_divisao->setSizes({tabela, total - tabela});
}

bool PainelPreVisualizacao::focusNextPrevChild(bool proximo)
{
    return moverFocoPorLayout(this, proximo);
}

// Starting a timer that is already waiting only restarts it, so several signals in one turn end in
// a single call of atualizar.
void PainelPreVisualizacao::agendarAtualizacao()
{
    m_atualizacao->start();
}

// Reads the cell as last evaluated, so a change still waiting for the timer does not show yet. A
// row outside the table has no item and gives an empty string.
QString PainelPreVisualizacao::situacao(int linha) const
{
    const QTableWidgetItem *item = m_tabela->item(linha, 1);
    return item ? item->text() : QString();
}

void PainelPreVisualizacao::atualizarGrupos()
{
    // The groups the campaigns use, one per name whatever its letter case, in alphabetical order.
    QStringList grupos;
    for (const CampanhaPtr &campanha : *listaCampanhasController().getListaCampanhas()) {
        for (const QString &grupo : campanha->agenda.listParametroGrupo) {
            // The first spelling met is the one listed: "Natal" followed by "NATAL" leaves
            // "Natal".
            if (!grupos.contains(grupo, Qt::CaseInsensitive))
                grupos << grupo;
        }
    }
    std::sort(grupos.begin(), grupos.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList atuais;
    // Entry 0 is the fixed "sem grupo", which is not one of the campaigns' groups.
    for (int i = 1; i < m_grupo->count(); ++i)
        atuais << m_grupo->itemText(i);
    // An unchanged list leaves the box alone. The count matters on the first call: with no groups
    // in use both lists are empty and equal, yet "sem grupo" still has to be added.
    if (m_grupo->count() > 0 && atuais == grupos)
        return;

    // Must be read before clear, which drops the current entry along with its data.
    const QString escolhido = m_grupo->currentData().toString();
    // Clearing and refilling would emit currentIndexChanged and schedule another evaluation from
    // inside this one.
    const QSignalBlocker bloqueio(m_grupo);
    m_grupo->clear();
    m_grupo->addItem(u"sem grupo"_s, QString());
    for (const QString &grupo : std::as_const(grupos))
        m_grupo->addItem(grupo, grupo);
    // A chosen group that no campaign uses any more falls back to "sem grupo"; one whose letter
    // case alone changed stays chosen.
    int indice = 0;
    for (int i = 1; i < m_grupo->count(); ++i) {
        if (m_grupo->itemText(i).compare(escolhido, Qt::CaseInsensitive) == 0)
            indice = i;
    }
    m_grupo->setCurrentIndex(indice);
}

void PainelPreVisualizacao::atualizar()
{
    ListaCampanhasController &controller = listaCampanhasController();
    m_pendente->setVisible(!controller.getIsAllSaved());
    // Must come before the group is read below, because the rebuild can change the current entry.
    atualizarGrupos();

    const ListaCampanhasPtr lista = controller.getListaCampanhas();
    const QDateTime momento = m_dataHora->dateTime();
    const QString grupo = m_grupo->currentData().toString();

    m_tabela->setRowCount(int(lista->size()));
    for (int i = 0; i < lista->size(); ++i) {
        const CampanhaMarketModel &campanha = *lista->at(i);
        auto *nome = new QTableWidgetItem(amostraDeCor(corDaCampanha(i)), campanha.nomeCampanha);
        // The table owns its items: setItem deletes the one it replaces, and setRowCount above
        // deletes those of rows that went away.
        m_tabela->setItem(i, 0, nome);
        // An empty result means that the campaign plays at that moment; otherwise it holds the
        // reason shown after "Inativa".
        const auto motivo = motivoInativa(campanha.agenda, momento, grupo);
        auto *situacao = new QTableWidgetItem(motivo ? u"Inativa — "_s + textoMotivo(*motivo) : u"Ativa"_s);
        if (motivo) {
            situacao->setForeground(QColor(0x75, 0x75, 0x75));
            situacao->setBackground(QColor(0xF0, 0xF0, 0xF0));
        } else {
            situacao->setForeground(corForte(ColorsUteis::COLOR_SUCESS));
            situacao->setBackground(corClara(ColorsUteis::COLOR_SUCESS));
            QFont negrito = situacao->font();
            negrito.setBold(true);
            situacao->setFont(negrito);
        }
        m_tabela->setItem(i, 1, situacao);
    }

    QList<LinhaTempoSemana::Dia> dias;
    // Day 0 is the chosen date itself, so 17/12 gives the days up to 23/12.
    for (int d = 0; d < 7; ++d) {
        LinhaTempoSemana::Dia dia{momento.date().addDays(d), {}};
        for (int i = 0; i < lista->size(); ++i) {
            const CampanhaMarketModel &campanha = *lista->at(i);
            const QList<IntervaloMinutos> intervalos = intervalosDoDia(campanha.agenda, dia.data, grupo);
            // A campaign that does not play that day gets no bar, but the others keep their
            // colours, since i is the position in the whole list. A day without bars is still
            // added, so the timeline gets seven days in every case.
            if (!intervalos.isEmpty())
                dia.barras << LinhaTempoSemana::Barra{campanha.nomeCampanha, corDaCampanha(i), intervalos};
        }
        dias << dia;
    }
    m_tituloSemana->setText(u"Sete dias a partir de "_s + textoDia(momento.date()));
    // The time is marked on the first day, which matches because dias starts at the date of the
    // same momento.
    m_linhaTempo->definir(dias, momento.time());
}
