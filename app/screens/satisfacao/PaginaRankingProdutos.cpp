/*
 * Shows the products of a report in two tables side by side, those with the worst index and those
 * with the best, under a line of summary. definirRelatorio collects the positions of the groups
 * that the report counts as ranked, splits them between the two ends of that list and lets
 * preencher write the rows. The positions point into the report's own list of groups, so they hold
 * for that call alone, and the order of the groups in the report decides the order of the ranking.
 */
#include "screens/satisfacao/PaginaRankingProdutos.h"

#include "satisfacao/escritaRelatorioAgrupado.h"
#include "satisfacao/textosSatisfacao.h"
#include "screens/satisfacao/faixaTitulo.h"
#include "widgedsUteis/DecoracaoContainerS.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace T = TextosSatisfacao;

namespace {
QTableWidgetItem *celula(const QString &texto, Qt::Alignment alinhamento)
{
    auto *item = new QTableWidgetItem(texto);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alinhamento | Qt::AlignVCenter);
    return item;
}

// Puts a bold title over the table. Adding the table to this layout moves it from the page, its
// first parent, to the block.
QWidget *coluna(const QString &titulo, QTableWidget *tabela, QWidget *pai)
{
    auto *bloco = new QWidget(pai);
    auto *layout = new QVBoxLayout(bloco);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *rotulo = new QLabel(titulo, bloco);
    QFont f = rotulo->font();
    f.setBold(true);
    rotulo->setFont(f);
    rotulo->setBuddy(tabela);
    layout->addWidget(rotulo);
    layout->addWidget(tabela, 1);
    return bloco;
}
} // namespace

PaginaRankingProdutos::PaginaRankingProdutos(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(u"paginaRankingProdutos"_s);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(faixaTitulo(u"Satisfação por Produto"_s, this));
    auto *cartao = new DecoracaoContainerS(this);
    QVBoxLayout *conteudo = cartao->conteudo();
    m_resumo = textoExplicativo(cartao);
    m_resumo->setObjectName(u"resumoRanking"_s);
    conteudo->addWidget(m_resumo);
    auto *lado = new QHBoxLayout();
    lado->setSpacing(12);
    m_piores = novaTabela(u"Produtos com a pior satisfação"_s);
    m_melhores = novaTabela(u"Produtos com a melhor satisfação"_s);
    lado->addWidget(coluna(u"Piores"_s, m_piores, cartao), 1);
    lado->addWidget(coluna(u"Melhores"_s, m_melhores, cartao), 1);
    conteudo->addLayout(lado, 1);
    raiz->addWidget(cartao, 1);
    setStyleSheet(estiloFocoPaginas());
    definirRelatorio(nullptr);
}

// The accessible name also selects the object name: a text other than the exact one for the worst
// list gives "tabelaMelhores", so the text in the constructor and the one compared here must
// change together.
QTableWidget *PaginaRankingProdutos::novaTabela(const QString &nomeAcessivel)
{
    auto *tabela = new QTableWidget(0, 4, this);
    tabela->setObjectName(nomeAcessivel == u"Produtos com a pior satisfação"_s ? u"tabelaPiores"_s
                                                                               : u"tabelaMelhores"_s);
    tabela->setAccessibleName(nomeAcessivel);
    tabela->setHorizontalHeaderLabels({u"Produto"_s, u"Votos"_s, u"Índice"_s, u"Tendência"_s});
    tabela->verticalHeader()->setVisible(false);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setFocusPolicy(Qt::StrongFocus);
    tabela->setWordWrap(false);
    tabela->setTextElideMode(Qt::ElideRight);
    QHeaderView *cabecalho = tabela->horizontalHeader();
    cabecalho->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        cabecalho->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    return tabela;
}

