#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class LinhaChips;
class QHBoxLayout;
class QLabel;
class QToolButton;

// One rule row of a campaign card: its bold title, an optional add button and its items, either
// a line of removable chips or, for an empty list, a grey text saying what that means.
class LinhaRegra : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString texto;
        std::function<void()> aoRemover;
    };

    LinhaRegra(const QString &titulo, const QString &regra, QWidget *pai);

    QToolButton *adicionarBotao(const QString &icone, const QString &dica, const QString &nome);
    // Other content than chips (the weekday boxes), made with this row as parent.
    void adicionarConteudo(QWidget *conteudo);
    void definirTextoVazio(const QString &texto, const QString &dica);
    // Shows the chips of the items, or the empty text when there are none.
    void definirItens(const QList<Item> &itens);

private:
    QString m_regra;
    QHBoxLayout *m_layout;
    QLabel *m_vazio = nullptr;
    // Made for the first items only: most rows of most campaigns have none.
    LinhaChips *m_chips = nullptr;
};
