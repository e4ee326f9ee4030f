#include "screens/campanha/CaixaMidias.h"

#include "screens/campanha/LinhaMidia.h"
#include "screens/campanha/estiloCampanha.h"

#include <QLabel>
#include <QVBoxLayout>

CaixaMidias::CaixaMidias(std::function<void(const Multimidia &)> aoRemover, QWidget *pai)
    : QScrollArea(pai)
    , m_aoRemover(std::move(aoRemover))
{
    setObjectName(QStringLiteral("caixaMidias"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One height whatever the content: every card is as tall as the others, which lets the
    // screen stand in for cards not built yet.
    setFixedHeight(140);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // A dark box: the warning icons are drawn in the light colour of their kind.
    m_lista = EstiloCampanha::fundoArredondado(EstiloCampanha::corFundoMidias(), 6, viewport());
    m_layout = new QVBoxLayout(m_lista);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_layout->setSpacing(0);
    auto *vazio = new QLabel(QStringLiteral("Sem arquivo carregado"), m_lista);
    vazio->setObjectName(QStringLiteral("semArquivo"));
    vazio->setAlignment(Qt::AlignCenter);
    // 5:1 on the dark box (the lighter grey it had reached 3.8:1).
    EstiloCampanha::definirCorTexto(vazio, EstiloCampanha::corIconeMidia());
    m_semArquivo = vazio;
    m_layout->addWidget(vazio, 1);
    m_layout->addStretch(1);
    setWidget(m_lista);
}

void CaixaMidias::definirMidias(const QList<Multimidia> &midias)
{
    qsizetype inicio = 0;
    while (inicio < m_linhas.size() && inicio < midias.size() &&
           m_linhas[inicio]->midia().nomeArquivo == midias[inicio].nomeArquivo)
        ++inicio;
    qsizetype fimVelhas = m_linhas.size();
    qsizetype fimNovas = midias.size();
    while (fimVelhas > inicio && fimNovas > inicio &&
           m_linhas[fimVelhas - 1]->midia().nomeArquivo == midias[fimNovas - 1].nomeArquivo) {
        --fimVelhas;
        --fimNovas;
    }
    for (qsizetype i = inicio; i < fimVelhas; ++i) {
        m_layout->removeWidget(m_linhas[i]);
        // Later: its delete icon may be the button being clicked. Not taken out of the window
        // meanwhile: that walks the window's whole focus chain, once per line.
        m_linhas[i]->hide();
        m_linhas[i]->deleteLater();
    }
    m_linhas.remove(inicio, fimVelhas - inicio);
    for (qsizetype i = inicio; i < fimNovas; ++i) {
        auto *linha = new LinhaMidia(midias[i], m_aoRemover, m_lista);
        // The "no file" text is always the first item of the layout.
        m_layout->insertWidget(int(i) + 1, linha);
        m_linhas.insert(i, linha);
    }
    for (qsizetype i = 0; i < midias.size(); ++i) {
        if (!(m_linhas[i]->midia() == midias[i]))
            m_linhas[i]->definirMidia(midias[i]);
    }
    m_semArquivo->setVisible(midias.isEmpty());
    // The text alone fills the box (centred); lines stay at its top.
    m_layout->setStretch(m_layout->count() - 1, midias.isEmpty() ? 0 : 1);
}
