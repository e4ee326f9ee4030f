/*
 * Gives widgets the roles, states and names a screen reader needs, and marks the focused control
 * while the keyboard is in use. The definir functions store their choice as dynamic properties on
 * the widget; a factory registered with QAccessible turns the role property into an
 * ElementoAcessivel, which reads the other properties at each query. Because the factory passes
 * over widgets without a role, a selection, mark or shortcut set here is exposed only after
 * definirPapel. One event filter on the application tracks the last kind of input, moves the ring
 * and names icon-only buttons.
 */
#include "widgedsUteis/acessibilidade.h"

#include "base/fioPrincipal.h"
#include "widgedsUteis/AnelFoco.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QWidget>

namespace {

// Property names shared by the setters below and the code that reads them back; the widget itself
// is the only place the values are kept.
const char *const kPapel = "papelAcessivel";
const char *const kSelecionado = "selecionadoAcessivel";
const char *const kMarcado = "marcadoAcessivel";
const char *const kAtalho = "atalhoAcessivel";
// The last name taken from a tooltip, kept to tell it from a name the owner set.
const char *const kNomeDaDica = "nomeAcessivelDaDica";
// A focused widget that carries this property as true gets no ring.
const char *const kSemAnel = "semAnelFoco";

// A widget with the role its owner gave it; a button among them keeps its press action.
class ElementoAcessivel : public QAccessibleWidget
{
public:
    ElementoAcessivel(QWidget *w, QAccessible::Role papel)
        : QAccessibleWidget(w, papel)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString texto = QAccessibleWidget::text(t);
        // Only a name Qt leaves empty is filled in, so an accessible name set by the owner wins;
        // the mnemonic mark goes, "&Salvar" being read as "Salvar".
        if (t == QAccessible::Name && texto.isEmpty()) {
            if (auto *botao = qobject_cast<QAbstractButton *>(widget()))
                texto = botao->text().remove(QLatin1Char('&'));
        }
        return texto;
    }

    QAccessible::State state() const override
    {
        QAccessible::State estado = QAccessibleWidget::state();
        const QVariant selecionado = widget()->property(kSelecionado);
        // Without the property the element is not offered as selectable at all, which differs from
        // being selectable and not selected.
        if (selecionado.isValid()) {
            estado.selectable = true;
            estado.selected = selecionado.toBool();
        }
        if (auto *botao = qobject_cast<QAbstractButton *>(widget())) {
            estado.checkable = botao->isCheckable();
            estado.checked = botao->isChecked();
            estado.pressed = botao->isDown();
        }
        // Comes after the button's own state so that it wins: a plain button marked true is
        // reported as checkable and checked although isChecked() is false.
        const QVariant marcado = widget()->property(kMarcado);
        if (marcado.isValid()) {
            estado.checkable = true;
            estado.checked = marcado.toBool();
        }
        return estado;
    }

    QStringList actionNames() const override
    {
        QStringList nomes = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton *>(widget()))
            nomes.prepend(pressAction());
        return nomes;
    }

    void doAction(const QString &acao) override
    {
        auto *botao = qobject_cast<QAbstractButton *>(widget());
        if (botao && acao == pressAction()) {
            // As Qt's own buttons do: the caller's request returns before a dialog the click opens.
            botao->animateClick();
            return;
        }
        QAccessibleWidget::doAction(acao);
    }

    QStringList keyBindingsForAction(const QString &acao) const override
    {
        // A property never set reads as an empty string, and the base class answers.
        const QString atalho = widget()->property(kAtalho).toString();
        if (acao == pressAction() && !atalho.isEmpty())
            return {atalho};
        return QAccessibleWidget::keyBindingsForAction(acao);
    }
};

// Asked by Qt when an object needs an interface. A null answer leaves the object to other
// factories and to Qt's own, so only widgets given a role are affected.
QAccessibleInterface *fabrica(const QString &, QObject *objeto)
{
    auto *w = qobject_cast<QWidget *>(objeto);
    if (!w)
        return nullptr;
    const QVariant papel = w->property(kPapel);
    if (!papel.isValid())
        return nullptr;
    return new ElementoAcessivel(w, static_cast<QAccessible::Role>(papel.toInt()));
}

void garantirFabrica()
{
    // Reached from instalar and from each definirPapel; the flag lets only the first call install.
    static bool instalada = false;
    if (!instalada) {
        instalada = true;
        QAccessible::installFactory(fabrica);
    }
}

QString textoSimples(const QString &dica)
{
    // Rich text loses its tags, "<b>Abrir</b>" giving "Abrir"; plain text is returned as it is.
    return Qt::mightBeRichText(dica) ? QTextDocumentFragment::fromHtml(dica).toPlainText().trimmed() : dica;
}

// The focus ring and the names from tooltips, for the whole application.
class Guia : public QObject
{
public:
    static Guia &instancia()
    {
        // Created on the first call, which therefore needs an existing QApplication: it is the
        // parent, and the constructor puts the event filter on it.
        static auto *guia = (AFIRMAR_FIO_PRINCIPAL(), new Guia(qApp));
        return *guia;
    }

    QWidget *anel() const { return m_anel && m_anel->isVisible() ? m_anel.data() : nullptr; }
    bool teclado() const { return m_teclado; }

