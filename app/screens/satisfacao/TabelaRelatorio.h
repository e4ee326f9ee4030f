#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QTableWidget;

// One report as a table: a title band, then a column of labels followed by one column per
// satisfaction level, and a shaded "Total" row at the end.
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

    QTableWidget *tabela() const { return m_tabela; }
    // The cell texts of a row, label first.
    QStringList textosDaLinha(int linha) const;

private:
    QTableWidget *m_tabela;
};
