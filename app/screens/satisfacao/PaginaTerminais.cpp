/*
 * Builds the carousel page that compares terminals as bars inside a scroll area, with a line of
 * explanation above. definirRelatorio feeds the chart and the text together from one report, which
 * it reads during the call and does not keep; a null report empties the chart and leaves a short
 * notice.
 */
#include "screens/satisfacao/PaginaTerminais.h"

#include "satisfacao/textosSatisfacao.h"
#include "screens/satisfacao/GraficoBarrasTerminais.h"
#include "screens/satisfacao/faixaTitulo.h"
#include "widgedsUteis/DecoracaoContainerS.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PaginaTerminais::PaginaTerminais(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(u"paginaTerminais"_s);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(faixaTitulo(u"Comparação dos Terminais"_s, this));
    auto *cartao = new DecoracaoContainerS(this);
    m_resumo = textoExplicativo(cartao);
    m_resumo->setObjectName(u"resumoTerminais"_s);
    cartao->conteudo()->addWidget(m_resumo);
    m_rolagem = new QScrollArea(cartao);
    m_rolagem->setObjectName(u"rolagemTerminais"_s);
    // The area stretches the chart to its own width, so the list is meant to scroll up and down
    // only.
    m_rolagem->setWidgetResizable(true);
    m_rolagem->setFrameShape(QFrame::NoFrame);
    m_rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Reached with Tab, so the keyboard can scroll a long list of terminals.
    m_rolagem->setFocusPolicy(Qt::StrongFocus);
    m_rolagem->setAccessibleName(u"Terminais, do pior para o melhor"_s);
    // Made without a parent, as setWidget gives the scroll area its ownership.
    m_grafico = new GraficoBarrasTerminais;
    m_rolagem->setWidget(m_grafico);
    cartao->conteudo()->addWidget(m_rolagem, 1);
    raiz->addWidget(cartao, 1);
    setStyleSheet(estiloFocoPaginas());
    definirRelatorio(nullptr);
}

void PaginaTerminais::definirRelatorio(const RelatorioAgrupado *r)
{
    // Done before the null check, so the bars of a former period do not stay under the notice.
    m_grafico->definirBarras(r ? GraficoBarrasTerminais::barrasDe(*r)
                               : QList<GraficoBarrasTerminais::Barra>());
    if (!r) {
        m_resumo->setText(u"Sem dados de terminais para o período."_s);
        return;
    }
    m_resumo->setText(
        u"Índice de cada terminal (−100 a +100), do pior para o melhor; a cor segue a média das "
        "notas. Terminais com menos de %1 aparecem claros, fora da classificação."_s.arg(
            TextosSatisfacao::votos(r->minimoVotos)));
}
