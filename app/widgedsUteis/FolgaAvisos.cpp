#include "widgedsUteis/FolgaAvisos.h"

#include "widgedsUteis/CamadaAvisos.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {
constexpr int kEspacoAcimaDoAviso = 8;
}

FolgaAvisos::FolgaAvisos(QScrollArea *area, QBoxLayout *conteudo)
    : QObject(area)
    , m_area(area)
    , m_conteudo(conteudo)
    , m_margemBase(conteudo->contentsMargins().bottom())
{
    connect(&CamadaAvisos::instancia(), &CamadaAvisos::avisoMudou, this, &FolgaAvisos::ajustar);
    // Scrolling back up lets the room that is no longer needed go.
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &FolgaAvisos::ajustar);
}

void FolgaAvisos::ajustar()
{
    int precisa = 0;
    CamadaAvisos &camada = CamadaAvisos::instancia();
    const QRect aviso = camada.areaAviso();
    QWidget *viewport = m_area->viewport();
    if (!aviso.isEmpty() && m_area->isVisible() && camada.janela() &&
        camada.janela()->isAncestorOf(viewport)) {
        const QRect area(viewport->mapFrom(camada.janela(), aviso.topLeft()), aviso.size());
        if (area.intersects(viewport->rect()))
            precisa = std::max(0, viewport->height() - area.top() + kEspacoAcimaDoAviso);
    }
    int nova = precisa;
    if (precisa < m_folga) {
        // The room below the current position stays until the list is scrolled back.
        const QScrollBar *barra = m_area->verticalScrollBar();
        const int maximoSemFolga = barra->maximum() - m_folga;
        nova = std::max(precisa, std::min(m_folga, barra->value() - maximoSemFolga));
    }
    if (nova == m_folga)
        return;
    const int cresce = nova - m_folga;
    m_folga = nova;
    QMargins margens = m_conteudo->contentsMargins();
    margens.setBottom(m_margemBase + m_folga);
    m_conteudo->setContentsMargins(margens);
    // Grown at once, the content is laid out only at its new height: laid out at its old one with
    // the larger margin, the cards would be squeezed upwards until the scroll area resized it.
    if (cresce > 0) {
        QWidget *conteudo = m_area->widget();
        conteudo->resize(conteudo->width(), conteudo->height() + cresce);
    }
    m_conteudo->activate();
}
