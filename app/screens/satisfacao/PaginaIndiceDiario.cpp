/*
 * Builds the carousel page that shows the daily index as a chart under a line of summary text. The
 * constructor creates both widgets once, and definirRelatorio refills them from a report that is
 * read during the call and not kept.
 */
#include "screens/satisfacao/PaginaIndiceDiario.h"

#include "satisfacao/textosSatisfacao.h"
#include "screens/satisfacao/GraficoIndiceDiario.h"
#include "screens/satisfacao/faixaTitulo.h"
#include "widgedsUteis/DecoracaoContainerS.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace T = TextosSatisfacao;

PaginaIndiceDiario::PaginaIndiceDiario(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(u"paginaIndiceDiario"_s);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(faixaTitulo(u"Índice de Satisfação por Dia"_s, this));
    auto *cartao = new DecoracaoContainerS(this);
    m_resumo = textoExplicativo(cartao);
    m_resumo->setObjectName(u"resumoIndiceDiario"_s);
    cartao->conteudo()->addWidget(m_resumo);
    m_grafico = new GraficoIndiceDiario(cartao);
    cartao->conteudo()->addWidget(m_grafico, 1);
    raiz->addWidget(cartao, 1);
    // The first fill takes the same path as a period without data, so it must come after the label
    // and the chart exist.
    definirRelatorio(nullptr);
}

void PaginaIndiceDiario::definirRelatorio(const RelatorioAgrupado *r)
{
    // A null report hands the chart an empty list, so the days of the former period do not stay
    // drawn.
    m_grafico->definirDias(r ? GraficoIndiceDiario::diasDe(*r) : QList<GraficoIndiceDiario::Dia>());
    if (!r) {
        m_resumo->setText(u"Sem dados diários para o período."_s);
        return;
    }
    m_resumo->setText(u"Índice do período: "_s + T::indice(r->total.indice()) + u" ("_s +
                      T::votos(r->total.votos()) + u"); "_s +
                      T::tendencia(T::diferencaExibida(r->total, r->totalAnterior), r->periodo.dias()) +
                      u". Dias sem votos ficam sem ponto."_s);
}
