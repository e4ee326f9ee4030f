/*
 * Builds two styled frames, a white card with a shadow and a plain screen body, each with an empty
 * vertical layout handed out by conteudo().
 */
#include "widgedsUteis/DecoracaoContainerS.h"

#include "widgedsUteis/Tema.h"

#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

DecoracaoContainerS::DecoracaoContainerS(QWidget *pai)
    : QFrame(pai)
{
    setObjectName(QStringLiteral("decoracaoContainerS"));
    // The selector ties the style to this object name, so frames placed inside, labels included,
    // do not get the white box; name and selector must change together.
    setStyleSheet(QStringLiteral("QFrame#decoracaoContainerS { background: white; border-radius: 10px; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *sombra = new QGraphicsDropShadowEffect(this);
    sombra->setColor(Tema::primaria());
    sombra->setBlurRadius(8);
    // Without an offset the shadow spreads evenly on all sides.
    sombra->setOffset(0, 0);
    setGraphicsEffect(sombra);
    m_conteudo = new QVBoxLayout(this);
    m_conteudo->setContentsMargins(10, 10, 10, 10);
    m_conteudo->setSpacing(0);
}

ContainerPadrao::ContainerPadrao(QWidget *pai)
    : QFrame(pai)
{
    setObjectName(QStringLiteral("containerPadrao"));
    setAutoFillBackground(false);
    setStyleSheet(
        QStringLiteral("QFrame#containerPadrao { background: %1; }").arg(Tema::fundoOpaco().name()));
    m_conteudo = new QVBoxLayout(this);
    m_conteudo->setContentsMargins(20, 20, 20, 20);
    m_conteudo->setSpacing(0);
}
