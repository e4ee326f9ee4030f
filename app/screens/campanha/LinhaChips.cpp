/*
 * Keeps a row of chips inside a scroll area whose background can be dragged to move the horizontal
 * scroll bar. The layout ends in a stretch, and adding, clearing and listing chips all depend on
 * it staying last. A chip's delete button only runs the caller's action; the chip goes away when
 * the caller clears the line.
 */
#include "screens/campanha/LinhaChips.h"

#include "screens/campanha/estiloCampanha.h"
#include "widgedsUteis/IconeMaterial.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

namespace {

// The chips' background: a press that no chip button takes starts dragging the line sideways.
class ConteudoArrastavel : public QWidget
{
public:
    ConteudoArrastavel(QScrollBar *barra, QWidget *pai)
        : QWidget(pai)
        , m_barra(barra)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *evento) override
    {
        if (evento->button() != Qt::LeftButton) {
            // An ignored event goes on to the parent widget, so other buttons keep their usual
            // effect.
            evento->ignore();
            return;
        }
        m_arrastando = true;
        // Global coordinates, because the content moves under the mouse while it scrolls and local
        // ones would shift with it.
        m_inicioX = evento->globalPosition().x();
        m_valorInicial = m_barra->value();
        evento->accept();
    }
    void mouseMoveEvent(QMouseEvent *evento) override
    {
        if (!m_arrastando) {
            evento->ignore();
            return;
        }
        // Measured from the press, not from the last move, so rounding does not add up. With the
        // bar at 100, a drag of 30 to the left gives 100 - (-30) = 130; the scroll bar itself
        // limits the value to its range.
        m_barra->setValue(m_valorInicial - qRound(evento->globalPosition().x() - m_inicioX));
        evento->accept();
    }
    void mouseReleaseEvent(QMouseEvent *evento) override
    {
        if (evento->button() == Qt::LeftButton)
            m_arrastando = false;
        evento->accept();
    }

private:
    QScrollBar *m_barra;
    bool m_arrastando = false;
    qreal m_inicioX = 0;
    int m_valorInicial = 0;
};

} // namespace

LinhaChips::LinhaChips(QWidget *pai)
    : QScrollArea(pai)
{
    setObjectName(QStringLiteral("linhaChips"));
    EstiloCampanha::prepararLinhaLateral(this);
    auto *conteudo = new ConteudoArrastavel(horizontalScrollBar(), viewport());
    conteudo->setObjectName(QStringLiteral("conteudoChips"));
    conteudo->setCursor(Qt::OpenHandCursor);
    m_linha = new QHBoxLayout(conteudo);
    m_linha->setContentsMargins(0, 2, 0, 2);
    m_linha->setSpacing(6);
    m_linha->addStretch(1);
    // From here on widget() returns the content, which adicionarChip uses as the parent of its
    // chips.
    setWidget(conteudo);
}

void LinhaChips::adicionarChip(const QString &texto, std::function<void()> aoRemover)
{
    // Created inside its parent: reparenting a built subtree restyles all of it.
    QWidget *chip = EstiloCampanha::fundoArredondado(QColor(0xE3, 0xEC, 0xF0), 13, widget());
    chip->setObjectName(QStringLiteral("chip"));
    chip->setFixedHeight(28);
    chip->setCursor(Qt::ArrowCursor);
    auto *linha = new QHBoxLayout(chip);
    linha->setContentsMargins(10, 0, 4, 0);
    linha->setSpacing(2);
    auto *rotulo = new QLabel(texto, chip);
    rotulo->setObjectName(QStringLiteral("textoChip"));
    linha->addWidget(rotulo);
    auto *remover = new QToolButton(chip);
    remover->setObjectName(QStringLiteral("removerChip"));
    remover->setAutoRaise(true);
    // Static, so the icon is made for the first chip and shared by the later ones.
    static const QIcon icone = IconeMaterial::icone(QStringLiteral("cancel"), QColor(0x60, 0x7D, 0x8B), 18);
    remover->setIcon(icone);
    remover->setToolTip(QStringLiteral("Remover '") + texto + QLatin1Char('\''));
    // The action is copied into the connection and must hold a function: calling an empty
    // std::function throws.
    connect(remover, &QToolButton::clicked, this, [aoRemover] { aoRemover(); });
    linha->addWidget(remover);
    // Inserted just before the stretch: with two chips the count is 3 and the new one goes to
    // index 2.
    m_linha->insertWidget(m_linha->count() - 1, chip);
}

void LinhaChips::limpar()
{
    // Stops at one item, the stretch, which keeps the next chips at the left.
    while (m_linha->count() > 1) {
        QLayoutItem *item = m_linha->takeAt(0);
        if (QWidget *chip = item->widget()) {
            // Hidden now, because deleteLater waits for the event loop and the chip would stay in
            // view until then.
            chip->hide();
            chip->deleteLater();
        }
        // takeAt hands over the layout item; deleting it does not delete the chip.
        delete item;
    }
}

QStringList LinhaChips::textos() const
{
    QStringList saida;
    for (int i = 0; i < m_linha->count(); ++i) {
        // The stretch has no widget and is skipped. Chips awaiting deletion have already left the
        // layout and are not listed.
        if (QWidget *chip = m_linha->itemAt(i)->widget())
            saida << chip->findChild<QLabel *>(QStringLiteral("textoChip"))->text();
    }
    return saida;
}
