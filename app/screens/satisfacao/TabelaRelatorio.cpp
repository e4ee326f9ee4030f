#include "screens/satisfacao/TabelaRelatorio.h"

#include "satisfacao/NivelSatisfacao.h"
#include "widgedsUteis/Tema.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QColor kFundoTotal(0xEC, 0xEF, 0xF1);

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
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tabela->setWordWrap(false);
    m_tabela->setTextElideMode(Qt::ElideNone);
    m_tabela->horizontalHeader()->setHighlightSections(false);
    m_tabela->horizontalHeader()->setMinimumSectionSize(70);
    m_tabela->verticalHeader()->setDefaultSectionSize(28);
    m_tabela->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setSelectionMode(QAbstractItemView::NoSelection);
    m_tabela->setFocusPolicy(Qt::NoFocus);
    m_tabela->setStyleSheet(QStringLiteral("QTableWidget { background: white; border: 1px solid #CFD8DC;"
                                           " gridline-color: #E0E0E0; color: #263238; }"
                                           "QHeaderView::section { background: #F5F5F5; color: #37474F;"
                                           " border: none; border-bottom: 1px solid #CFD8DC; padding: 6px 12px; }"
                                           "QTableWidget::item { padding: 0 12px; }"));
    coluna->addWidget(m_tabela, 1);
    // A table shorter than the page ends under its last row instead of a white gap.
    coluna->addStretch(0);
}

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
    const int alturaConteudo = m_tabela->horizontalHeader()->sizeHint().height()
                               + m_tabela->rowCount() * m_tabela->verticalHeader()->defaultSectionSize()
                               + 2 * m_tabela->frameWidth();
    m_tabela->setMaximumHeight(alturaConteudo);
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
