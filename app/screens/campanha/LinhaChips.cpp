#include "screens/campanha/LinhaChips.h"

#include "widgedsUteis/IconeMaterial.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>

LinhaChips::LinhaChips(QWidget *pai)
    : QScrollArea(pai)
{
    setObjectName(QStringLiteral("linhaChips"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(46);
    auto *conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("conteudoChips"));
    conteudo->setStyleSheet(QStringLiteral("#conteudoChips { background: transparent; }"));
    m_linha = new QHBoxLayout(conteudo);
    m_linha->setContentsMargins(0, 2, 0, 2);
    m_linha->setSpacing(6);
    m_linha->addStretch(1);
    setWidget(conteudo);
    viewport()->setAutoFillBackground(false);
    // Drag to scroll sideways with the left mouse button, and with a finger.
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
}

void LinhaChips::adicionarChip(const QString &texto, std::function<void()> aoRemover)
{
    auto *chip = new QFrame;
    chip->setObjectName(QStringLiteral("chip"));
    chip->setStyleSheet(QStringLiteral("#chip { background: #E3ECF0; border-radius: 13px; }"));
    chip->setFixedHeight(28);
    auto *linha = new QHBoxLayout(chip);
    linha->setContentsMargins(10, 0, 4, 0);
    linha->setSpacing(2);
    auto *rotulo = new QLabel(texto, chip);
    rotulo->setObjectName(QStringLiteral("textoChip"));
    linha->addWidget(rotulo);
    auto *remover = new QToolButton(chip);
    remover->setObjectName(QStringLiteral("removerChip"));
    remover->setAutoRaise(true);
    static const QIcon icone = IconeMaterial::icone(QStringLiteral("cancel"), QColor(0x60, 0x7D, 0x8B), 18);
    remover->setIcon(icone);
    remover->setToolTip(QStringLiteral("Remover '") + texto + QLatin1Char('\''));
    connect(remover, &QToolButton::clicked, this, [aoRemover] { aoRemover(); });
    linha->addWidget(remover);
    m_linha->insertWidget(m_linha->count() - 1, chip);
}

QStringList LinhaChips::textos() const
{
    QStringList saida;
    for (QLabel *rotulo : widget()->findChildren<QLabel *>(QStringLiteral("textoChip")))
        saida << rotulo->text();
    return saida;
}
