// The satisfaction screen's pages of products, terminals and days, its settings, and a period
// that starts on a day without a local midnight; at 800×600 over a week of votes.
#include "AjudaDialogos.h"
#include "AvisosTeste.h"
#include "TelaSatisfacaoTeste.h"

#include "db/DbCore.h"
#include "db/SatisfacaoEvento.h"
#include "satisfacao/AjustesSatisfacao.h"
#include "satisfacao/AlertaSatisfacao.h"
#include "satisfacao/NivelSatisfacao.h"
#include "screens/TelaPrincipal.h"
#include "screens/satisfacao/CarrosselPaginas.h"
#include "screens/satisfacao/DialogoAjustesSatisfacao.h"
#include "screens/satisfacao/GraficoBarrasTerminais.h"
#include "screens/satisfacao/GraficoIndiceDiario.h"
#include "screens/satisfacao/PaginaIndiceDiario.h"
#include "screens/satisfacao/PaginaRankingProdutos.h"
#include "screens/satisfacao/PaginaTerminais.h"
#include "screens/satisfacao/TelaSatisfacao.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Before main, so that the first local time Qt computes is already São Paulo's: on 4 November
// 2018 its clocks went from 23:59:59 straight to 01:00.
const bool g_fusoSaoPaulo = qputenv("TZ", "America/Sao_Paulo");

const QString P1 = u"7891000100103"_s;
const QString P2 = u"7891000100110"_s;
const QString kMenos = u"\u2212"_s;

// 6 to 12 May 2024 and the week before (the same week as the core's test, fewer odd rows).
void gravarSemana()
{
    gravarVoto(u"2024-05-06 10:00:00"_s, P1, 1, u"T1"_s);
    gravarVoto(u"2024-05-06 11:00:00"_s, P1, 1, u"T1"_s);
    gravarVoto(u"2024-05-07 10:00:00"_s, P1, 2, u"T1"_s);
    gravarVoto(u"2024-05-07 12:00:00"_s, P1, 5, u"T2"_s);
    gravarVoto(u"2024-05-08 09:00:00"_s, P2, 5, u"T2"_s);
    gravarVoto(u"2024-05-08 09:30:00"_s, P2, 5, u"T2"_s);
    gravarVoto(u"2024-05-08 10:00:00"_s, P2, 4, u"T2"_s);
    gravarVoto(u"2024-05-12 18:00:00"_s, P2, 3, u"T9"_s);
    gravarVoto(u"2024-05-12 19:00:00"_s, QVariant(), 4, u"T9"_s);
    gravarVoto(u"2024-05-12 20:00:00"_s, QVariant(), 3, u"T1"_s);
    gravarVoto(u"2024-04-29 10:00:00"_s, P1, 5, u"T1"_s);
    gravarVoto(u"2024-04-30 10:00:00"_s, P1, 4, u"T1"_s);
    gravarVoto(u"2024-05-05 23:59:59"_s, P2, 1, u"T2"_s);
}

// The part of `filho` that shows inside `area` (both mapped to the window).
bool inteiroDentro(const QWidget *filho, const QWidget *area)
{
    const QRect r(filho->mapTo(filho->window(), QPoint(0, 0)), filho->size());
    const QRect a(area->mapTo(area->window(), QPoint(0, 0)), area->size());
    return a.contains(r);
}

} // namespace

class TstPaginasSatisfacao : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;

    std::unique_ptr<TelaSatisfacao> abrirSemana() { return abrirTelaNaSemana(*m_ambiente); }

