/*
 * Draws a report as a titled table whose totals stay in view while the rows above them scroll. Two
 * views share one model: the main table hides the last row and the footer view hides the others.
 * definirLinhas writes the rows, decides which view shows which and sets the heights, while the
 * footer's column widths follow the main header. alturaNecessaria reads the heights set there, so
 * it gives a useful figure only after the first definirLinhas.
 */
#include "screens/satisfacao/TabelaRelatorio.h"

#include "satisfacao/NivelSatisfacao.h"
#include "widgedsUteis/Tema.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QColor kFundoTotal(0xEC, 0xEF, 0xF1);
constexpr int kAlturaLinha = 28;

QTableWidgetItem *celula(const QString &texto, bool negrito, bool italico, bool total)
{
    auto *item = new QTableWidgetItem(texto);
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignCenter);
    QFont f = item->font();
    f.setBold(negrito);
    f.setItalic(italico);
    item->setFont(f);
    if (total)
        item->setBackground(kFundoTotal);
    return item;
}
} // namespace

TabelaRelatorio::TabelaRelatorio(const QString &titulo, const QString &primeiraColuna, QWidget *pai)
    : QWidget(pai)
{
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    auto *faixa = new QLabel(titulo, this);
    faixa->setObjectName(QStringLiteral("tituloTabela"));
    faixa->setAlignment(Qt::AlignCenter);
    QFont ft = faixa->font();
    ft.setPixelSize(16);
    ft.setBold(true);
    faixa->setFont(ft);
    faixa->setStyleSheet(QStringLiteral("QLabel#tituloTabela { color: white; background: %1; padding: 8px;"
                                        " border-top-left-radius: 8px; border-top-right-radius: 8px; }")
                             .arg(Tema::primaria().name()));
    coluna->addWidget(faixa);

    QStringList cabecalhos{primeiraColuna};
    for (NivelSatisfacao nivel : Niveis::todos())
        cabecalhos << Niveis::label(nivel);
    m_tabela = new QTableWidget(0, cabecalhos.size(), this);
    m_tabela->setObjectName(QStringLiteral("tabelaRelatorio"));
    for (int i = 0; i < cabecalhos.size(); ++i) {
        auto *cabecalho = new QTableWidgetItem(cabecalhos.at(i));
        cabecalho->setToolTip(cabecalhos.at(i));
        QFont f = cabecalho->font();
        f.setBold(true);
        cabecalho->setFont(f);
        m_tabela->setHorizontalHeaderItem(i, cabecalho);
    }
    m_tabela->verticalHeader()->hide();
    // The labels keep their full width; the counts share the rest.
    m_tabela->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Set after the call above, which applies to all sections and would undo this one.
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tabela->setWordWrap(false);
    m_tabela->setTextElideMode(Qt::ElideNone);
    m_tabela->horizontalHeader()->setHighlightSections(false);
    m_tabela->horizontalHeader()->setMinimumSectionSize(70);
    m_tabela->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
    m_tabela->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab and read cell by cell with the arrows; Tab leaves it.
    m_tabela->setFocusPolicy(Qt::StrongFocus);
    m_tabela->setTabKeyNavigation(false);
    m_tabela->setAccessibleName(titulo);
    setAccessibleName(titulo);
    m_tabela->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabela->setStyleSheet(
        QStringLiteral("QTableWidget { background: white; border: 1px solid #CFD8DC;"
                       " border-bottom: none; gridline-color: #E0E0E0; color: #263238; }"
                       "QHeaderView::section { background: #F5F5F5; color: #37474F;"
                       " border: none; border-bottom: 1px solid #CFD8DC; padding: 6px 12px; }"
                       "QTableWidget::item { padding: 0 12px; }"));
    coluna->addWidget(m_tabela, 1);

    // The same model, showing only its last row: the totals never scroll out of sight.
    m_rodape = new QTableView(this);
    m_rodape->setObjectName(QStringLiteral("rodapeTotal"));
    // An item set in the table therefore reaches the footer too, with no second copy of the totals
    // to keep up to date. The model belongs to m_tabela.
    m_rodape->setModel(m_tabela->model());
    m_rodape->horizontalHeader()->hide();
    m_rodape->verticalHeader()->hide();
    m_rodape->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
    m_rodape->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rodape->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rodape->setWordWrap(false);
    m_rodape->setTextElideMode(Qt::ElideNone);
    m_rodape->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rodape->setSelectionMode(QAbstractItemView::NoSelection);
    m_rodape->setFocusPolicy(Qt::NoFocus);
    m_rodape->setStyleSheet(
        QStringLiteral("QTableView { background: white; border: 1px solid #CFD8DC;"
                       " border-top: 1px solid #E0E0E0; gridline-color: #E0E0E0; color: #263238; }"
                       "QTableView::item { padding: 0 12px; }"));
    m_rodape->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    coluna->addWidget(m_rodape);
    // The footer's hidden header keeps the widths it is given, so a width that the table's header
    // changes, by window size or by contents, is carried over here.
    connect(m_tabela->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int secao, int, int largura) { m_rodape->setColumnWidth(secao, largura); });
    // A table shorter than the page ends under its last row instead of a white gap.
    coluna->addStretch(0);
}

