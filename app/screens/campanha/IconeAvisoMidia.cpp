/*
 * Turns the check result of a media entry into a glyph, a colour and a tooltip. All is settled in
 * the constructor, so showing a later result takes a new icon.
 */
#include "screens/campanha/IconeAvisoMidia.h"

#include "model/campanha/Avisos.h"
#include "model/campanha/Multimidia.h"
#include "widgedsUteis/IconeMaterial.h"

namespace {

// Glyphs by ligature name: the installed icon font lacks some of the newer code points.
QString nomeIcone(Avisos aviso)
{
    switch (aviso) {
    case Avisos::AVISO_SIZE:
        return QStringLiteral("warning");
    case Avisos::AVISO_NOT_IN_PROPAGANDA:
        return QStringLiteral("error");
    case Avisos::AVISO_OK:
        return QStringLiteral("check_circle");
    }
    // Reached only by a value without a case above; the label then stays blank.
    return {};
}

} // namespace

// Sets the colour through a copy of the current palette, so the other colours stay as they were.
void IconeAvisoMidia::pintar(const QColor &corIcone)
{
    QPalette paleta = palette();
    paleta.setColor(QPalette::WindowText, corIcone);
    setPalette(paleta);
}

IconeAvisoMidia::IconeAvisoMidia(const Multimidia &midia, QWidget *pai)
    : QLabel(pai)
    , m_aviso(avisoDaMidia(midia))
{
    setObjectName(QStringLiteral("iconeAvisoMidia"));
    setFont(IconeMaterial::fonte(18));
    setFixedSize(22, 22);
    setAlignment(Qt::AlignCenter);
    // No value means there is no result yet. The return is needed: the lines below dereference
    // m_aviso.
    if (!m_aviso) {
        setText(QStringLiteral("hourglass_empty"));
        pintar(QColor(0x9E, 0x9E, 0x9E));
        setToolTip(QStringLiteral("Verificando arquivo..."));
        return;
    }
    setText(nomeIcone(*m_aviso));
    pintar(corForte(cor(*m_aviso)));
    setToolTip(mensagem(*m_aviso));
}