private slots:
    void initTestCase()
    {
        QVERIFY(g_fusoSaoPaulo);
        QVERIFY2(!QDateTime(QDate(2018, 11, 4), QTime(0, 0)).isValid(), "fuso de São Paulo ausente (tzdata)");
        m_ambiente = std::make_unique<JanelaTeste>(QSize(800, 600));
        const QString dados = m_ambiente->criarPastaDados();
        escreverArquivo(dados + u"/csv/produto.csv"_s, "7891000100103;Molho de Tomate Tradicional 340g;4,99\n"
                                                       "7891000100110;Leite Integral 1L;5,49\n");
        gravarSemana();
        AjustesSatisfacao::definirMinimoVotos(3);
        TelaSatisfacao::definirRelogio([] { return QDateTime(QDate(2024, 5, 10), QTime(14, 30)); });
    }

    void init() { limparAviso(); }

    void paginasDoPeriodo()
    {
        auto tela = abrirSemana();
        CarrosselPaginas *carrossel = tela->carrossel();
        QCOMPARE(carrossel->quantidade(), 6);

        // Products: the worst and the best, with names from the product file and the trend.
        PaginaRankingProdutos *produtos = tela->paginaProdutos();
        QCOMPARE(produtos->tabelaPiores()->rowCount(), 1);
        QCOMPARE(PaginaRankingProdutos::textosDaLinha(produtos->tabelaPiores(), 0),
                 (QStringList{P1 + u" Molho de Tomate Tradicional 340g"_s, u"4"_s, kMenos + u"50"_s,
                              u"\u2193 "_s + kMenos + u"150"_s}));
        QCOMPARE(PaginaRankingProdutos::textosDaLinha(produtos->tabelaMelhores(), 0),
                 (QStringList{P2 + u" Leite Integral 1L"_s, u"4"_s, u"+75"_s, u"\u2191 +175"_s}));
        QVERIFY2(
            produtos->rotuloResumo()->text().startsWith(u"2 produtos classificados (pelo menos 3 votos)"_s),
            qPrintable(produtos->rotuloResumo()->text()));
        QVERIFY(produtos->rotuloResumo()->text().contains(u"1 com poucos votos"_s));

        // Terminals: one bar each, worst first, in the colour of its average grade.
        const QList<GraficoBarrasTerminais::Barra> barras = tela->paginaTerminais()->grafico()->barras();
        QCOMPARE(barras.size(), 3);
        QCOMPARE(barras.at(0).rotulo, u"T1"_s);
        QCOMPARE(barras.at(0).cor, Niveis::cor(NivelSatisfacao::Ruim)); // average 1.75
        QCOMPARE(GraficoBarrasTerminais::textoAoLado(barras.at(0)),
                 kMenos + u"75 · 4 votos · \u2193 "_s + kMenos + u"175"_s);
        QCOMPARE(barras.at(1).cor, Niveis::cor(NivelSatisfacao::Otimo)); // average 4.75
        QVERIFY(!barras.at(2).classificado);
        QVERIFY(GraficoBarrasTerminais::textoAoLado(barras.at(2)).endsWith(u"(poucos votos)"_s));

        // Days: a point for each day with votes, none for the days without; +100 above −100.
        GraficoIndiceDiario *dias = tela->paginaDias()->grafico();
        QCOMPARE(dias->dias().size(), 7);
        QVERIFY(!dias->ponto(3));
        QVERIFY(dias->ponto(0) && dias->ponto(2));
        QVERIFY(dias->ponto(2)->y() < dias->ponto(0)->y());
        QVERIFY2(tela->paginaDias()->rotuloResumo()->text().contains(
                     kMenos + u"13 pontos em relação aos 7 dias anteriores"_s),
                 qPrintable(tela->paginaDias()->rotuloResumo()->text()));

        // The period filter drives every page: a week without votes empties them.
        tela->configFilter(QDateTime(QDate(2024, 6, 3), QTime(0, 0)),
                           QDateTime(QDate(2024, 6, 9), QTime(0, 0)));
        QVERIFY(esperarCalculo(tela.get()));
        QCOMPARE(produtos->tabelaPiores()->rowCount(), 0);
        QCOMPARE(produtos->rotuloResumo()->text(), u"Nenhum produto com pelo menos 3 votos no período."_s);
        QVERIFY(tela->paginaTerminais()->grafico()->barras().isEmpty());
        QCOMPARE(dias->dias().size(), 7);
        for (int i = 0; i < 7; ++i)
            QVERIFY(!dias->ponto(i));
    }

    void cabemEm800x600ComFocoVisivel()
    {
        // In the main window of 800×600: its header and navigation column take their part.
        TelaPrincipal principal(u"Lumivox"_s, JanelasTela::relatorioSatisfacao, m_ambiente->janela());
        principal.resize(m_ambiente->janela()->size());
        principal.show();
        auto *tela = qobject_cast<TelaSatisfacao *>(principal.corpo());
        QVERIFY(tela);
        QVERIFY(esperarCalculo(tela));
        tela->configFilter(QDateTime(QDate(2024, 5, 6), QTime(0, 0)),
                           QDateTime(QDate(2024, 5, 12), QTime(0, 0)));
        QVERIFY(esperarCalculo(tela));
        QCOMPARE(tela->window()->size(), QSize(800, 600));
        QVERIFY(tela->width() <= 700);
        CarrosselPaginas *carrossel = tela->carrossel();
        const QList<QWidget *> paginas{tela->paginaProdutos(), tela->paginaTerminais(), tela->paginaDias()};
        for (int i = 0; i < paginas.size(); ++i) {
            carrossel->irPara(3 + i);
            QVERIFY(QTest::qWaitForWindowExposed(tela->window()));
            QWidget *pagina = paginas.at(i);
            QVERIFY(pagina->isVisible());
            QVERIFY2(inteiroDentro(pagina, carrossel), pagina->objectName().toUtf8().constData());
            QVERIFY2(pagina->height() >= 200, qPrintable(QString::number(pagina->height())));
        }
        // The two lists side by side each show their rows without a horizontal scroll bar.
        carrossel->irPara(3);
        QTableWidget *piores = tela->paginaProdutos()->tabelaPiores();
        QVERIFY2(piores->width() >= 250, qPrintable(QString::number(piores->width())));
        QVERIFY(!piores->horizontalScrollBar()->isVisible());
        QVERIFY2(piores->viewport()->height() >= 3 * piores->verticalHeader()->defaultSectionSize(),
                 qPrintable(QString::number(piores->viewport()->height())));
        QVERIFY(!tela->findChild<QScrollArea *>()->horizontalScrollBar()->isVisible());
        // Both header buttons stay inside the window.
        QVERIFY(inteiroDentro(tela->botaoAjustes(), tela->window()));
        QVERIFY(inteiroDentro(tela->botaoExportar(), tela->window()));
        carrossel->irPara(5);
        QVERIFY(tela->paginaDias()->grafico()->height() >= 150);

        // Every new control the keyboard reaches has a name for a screen reader.
        for (QWidget *w : QList<QWidget *>{piores, tela->paginaProdutos()->tabelaMelhores(),
                                           tela->paginaTerminais()->rolagem(), tela->botaoAjustes()}) {
            QVERIFY2(w->focusPolicy() & Qt::TabFocus, qPrintable(w->objectName()));
            QVERIFY2(!w->accessibleName().isEmpty() || !qobject_cast<QPushButton *>(w)->text().isEmpty(),
                     qPrintable(w->objectName()));
        }
        QVERIFY(tela->paginaTerminais()->grafico()->accessibleDescription().startsWith(u"T1: "_s + kMenos +
                                                                                       u"75"_s));
        // The focused list is drawn with a border of its own.
        piores->setFocus();
        QVERIFY(tela->paginaProdutos()->styleSheet().contains(u"QTableWidget:focus"_s));
    }

    void ajustesNaTela()
    {
        auto tela = abrirSemana();
        bool recusou = false;
        quandoAbrirDialogo([&](QWidget *janela) {
            auto *dialogo = qobject_cast<DialogoAjustesSatisfacao *>(janela);
            QVERIFY(dialogo);
            QCOMPARE(dialogo->campoMinimoVotos()->value(), 3);
            QCOMPARE(dialogo->campoMinutos()->value(), 60);
            for (QWidget *campo :
                 QList<QWidget *>{dialogo->campoMinimoVotos(), dialogo->campoLigado(),
                                  dialogo->campoMinutos(), dialogo->campoIndice(), dialogo->campoVotos(),
                                  dialogo->campoComando(), dialogo->campoLimite()})
                QVERIFY2(!campo->accessibleName().isEmpty() && (campo->focusPolicy() & Qt::TabFocus),
                         qPrintable(campo->objectName()));
            dialogo->campoMinimoVotos()->setValue(5);
            dialogo->campoVotos()->setValue(4);
            dialogo->campoIndice()->setValue(-20);
            dialogo->campoComando()->setText(u"/bin/avisar 'sem fim"_s);
            dialogo->botaoSalvar()->click();
            recusou = dialogo->isVisible() && dialogo->rotuloErro()->isVisible();
            dialogo->campoComando()->setText(u"/bin/avisar 'loja 3'"_s);
            dialogo->botaoSalvar()->click();
        });
        tela->botaoAjustes()->click();
        QVERIFY(recusou);
        QVERIFY(esperarCalculo(tela.get()));
        AjustesSatisfacao::esquecerValores();
        QCOMPARE(AjustesSatisfacao::minimoVotos(), 5);
        const RegraAlerta regra = AjustesSatisfacao::regraAlerta();
        QCOMPARE(regra.minimoVotos, 4);
        QCOMPARE(regra.indiceLimite, -20.0);
        QCOMPARE(regra.comando, u"/bin/avisar 'loja 3'"_s);
        QCOMPARE(AlertaSatisfacao::instancia().regra(), regra);
        // Counted again with the new minimum: no product has 5 votes.
        QCOMPARE(tela->paginaProdutos()->tabelaPiores()->rowCount(), 0);
        AjustesSatisfacao::definirMinimoVotos(3);
    }

    void periodoQueComecaSemMeiaNoite()
    {
        // The day's votes are counted, and the period reads as that day.
        gravarVoto(u"2018-11-04 01:00:00"_s, P1, 5, u"T1"_s);
        gravarVoto(u"2018-11-04 10:00:00"_s, P1, 4, u"T1"_s);
        auto tela = std::make_unique<TelaSatisfacao>(m_ambiente->janela());
        tela->show();
        QVERIFY(esperarCalculo(tela.get()));
        // What the date picker hands over: the chosen days at midnight, which does not exist here.
        tela->configFilter(QDateTime(QDate(2018, 11, 4), QTime(0, 0)),
                           QDateTime(QDate(2018, 11, 4), QTime(0, 0)));
        QVERIFY(esperarCalculo(tela.get()));
        QCOMPARE(tela->rotuloPeriodo()->text(), u"Exibindo dados de 04/11/2018 até 04/11/2018."_s);
        QCOMPARE(*tela->inicio(), QDateTime(QDate(2018, 11, 4), QTime(1, 0)));
        QCOMPARE(tela->relatorioDia().getTotal(), 2);
        QCOMPARE(tela->relatorioDia().getContadores(ChartDiaSemana::Domingo), (QList<int>{1, 1, 0, 0, 0}));
        QCOMPARE(tela->relatoriosAgrupados().size(), 4);
    }
};

QTEST_MAIN(TstPaginasSatisfacao)
#include "tst_paginasSatisfacao.moc"
