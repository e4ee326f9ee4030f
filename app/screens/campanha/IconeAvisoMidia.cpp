#include "screens/campanha/IconeAvisoMidia.h"

#include "model/campanha/Avisos.h"
#include "model/campanha/Multimidia.h"
#include "widgedsUteis/IconeMaterial.h"

IconeAvisoMidia::IconeAvisoMidia(const Multimidia &midia, QWidget *pai)
    : QLabel(pai)
    , m_aviso(avisoDaMidia(midia))
{
    setObjectName(QStringLiteral("iconeAvisoMidia"));
    setFont(IconeMaterial::fonte(18));
    setFixedSize(22, 22);
    setAlignment(Qt::AlignCenter);
    if (!m_aviso) {
        setText(QStringLiteral("hourglass_empty"));
        setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        setToolTip(QStringLiteral("Verificando arquivo..."));
        return;
    }
    setText(QString(QChar(icone(*m_aviso))));
    setStyleSheet(QStringLiteral("color: %1;").arg(corForte(cor(*m_aviso)).name()));
    setToolTip(mensagem(*m_aviso));
}
