#pragma once

#include "satisfacao/RelatorioAgrupado.h"

#include <QWidget>

class QLabel;
class QTableWidget;

// Carousel page: the ranked products of the period, the worst and the best side by side (code and
// name where the product file has it, votes, index, trend arrow), and how many were left out of
// the ranking for having too few votes.
class PaginaRankingProdutos : public QWidget
{
    Q_OBJECT
public:
    // Products shown in each list at most.
    static constexpr int kMaximoPorLista = 10;

    explicit PaginaRankingProdutos(QWidget *pai = nullptr);

    // A report of products; none clears the page (the count did not produce one).
    void definirRelatorio(const RelatorioAgrupado *relatorio);

    QTableWidget *tabelaPiores() const { return m_piores; }
    QTableWidget *tabelaMelhores() const { return m_melhores; }
    QLabel *rotuloResumo() const { return m_resumo; }
    // The cell texts of a row of a table, product first.
    static QStringList textosDaLinha(const QTableWidget *tabela, int linha);

private:
    QTableWidget *novaTabela(const QString &nomeAcessivel);
    void preencher(QTableWidget *tabela, const RelatorioAgrupado &relatorio, const QList<qsizetype> &indices);

    QLabel *m_resumo;
    QTableWidget *m_piores;
    QTableWidget *m_melhores;
};