// Replaces the whole content: n rows of data take rows 0 to n - 1 and the totals take row n. With
// an empty list the totals are row 0.
void TabelaRelatorio::definirLinhas(const QList<Linha> &linhas, const QList<int> &totais)
{
    m_tabela->setRowCount(static_cast<int>(linhas.size()) + 1);
    int r = 0;
    for (const Linha &linha : linhas) {
        m_tabela->setItem(r, 0, celula(linha.rotulo, true, false, false));
        for (int c = 0; c < linha.contadores.size(); ++c)
            m_tabela->setItem(r, c + 1, celula(QString::number(linha.contadores.at(c)), false, false, false));
        ++r;
    }
    m_tabela->setItem(r, 0, celula(QStringLiteral("Total"), true, true, true));
    for (int c = 0; c < totais.size(); ++c)
        m_tabela->setItem(r, c + 1, celula(QString::number(totais.at(c)), false, true, true));
    // The hidden state stays with a row number between calls, so it is set again for the whole
    // range in both views: going from 7 rows to 24, row 7 must reappear in the table and leave the
    // footer.
    for (int i = 0; i < m_tabela->rowCount(); ++i) {
        m_tabela->setRowHidden(i, i == r);
        m_rodape->setRowHidden(i, i != r);
    }
    m_rodape->setFixedHeight(kAlturaLinha + 2 * m_rodape->frameWidth());
    // The limit ends the table under its last visible row: 7 rows take 196 pixels, plus the header
    // and both frame edges. With less room than that the rows scroll.
    m_tabela->setMaximumHeight(m_tabela->horizontalHeader()->sizeHint().height() + r * kAlturaLinha +
                               2 * m_tabela->frameWidth());
    // The sectionResized signal covers the widths that change; this also copies those that did
    // not.
    alinharRodape();
}

// Item 0 of the layout is the title band, so the band must stay the first widget added. The table
// contributes its maximum height, not its current one, so the result does not depend on the room
// it has now.
int TabelaRelatorio::alturaNecessaria() const
{
    return layout()->itemAt(0)->sizeHint().height() + m_tabela->maximumHeight() + m_rodape->height();
}

void TabelaRelatorio::alinharRodape()
{
    for (int c = 0; c < m_tabela->columnCount(); ++c)
        m_rodape->setColumnWidth(c, m_tabela->columnWidth(c));
}

QStringList TabelaRelatorio::textosDaLinha(int linha) const
{
    QStringList textos;
    for (int c = 0; c < m_tabela->columnCount(); ++c) {
        const QTableWidgetItem *item = m_tabela->item(linha, c);
        textos << (item ? item->text() : QString());
    }
    return textos;
}
