/*
 * Lays out a rule row from left to right in the order its methods are called, after the title, so
 * a button meant to stand before the items must be added before them. Setting the items then
 * switches between the chip line and the empty text by visibility. The rule's name is put as a
 * property on the row, the chip line and the empty text alike, which lets each be told apart from
 * those of other rows.
 */
#include "screens/campanha/LinhaRegra.h"

#include "screens/campanha/LinhaChips.h"
#include "screens/campanha/estiloCampanha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

LinhaRegra::LinhaRegra(const QString &titulo, const QString &regra, QWidget *pai)
    : QWidget(pai)
    , m_regra(regra)
{
    setProperty("regra", regra);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto *rotulo = new QLabel(titulo, this);
    rotulo->setObjectName(QStringLiteral("tituloRegra"));
    // One width for the titles makes the contents of stacked rows start at the same x.
    rotulo->setFixedWidth(130);
    QFont fonte = rotulo->font();
    fonte.setBold(true);
    rotulo->setFont(fonte);
    m_layout->addWidget(rotulo);
}

QToolButton *LinhaRegra::adicionarBotao(const QString &icone, const QString &dica, const QString &nome)
{
    QToolButton *botao = EstiloCampanha::botaoIcone(icone, dica, nome, this);
    m_layout->addWidget(botao);
    return botao;
}

void LinhaRegra::adicionarConteudo(QWidget *conteudo)
{
    m_layout->addWidget(conteudo);
}

void LinhaRegra::definirTextoVazio(const QString &texto, const QString &dica)
{
    m_vazio = EstiloCampanha::textoVazio(texto, dica, this);
    m_vazio->setProperty("regra", m_regra);
    m_layout->addWidget(m_vazio, 1);
}

void LinhaRegra::definirItens(const QList<Item> &itens)
{
    if (!itens.isEmpty()) {
        if (!m_chips) {
            m_chips = new LinhaChips(this);
            m_chips->setProperty("regra", m_regra);
            m_layout->addWidget(m_chips, 1);
        }
        // An empty list only hides the line and leaves its old chips inside; they are cleared here
        // before it is shown again.
        m_chips->limpar();
        for (const Item &item : itens)
            m_chips->adicionarChip(item.texto, item.aoRemover);
    }
    // Either part may be missing: the text if definirTextoVazio was not called, the chips if no
    // item has come yet.
    if (m_vazio)
        m_vazio->setVisible(itens.isEmpty());
    if (m_chips)
        m_chips->setVisible(!itens.isEmpty());
}
