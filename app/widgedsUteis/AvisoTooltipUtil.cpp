/*
 * Shows the state of one media entry as a font icon and, for states that have an explanation,
 * opens it in a dialog. The constructor works the state out once; an empty state means it is still
 * loading. That state then decides the tooltip, the accessible role and what paintEvent draws.
 * Mouse and keyboard both end in explicar, which asks explicacao for the text.
 */
#include "widgedsUteis/AvisoTooltipUtil.h"

#include "model/campanha/Avisos.h"
#include "pacote/pastaDados.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/acessibilidade.h"
#include "widgedsUteis/dialogs_uteis.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The returned word is drawn as text: the icon font joins its letters into a single glyph.
QString ligadura(Avisos aviso)
{
    switch (aviso) {
    case Avisos::AVISO_SIZE:
        return QStringLiteral("warning");
    case Avisos::AVISO_NOT_IN_PROPAGANDA:
        return QStringLiteral("error");
    case Avisos::AVISO_OK:
        break;
    }
    // AVISO_OK leaves the switch and lands here.
    return QStringLiteral("check_circle");
}
} // namespace

AvisoTooltipUtil::AvisoTooltipUtil(Multimidia multimidia, QWidget *pai)
    : QWidget(pai)
    , m_multimidia(std::move(multimidia))
    , m_estado(avisoDaMidia(m_multimidia))
{
    setFixedSize(sizeHint());
    setToolTip(m_estado ? mensagem(*m_estado) : QStringLiteral("Carregando..."));
    setAccessibleName(toolTip());
    // The test of m_estado must come first, because an empty optional may not be dereferenced.
    // While loading, the icon is therefore not a button.
    const bool explica = m_estado && explicacao(m_multimidia, *m_estado);
    if (explica) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    Acessibilidade::definirPapel(this, explica ? QAccessible::Button : QAccessible::StaticText);
}

// An empty result has two uses: the constructor then leaves out the hand cursor, the keyboard
// focus and the button role, and explicar opens nothing. A new state that gets a text here becomes
// clickable without further changes.
std::optional<std::pair<QString, QString>> AvisoTooltipUtil::explicacao(const Multimidia &multimidia,
                                                                        Avisos aviso)
{
    switch (aviso) {
    case Avisos::AVISO_NOT_IN_PROPAGANDA:
        return std::pair{QStringLiteral("Arquivo Faltando"),
                         QStringLiteral("O arquivo de mídia '") + multimidia.nomeArquivo +
                             QStringLiteral("' não está presente na pasta de Propagandas. É "
                                            "necessário que todas as "
                                            "mídias estejam presentes na pasta '") +
                             PastaDados::kPropaganda + QStringLiteral("'.")};
    case Avisos::AVISO_SIZE:
        return std::pair{QStringLiteral("Arquivo Fora da Proporção"),
                         QStringLiteral("O arquivo '") + multimidia.nomeArquivo +
                             QStringLiteral("' está fora da proporção esperada. É recomendado "
                                            "que as imagens estejam "
                                            "na proporção 2:1 (ex. 1280x640) para que sejam "
                                            "exibidas de maneira "
                                            "adequada no KVN e não sejam distorcidas.")};
    case Avisos::AVISO_OK:
        break;
    }
    return std::nullopt;
}

void AvisoTooltipUtil::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(IconeMaterial::fonte(18));
    // Loading is drawn apart and returns early, since the code below dereferences m_estado.
    if (!m_estado) {
        QColor branco(Qt::white);
        branco.setAlphaF(0.6);
        p.setPen(branco);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("refresh"));
        return;
    }
    p.setPen(corClara(cor(*m_estado)));
    p.drawText(rect(), Qt::AlignCenter, ligadura(*m_estado));
}

void AvisoTooltipUtil::mousePressEvent(QMouseEvent *evento)
{
    if (evento->button() == Qt::LeftButton)
        explicar();
}

void AvisoTooltipUtil::keyPressEvent(QKeyEvent *evento)
{
    // Unhandled keys go to the base class, which ignores them so that they can travel on to the
    // parent.
    const int tecla = evento->key();
    if (tecla == Qt::Key_Space || tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
        explicar();
    else
        QWidget::keyPressEvent(evento);
}

void AvisoTooltipUtil::explicar()
{
    // A left click arrives here in every state, so both the loading state and a state without a
    // text must be turned away.
    if (!m_estado)
        return;
    if (const auto texto = explicacao(m_multimidia, *m_estado))
        displayActionDialog(this, texto->first, texto->second, {}, QStringLiteral("OK"),
                            QStringLiteral("Cancelar"), {}, true);
}
