/*
 * Builds a placeholder screen entirely in its constructor: one container without outer margins,
 * holding the bold title in the theme's primary colour.
 */
#include "screens/TelaProvisoria.h"

#include "widgedsUteis/DecoracaoContainerS.h"
#include "widgedsUteis/Tema.h"

#include <QLabel>
#include <QVBoxLayout>

TelaProvisoria::TelaProvisoria(const QString &titulo, QWidget *pai)
    : QWidget(pai)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *container = new ContainerPadrao(this);
    auto *rotulo = new QLabel(titulo, container);
    rotulo->setObjectName(QStringLiteral("tituloTela"));
    QFont f = rotulo->font();
    f.setPixelSize(20);
    f.setBold(true);
    rotulo->setFont(f);
    rotulo->setStyleSheet(QStringLiteral("color: %1;").arg(Tema::primaria().name()));
    container->conteudo()->addWidget(rotulo);
    // The stretch takes the spare height, so the title stays at the top.
    container->conteudo()->addStretch(1);
    layout->addWidget(container);
}
