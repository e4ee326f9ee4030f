#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QTableView;
class QTableWidget;

// One report as a table: a title band, then a column of labels followed by one column per
// satisfaction level, and a shaded "Total" row at the end. The "Total" row stays in sight under
// the rows, which scroll above it when the table is given less height than it needs.
class TabelaRelatorio : public QWidget
{
    Q_OBJECT
public:
    struct Linha
    {
        QString rotulo;
        QList<int> contadores; // in level order, best first
    };

    TabelaRelatorio(const QString &titulo, const QString &primeiraColuna, QWidget *pai = nullptr);

    // Replaces the rows; `totais` fills the "Total" row.
    void definirLinhas(const QList<Linha> &linhas, const QList<int> &totais);

    // Every row, "Total" last (shown by rodape()).
    QTableWidget *tabela() const { return m_tabela; }
    // The "Total" row of tabela(), drawn under its rows instead of scrolling with them.
    QTableView *rodape() const { return m_rodape; }
    // The cell texts of a row, label first.
    QStringList textosDaLinha(int linha) const;
    // Height that shows every row without scrolling.
    int alturaNecessaria() const;

private:
    void alinharRodape();

    QTableWidget *m_tabela;
    QTableView *m_rodape;
};
