#include "screens/TelaConfiguracao.h"

#include "screens/TelaProvisoria.h"

#include <QVBoxLayout>

TelaConfiguracao::TelaConfiguracao(QWidget *pai)
    : QWidget(pai)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TelaProvisoria(QStringLiteral("Configurações"), this));
}
