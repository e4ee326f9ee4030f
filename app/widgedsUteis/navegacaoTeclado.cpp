#include "widgedsUteis/navegacaoTeclado.h"

#include <QApplication>
#include <QGridLayout>
#include <QLayout>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace {

// The part that really takes the focus when the widget is given it (the line of a spin box, the
// day table of a calendar).
QWidget *alvoFinal(QWidget *w)
{
    QWidget *proxy = w->focusProxy();
    while (proxy && proxy->focusProxy())
        proxy = proxy->focusProxy();
    return proxy;
}

bool composto(QWidget *w)
{
    QWidget *proxy = alvoFinal(w);
    return proxy && w->isAncestorOf(proxy);
}

bool aceitaTab(QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled();
}

class Coleta
{
public:
    // marco: a widget placed in the order even when Tab would not stop on it (the control that
    // holds the focus while it is being disabled), so that the next one can be found from it.
    explicit Coleta(QWidget *raiz, QWidget *marco = nullptr)
        : m_raiz(raiz)
        , m_marco(marco)
    {
    }

    QList<QWidget *> ordem()
    {
        visitarFilhos(m_raiz);
        return m_ordem;
    }

private:
    void visitar(QWidget *w)
    {
        if (w->isWindow() || w->isHidden())
            return;
        // A part that hands its focus to the control around it (the line of a spin box, a scroll
        // area's viewport) is no stop of its own: stopping there would give the focus back to the
        // control, forever. What it holds still is.
        if (QWidget *proxy = alvoFinal(w); proxy && !w->isAncestorOf(proxy)) {
            visitarFilhos(w);
            return;
        }
        if (composto(w)) {
            if (aceitaTab(w) || w == m_marco)
                m_ordem << w;
            return;
        }
        auto *area = qobject_cast<QScrollArea *>(w);
        const qsizetype antes = m_ordem.size();
        if (aceitaTab(w) || w == m_marco)
            m_ordem << w;
        visitarFilhos(w);
        // A scroll area holding controls is no stop of its own: they are, and it scrolls to them.
        if (area && aceitaTab(w) && m_ordem.size() > antes + 1)
            m_ordem.removeAt(antes);
    }

    void visitarFilhos(QWidget *w)
    {
        QSet<QWidget *> noLayout;
        if (QLayout *l = w->layout())
            percorrer(l, noLayout);
        // What no layout places (a scroll area's viewport, overlays) in the order it was made.
        for (QObject *o : w->children()) {
            auto *filho = qobject_cast<QWidget *>(o);
            if (filho && !noLayout.contains(filho))
                visitar(filho);
        }
    }

    void percorrer(QLayout *layout, QSet<QWidget *> &noLayout)
    {
        QList<QLayoutItem *> itens;
        if (auto *grade = qobject_cast<QGridLayout *>(layout)) {
            // A grid keeps its items in the order they were added: read it row by row.
            struct Posicionado
            {
                int linha;
                int coluna;
                QLayoutItem *item;
            };
            QList<Posicionado> posicionados;
            for (int i = 0; i < grade->count(); ++i) {
                int linha = 0, coluna = 0, linhas = 0, colunas = 0;
                grade->getItemPosition(i, &linha, &coluna, &linhas, &colunas);
                posicionados.append({linha, coluna, grade->itemAt(i)});
            }
            std::stable_sort(posicionados.begin(), posicionados.end(), [](const auto &a, const auto &b) {
                return a.linha != b.linha ? a.linha < b.linha : a.coluna < b.coluna;
            });
            for (const Posicionado &p : std::as_const(posicionados))
                itens << p.item;
        } else {
            for (int i = 0; i < layout->count(); ++i)
                itens << layout->itemAt(i);
        }
        for (QLayoutItem *item : std::as_const(itens)) {
            if (QWidget *w = item->widget()) {
                noLayout.insert(w);
                visitar(w);
            } else if (QLayout *sub = item->layout()) {
                percorrer(sub, noLayout);
            }
        }
    }

    QWidget *m_raiz;
    QWidget *m_marco;
    QList<QWidget *> m_ordem;
};

} // namespace

QList<QWidget *> ordemTabulacao(QWidget *raiz)
{
    return raiz ? Coleta(raiz).ordem() : QList<QWidget *>();
}

QWidget *primeiroControle(QWidget *raiz)
{
    const QList<QWidget *> ordem = ordemTabulacao(raiz);
    return ordem.isEmpty() ? nullptr : ordem.first();
}

bool moverFocoPorLayout(QWidget *raiz, bool proximo)
{
    // The window's own focus widget: the application's is another window's while this one is
    // not the active one.
    QWidget *foco = raiz ? raiz->window()->focusWidget() : nullptr;
    if (!foco || (raiz && !raiz->isAncestorOf(foco)))
        foco = QApplication::focusWidget();
    QList<QWidget *> ordem = raiz ? Coleta(raiz, foco).ordem() : QList<QWidget *>();
    // The control being disabled (Qt moves its focus on) marks the place and is passed over.
    const bool marcoForaDaOrdem = foco && !(aceitaTab(foco) && foco->isVisible());
    if (ordem.isEmpty() || (ordem.size() == 1 && marcoForaDaOrdem && ordem.first() == foco))
        return false;
    qsizetype atual = -1;
    for (qsizetype i = 0; foco && i < ordem.size(); ++i) {
        QWidget *w = ordem.at(i);
        if (w == foco || alvoFinal(w) == foco) {
            atual = i;
            break;
        }
        // Inside a control (a part of a calendar, a line edit of a spin box): the deepest one.
        if (w->isAncestorOf(foco))
            atual = i;
    }
    qsizetype proximoIndice;
    if (atual < 0)
        proximoIndice = proximo ? 0 : ordem.size() - 1;
    else
        proximoIndice = (atual + (proximo ? 1 : ordem.size() - 1)) % ordem.size();
    QWidget *alvo = ordem.at(proximoIndice);
    if (alvo == foco && marcoForaDaOrdem)
        return false;
    alvo->setFocus(proximo ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget *p = alvo->parentWidget(); p && p != raiz; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p);
            area && area->widget() && area->widget()->isAncestorOf(alvo))
            area->ensureWidgetVisible(alvo, 16, 16);
    }
    return true;
}