void PaginaRankingProdutos::definirRelatorio(const RelatorioAgrupado *r)
{
    QList<qsizetype> classificados;
    qsizetype poucosVotos = 0;
    if (r) {
        for (qsizetype i = 0; i < r->grupos.size(); ++i) {
            // Groups without votes enter neither the ranking nor the number of those left out.
            if (r->classificado(r->grupos.at(i)))
                classificados << i;
            else if (r->grupos.at(i).atual.votos() > 0)
                ++poucosVotos;
        }
    }
    // Worst from the start of the ranking, best from its end; never the same product twice.
    const qsizetype n = classificados.size();
    // The worst list takes the middle product of an odd count. With 5 ranked products it gets
    // positions 0, 1 and 2 and the best list 4 and 3; with 1 the best list stays empty; with 25
    // both get 10 and the five in the middle appear in neither.
    const qsizetype piores = std::min<qsizetype>(kMaximoPorLista, (n + 1) / 2);
    const qsizetype melhores = std::min<qsizetype>(kMaximoPorLista, n - piores);
    QList<qsizetype> listaPiores = classificados.mid(0, piores);
    QList<qsizetype> listaMelhores;
    for (qsizetype k = 0; k < melhores; ++k)
        listaMelhores << classificados.at(n - 1 - k);
    if (r) {
        preencher(m_piores, *r, listaPiores);
        preencher(m_melhores, *r, listaMelhores);
    } else {
        m_piores->setRowCount(0);
        m_melhores->setRowCount(0);
    }

    if (!r) {
        m_resumo->setText(u"Sem dados de produtos para o período."_s);
        return;
    }
    // The part about the trend belongs to the second branch alone, since + binds tighter than the
    // conditional. In that text %1 and %2 are the places for arg; a % before a space stays as
    // written.
    QString resumo = n == 0 ? u"Nenhum produto com pelo menos %1 no período."_s.arg(T::votos(r->minimoVotos))
                            : u"%1 produtos classificados (pelo menos %2). Índice = % de notas 4 e 5 − "
                              "% de notas 1 e 2; tendência "_s.arg(n)
                                      .arg(T::votos(r->minimoVotos)) +
                                  T::comparacao(r->periodo.dias()) + u'.';
    if (poucosVotos > 0)
        resumo += u" %1 com poucos votos, fora da classificação."_s.arg(poucosVotos);
    m_resumo->setText(resumo);
}

void PaginaRankingProdutos::preencher(QTableWidget *tabela, const RelatorioAgrupado &r,
                                      const QList<qsizetype> &indices)
{
    // Shrinking drops the surplus rows, and setItem replaces the items of the rows that stay. Rows
    // are addressed by number while they are filled, which needs sorting to stay off in these
    // tables.
    tabela->setRowCount(int(indices.size()));
    for (int linha = 0; linha < indices.size(); ++linha) {
        const GrupoSatisfacao &g = r.grupos.at(indices.at(linha));
        const QString rotulo = EscritaRelatorioAgrupado::rotuloCompleto(g);
        QTableWidgetItem *produto = celula(rotulo, Qt::AlignLeft);
        produto->setToolTip(rotulo);
        tabela->setItem(linha, 0, produto);
        tabela->setItem(linha, 1, celula(QString::number(g.atual.votos()), Qt::AlignRight));
        tabela->setItem(linha, 2, celula(T::indice(g.atual.indice()), Qt::AlignRight));
        // Without a difference to show, dif is empty and the cell holds a dash; the tool tip is
        // still set from the same value.
        const auto dif = T::diferencaExibida(g.atual, g.anterior);
        QTableWidgetItem *tendencia =
            celula(dif ? T::seta(dif) + u' ' + T::diferenca(dif) : u"\u2014"_s, Qt::AlignCenter);
        tendencia->setToolTip(T::tendencia(dif, r.periodo.dias()));
        tabela->setItem(linha, 3, tendencia);
    }
}

// A cell without an item gives an empty string, so the position of a text equals its column.
QStringList PaginaRankingProdutos::textosDaLinha(const QTableWidget *tabela, int linha)
{
    QStringList textos;
    for (int c = 0; c < tabela->columnCount(); ++c)
        textos << (tabela->item(linha, c) ? tabela->item(linha, c)->text() : QString());
    return textos;
}