    // Keeps at most one ring, a child of the control it surrounds. It runs when the focus moves
    // and when the input changes between keyboard and mouse.
    void atualizarAnel()
    {
        QWidget *alvo = alvoDoAnel();
        if (!alvo) {
            if (m_anel)
                m_anel->hide();
            return;
        }
        // The ring dies with its parent, and the QPointer then reads null, so a new one is made
        // here; otherwise it is replaced only when the target changes.
        if (!m_anel || m_anel->parentWidget() != alvo) {
            delete m_anel;
            m_anel = new AnelFoco(alvo);
        }
        // The ring is the target's child, so it takes the target's rect() in local coordinates,
        // and raise() puts it above the target's other children.
        m_anel->setGeometry(alvo->rect());
        m_anel->raise();
        m_anel->show();
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        switch (evento->type()) {
        // Polish arrives before a widget first shows, covering tooltips set while it was built;
        // ToolTipChange covers later ones.
        case QEvent::Polish:
        case QEvent::ToolTipChange:
            nomearPelaDica(objeto);
            break;
        case QEvent::KeyPress:
            // Acts only on the change of mode, so further typing does not rebuild anything.
            if (!m_teclado) {
                m_teclado = true;
                atualizarAnel();
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (m_teclado) {
                m_teclado = false;
                atualizarAnel();
            }
            break;
        default:
            break;
        }
        // The filter only watches: returning true here would keep the event from its receiver.
        return false;
    }

private:
    explicit Guia(QObject *pai)
        : QObject(pai)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { atualizarAnel(); });
    }

    static void nomearPelaDica(QObject *objeto)
    {
        auto *botao = qobject_cast<QAbstractButton *>(objeto);
        if (!botao || !botao->text().isEmpty())
            return;
        // A name the owner gave stays (set before or after the tooltip); one taken from an
        // older tooltip follows the new one.
        const QString atual = botao->accessibleName();
        // With "Abrir" taken from the old tooltip, both values match and the new tooltip replaces
        // it; with "Menu" set by the owner they differ and "Menu" stays.
        if (!atual.isEmpty() && atual != botao->property(kNomeDaDica).toString())
            return;
        const QString nome = textoSimples(botao->toolTip());
        // Removing the tooltip keeps the last name rather than leaving the button unnamed.
        if (nome.isEmpty() || nome == atual)
            return;
        botao->setAccessibleName(nome);
        botao->setProperty(kNomeDaDica, nome);
    }

    QWidget *alvoDoAnel() const
    {
        if (!m_teclado)
            return nullptr;
        QWidget *foco = QApplication::focusWidget();
        if (!foco || foco->isWindow() || !foco->isVisible() || foco->window()->windowType() == Qt::Popup ||
            foco->property(kSemAnel).toBool())
            return nullptr;
        // Around the whole control when the focus sits in a part of it (a spin box's line, a
        // calendar's day table).
        QWidget *alvo = foco;
        // The climb goes on to the window instead of stopping at the first match, so the outermost
        // control whose proxy chain ends at the focused widget gets the ring.
        for (QWidget *p = foco->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
            QWidget *proxy = p->focusProxy();
            while (proxy && proxy->focusProxy())
                proxy = proxy->focusProxy();
            if (proxy == foco)
                alvo = p;
        }
        return alvo;
    }

    bool m_teclado = false;
    QPointer<AnelFoco> m_anel;
};

} // namespace

namespace Acessibilidade {

void instalar()
{
    garantirFabrica();
    Guia::instancia();
}

void definirPapel(QWidget *elemento, QAccessible::Role papel)
{
    // The roles hold wherever the element is made (a screen alone in a test, too).
    garantirFabrica();
    // Stored before the query below, since the factory reads it if the interface is made right
    // then.
    elemento->setProperty(kPapel, static_cast<int>(papel));
    // Qt makes the interface the first time the element is announced, even with no screen reader
    // (a text set in its constructor is), with Qt's own role: that one goes, and the next is made
    // with this role.
    QAccessibleInterface *atual = QAccessible::queryAccessibleInterface(elemento);
    if (atual && atual->role() != papel)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(atual));
}

void definirSelecionado(QWidget *elemento, bool selecionado)
{
    const QVariant antes = elemento->property(kSelecionado);
    elemento->setProperty(kSelecionado, selecionado);
    // The property is written even when nothing is announced, so a reader that connects later
    // finds the right state. The first call announces even a false value, there being no earlier
    // one to compare with.
    if ((antes.isValid() && antes.toBool() == selecionado) || !QAccessible::isActive())
        return;
    QAccessibleEvent evento(elemento, selecionado ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    QAccessible::updateAccessibility(&evento);
}

void definirMarcado(QWidget *elemento, bool marcado)
{
    const QVariant antes = elemento->property(kMarcado);
    elemento->setProperty(kMarcado, marcado);
    if ((antes.isValid() && antes.toBool() == marcado) || !QAccessible::isActive())
        return;
    // The event carries which flags changed, not their new values; the reader gets those from
    // state().
    QAccessible::State mudou;
    mudou.checked = true;
    QAccessibleStateChangeEvent evento(elemento, mudou);
    QAccessible::updateAccessibility(&evento);
}

void definirAtalho(QWidget *elemento, const QString &atalho)
{
    elemento->setProperty(kAtalho, atalho);
}

QWidget *anelFocoAtual()
{
    // Creates the guide, filter included, if instalar has not run yet.
    return Guia::instancia().anel();
}

bool tecladoEmUso()
{
    return Guia::instancia().teclado();
}

} // namespace Acessibilidade
