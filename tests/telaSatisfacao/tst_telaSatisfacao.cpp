// The satisfaction screen: period, tables, pie chart and legend, refresh and export.
#include "AjudaDialogos.h"
#include "AmbienteTeste.h"
#include "AvisosTeste.h"
#include "JanelaTeste.h"

#include "db/SatisfacaoEvento.h"
#include "db/iniciarTabelas.h"
#include "screens/TelaPrincipal.h"
#include "screens/satisfacao/CarrosselPaginas.h"
#include "screens/satisfacao/GraficoSatisfacao.h"
#include "screens/satisfacao/TabelaRelatorio.h"
#include "screens/satisfacao/TelaSatisfacao.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CalendarioIntervalo.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/IndicadorUtil.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/seletores_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QMap>
#include <QMutex>
#include <QPieSlice>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QtMath>

#include <atomic>
#include <cmath>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Friday 10 May 2024: the default period runs from Tuesday the 7th to Friday the 10th.
const QDateTime kAgora(QDate(2024, 5, 10), QTime(14, 30));

void gravarVoto(int nota, const QString &data)
{
    SatisfacaoEvento v;
    v.notaAvaliada = nota;
    v.dataEmitida = data;
    v.horaCheia = QDateTime::fromString(data, u"yyyy-MM-dd HH:mm:ss"_s).time().hour();
    v.terminalEmitida = u"kvn-01"_s;
    DaoSatisfacaoEvento().save(v);
}

// Votes in one statement: `quantos` of them one `passo` seconds apart from `primeiro` on, grades 1 to 5 in
// turn.
void gravarMuitos(int quantos, const QDateTime &primeiro, int passo)
{
    DbCore::instance().getDB().execute(
        u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1)"
        " INSERT INTO satisfacaoEvento(notaAvaliada, dataEmitida, horaCheia, terminalEmitida)"
        " SELECT 1 + i % 5, d, CAST(substr(d, 12, 2) AS INTEGER), 'kvn-01'"
        " FROM (SELECT i, datetime(?, '+' || (i * ?) || ' seconds') AS d FROM n)"_s,
        {quantos, primeiro.toString(u"yyyy-MM-dd HH:mm:ss"_s), passo});
}

bool esperarCalculo(TelaSatisfacao *tela)
{
    return QTest::qWaitFor([tela] { return !tela->calculando(); }, 30000);
}

// Picks a period in the "Filtrar Período" dialog.
void filtrar(TelaSatisfacao *tela, const QDate &de, const QDate &ate)
{
    quandoAbrirDialogo([de, ate](QWidget *dialogo) {
        auto *calendario = dialogo->findChild<CalendarioIntervalo *>();
        calendario->escolher(de);
        calendario->escolher(ate);
        botaoDoDialogo(dialogo, "botaoPositivo")->click();
    });
    tela->botaoFiltrar()->click();
}

QStringList legenda(TelaSatisfacao *tela, QList<bool> *destaques = nullptr)
{
    QStringList textos;
    for (IndicadorUtil *i : tela->findChildren<IndicadorUtil *>()) {
        textos << i->texto();
        if (destaques)
            *destaques << i->destacado();
    }
    return textos;
}

QStringList titulosDasFatias(TelaSatisfacao *tela)
{
    QStringList titulos;
    for (QPieSlice *f : tela->grafico()->fatias())
        titulos << f->label();
    return titulos;
}

} // namespace

class TstTelaSatisfacao : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;

    // The screen filling the window, once its first count is shown.
    std::unique_ptr<TelaSatisfacao> abrirTela()
    {
        auto tela = std::make_unique<TelaSatisfacao>(m_ambiente->janela());
        tela->resize(m_ambiente->janela()->size());
        tela->show();
        esperarCalculo(tela.get());
        return tela;
    }

private slots:
    void initTestCase() { m_ambiente = std::make_unique<JanelaTeste>(QSize(1280, 800)); }

    void init()
    {
        TelaSatisfacao::definirCalculo({});
        m_ambiente->janela()->resize(1280, 800);
        limparAviso();
        substituirSeletorPasta({});
        TelaSatisfacao::definirRelogio([] { return kAgora; });
        DaoSatisfacaoEvento().deleteWithWhere(u"1 = 1"_s, {});
    }

    void aberturaSemVotos()
    {
        auto tela = abrirTela();
        QCOMPARE(*tela->inicio(), QDateTime(QDate(2024, 5, 7), QTime(0, 0, 0)));
        QCOMPARE(*tela->fim(), QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59)));
        QCOMPARE(tela->rotuloPeriodo()->text(), u"Exibindo dados de 07/05/2024 até 10/05/2024."_s);
        QString titulo;
        QCOMPARE(avisoAtual(&titulo),
                 u"Os dados dos relatórios são atualizados automaticamente a cada 5 minutos."_s);
        QCOMPARE(titulo, u"Atualização de Dados Automática"_s);
        QCOMPARE(CamadaAvisos::instancia().avisoAtual()->duracaoMs(), 3000);
        QVERIFY(tela->timerAtualizacao()->isActive());
        QCOMPARE(tela->timerAtualizacao()->interval(), 5 * 60 * 1000);

        QCOMPARE(tela->botaoExportar()->text(), u"Exportar"_s);
        QCOMPARE(tela->botaoExportar()->toolTip(), u"Exportar dados para formato Excel"_s);
        QCOMPARE(tela->botaoFiltrar()->text(), u"Filtrar Período"_s);
        QCOMPARE(tela->botaoFiltrar()->toolTip(), u"Selecione o período que deseja filtrar os dados"_s);

        // Every row holds zeros; the weekday table lists all seven days, the hour table 9 to 18.
        QTableWidget *dia = tela->tabelaDia()->tabela();
        QCOMPARE(dia->rowCount(), 8);
        QCOMPARE(dia->horizontalHeaderItem(0)->text(), u"Dia da Semana"_s);
        QCOMPARE(dia->horizontalHeaderItem(5)->toolTip(), u"Péssimo"_s);
        QCOMPARE(tela->tabelaDia()->textosDaLinha(0),
                 QStringList({u"Segunda-Feira"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
        QCOMPARE(tela->tabelaDia()->textosDaLinha(7),
                 QStringList({u"Total"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
        QTableWidget *hora = tela->tabelaHora()->tabela();
        QCOMPARE(hora->rowCount(), 11);
        QCOMPARE(hora->horizontalHeaderItem(0)->text(), u"Horário"_s);
        QCOMPARE(hora->item(0, 0)->text(), u"09:00 - 10:00"_s);
        QCOMPARE(hora->item(9, 0)->text(), u"18:00 - 19:00"_s);

        QCOMPARE(tela->rotuloTotal()->text(), u"Total de Avaliações: 0"_s);
        const QList<QPieSlice *> fatias = tela->grafico()->fatias();
        QCOMPARE(fatias.size(), 1);
        QCOMPARE(fatias.first()->label(), QString());
        QCOMPARE(fatias.first()->brush().color(), GraficoSatisfacao::corSemDados());
        QCOMPARE(legenda(tela.get()), QStringList{u"Sem Dados"_s});
        QCOMPARE(tela->findChild<IndicadorUtil *>()->cor(), GraficoSatisfacao::corSemDados());

        // The carousel holds the two tables, the summary and the pages of products, terminals
        // and days (tst_paginasSatisfacao), and its arrows wrap around.
        CarrosselPaginas *carrossel = tela->carrossel();
        QCOMPARE(carrossel->quantidade(), 6);
        QCOMPARE(carrossel->height(), 480);
        QCOMPARE(carrossel->paginaAtual(), 0);
        carrossel->botaoAnterior()->click();
        QCOMPARE(carrossel->paginaAtual(), 5);
        carrossel->botaoProxima()->click();
        QCOMPARE(carrossel->paginaAtual(), 0);
        carrossel->pontos().at(1)->click();
        QCOMPARE(carrossel->paginaAtual(), 1);
        // For a screen reader: named arrows, and dots that are radio buttons named after their
        // pages, the current one checked.
        QCOMPARE(QAccessible::queryAccessibleInterface(carrossel->botaoAnterior())->text(QAccessible::Name),
                 u"Página anterior"_s);
        const QStringList paginas{u"Página 1: Relatório Semanal"_s, u"Página 2: Relatório Hora a Hora"_s,
                                  u"Página 3: Total de Avaliações"_s};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface *ponto = QAccessible::queryAccessibleInterface(carrossel->pontos().at(i));
            QCOMPARE(ponto->role(), QAccessible::RadioButton);
            QCOMPARE(ponto->text(QAccessible::Name), paginas.at(i));
            QCOMPARE(bool(ponto->state().checked), i == 1);
        }

        // The main window builds this screen for its tile.
        std::unique_ptr<QWidget> corpo(TelaPrincipal::getBody(JanelasTela::relatorioSatisfacao));
        QVERIFY(qobject_cast<TelaSatisfacao *>(corpo.get()));
    }

    void avisoDeAberturaEsperaAvisoAnterior()
    {
        // The warning shown when the campaign screen was left stays its time; the opening notice follows.
        displayWarningToast(u"Campanhas pendentes"_s, u"Há campanhas pendentes a serem salvas."_s);
        auto tela = abrirTela();
        QString titulo;
        QCOMPARE(avisoAtual(&titulo), u"Há campanhas pendentes a serem salvas."_s);
        delete CamadaAvisos::instancia().avisoAtual();
        QTRY_COMPARE(avisoAtual(&titulo),
                     u"Os dados dos relatórios são atualizados automaticamente a cada 5 minutos."_s);
        QCOMPARE(titulo, u"Atualização de Dados Automática"_s);
    }

    void pizzaELegendaComVotos()
    {
        gravarVoto(5, u"2024-05-07 00:00:00"_s);
        gravarVoto(5, u"2024-05-08 20:10:00"_s);
        gravarVoto(2, u"2024-05-10 23:59:59"_s);
        // Just outside the period on both sides.
        gravarVoto(1, u"2024-05-06 23:59:59"_s);
        gravarVoto(3, u"2024-05-11 00:00:00"_s);
        auto tela = abrirTela();

        QCOMPARE(titulosDasFatias(tela.get()), QStringList({u"66.7%"_s, u"33.3%"_s}));
        const QList<QPieSlice *> fatias = tela->grafico()->fatias();
        QCOMPARE(fatias.at(0)->brush().color(), Niveis::cor(NivelSatisfacao::Otimo));
        QCOMPARE(fatias.at(1)->brush().color(), Niveis::cor(NivelSatisfacao::Ruim));
        QCOMPARE(fatias.at(0)->value(), 2.0);
        QCOMPARE(legenda(tela.get()), QStringList({u"Ótimo"_s, u"Ruim"_s}));
        QCOMPARE(tela->rotuloTotal()->text(), u"Total de Avaliações: 3"_s);
        // Each title reads at 4.5:1 on its section (white on the green one was 1.4:1); a screen
        // reader gets the same as text.
        // The titles are drawn once the chart has its plot area, after the first layout.
        QMap<QString, QColor> corDoTitulo;
        const auto lerTitulos = [&] {
            corDoTitulo.clear();
            for (QGraphicsItem *item : tela->grafico()->chart()->childItems()) {
                if (auto *titulo = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                    corDoTitulo.insert(titulo->text(), titulo->brush().color());
            }
            return corDoTitulo.size();
        };
        QTRY_COMPARE(lerTitulos(), 2);
        QVERIFY(Tema::contraste(corDoTitulo.value(u"66.7%"_s), Niveis::cor(NivelSatisfacao::Otimo)) >= 4.5);
        QVERIFY(Tema::contraste(corDoTitulo.value(u"33.3%"_s), Niveis::cor(NivelSatisfacao::Ruim)) >= 4.5);
        QCOMPARE(tela->grafico()->accessibleDescription(), u"Ótimo: 66.7%; Ruim: 33.3%"_s);

        QCOMPARE(tela->tabelaDia()->textosDaLinha(1),
                 QStringList({u"Terça-Feira"_s, u"1"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
        QCOMPARE(tela->tabelaDia()->textosDaLinha(4),
                 QStringList({u"Sexta-Feira"_s, u"0"_s, u"0"_s, u"0"_s, u"1"_s, u"0"_s}));
        // The hour table gains 00:00, 20:00 and 23:00 in hour order; its total row is the period's.
        QTableWidget *hora = tela->tabelaHora()->tabela();
        QCOMPARE(hora->rowCount(), 14);
        QCOMPARE(hora->item(0, 0)->text(), u"00:00 - 01:00"_s);
        QCOMPARE(hora->item(11, 0)->text(), u"20:00 - 21:00"_s);
        QCOMPARE(hora->item(12, 0)->text(), u"23:00 - 00:00"_s);
        QCOMPARE(tela->tabelaHora()->textosDaLinha(13),
                 QStringList({u"Total"_s, u"2"_s, u"0"_s, u"0"_s, u"1"_s, u"0"_s}));

        // The pointer over a section touches it: its legend entry is highlighted and it is drawn
        // larger; leaving the chart releases it.
        tela->carrossel()->irPara(2);
        GraficoSatisfacao *grafico = tela->grafico();
        QVERIFY(QTest::qWaitFor(
            [grafico] { return grafico->isVisible() && grafico->chart()->plotArea().width() > 0; }));
        QCOMPARE(grafico->raioExterno(true) - grafico->raioExterno(false),
                 (GraficoSatisfacao::kRaioSecaoTocada - GraficoSatisfacao::kRaioSecao) * grafico->escala());
        // "Ruim" spans the last third of the turn, clockwise from 12 o'clock: its middle is at 300°.
        const QPointF centro = grafico->chart()->mapToScene(grafico->chart()->plotArea().center());
        const qreal raio =
            (GraficoSatisfacao::kRaioCentro * grafico->escala() + grafico->raioExterno(false)) / 2;
        const QPointF ruim = centro + QPointF(raio * std::sin(qDegreesToRadians(300.0)),
                                              -raio * std::cos(qDegreesToRadians(300.0)));
        QTest::mouseMove(grafico->viewport(), grafico->mapFromScene(ruim));
        QTRY_COMPARE(grafico->secaoTocada(), 1);
        QList<bool> destaques;
        legenda(tela.get(), &destaques);
        QCOMPARE(destaques, QList<bool>({false, true}));
        QTest::mouseMove(grafico->viewport(), QPoint(2, 2));
        QTRY_COMPARE(grafico->secaoTocada(), -1);
        destaques.clear();
        legenda(tela.get(), &destaques);
        QCOMPARE(destaques, QList<bool>({false, false}));
    }

    void percentuaisComUmaCasa_data()
    {
        QTest::addColumn<int>("contagem");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("um terco") << 1 << 3 << u"33.3%"_s;
        QTest::newRow("dois tercos") << 2 << 3 << u"66.7%"_s;
        QTest::newRow("tudo") << 4 << 4 << u"100.0%"_s;
        QTest::newRow("um sexto") << 1 << 6 << u"16.7%"_s;
    }

    void percentuaisComUmaCasa()
    {
        QFETCH(int, contagem);
        QFETCH(int, total);
        QFETCH(QString, titulo);
        QCOMPARE(GraficoSatisfacao::tituloPercentual(contagem, total), titulo);
    }

    void atualizacaoPeriodicaMantemPeriodo()
    {
        auto tela = abrirTela();
        QCOMPARE(tela->relatorioDia().getTotal(), 0);
        gravarVoto(4, u"2024-05-09 11:00:00"_s);
        // The clock moves on, the period does not.
        TelaSatisfacao::definirRelogio([] { return kAgora.addDays(5); });
        const int antes = tela->atualizacoes();
        tela->timerAtualizacao()->setInterval(20);
        QVERIFY(QTest::qWaitFor([&] { return tela->atualizacoes() > antes; }));
        QCOMPARE(tela->relatorioDia().getTotal(), 1);
        QCOMPARE(tela->rotuloPeriodo()->text(), u"Exibindo dados de 07/05/2024 até 10/05/2024."_s);
        QCOMPARE(legenda(tela.get()), QStringList{u"Bom"_s});
    }

    void filtrarPeriodo()
    {
        gravarVoto(3, u"2024-05-02 10:00:00"_s);
        auto tela = abrirTela();
        QCOMPARE(tela->relatorioDia().getTotal(), 0);

        // Cancelling keeps the period.
        quandoAbrirDialogo([](QWidget *dialogo) { botaoDoDialogo(dialogo, "botaoNegativo")->click(); });
        tela->botaoFiltrar()->click();
        QCOMPARE(tela->rotuloPeriodo()->text(), u"Exibindo dados de 07/05/2024 até 10/05/2024."_s);

        QDate ultimoDia;
        std::pair<QDate, QDate> preSelecionado;
        quandoAbrirDialogo([&](QWidget *dialogo) {
            auto *calendario = dialogo->findChild<CalendarioIntervalo *>();
            ultimoDia = calendario->maximumDate();
            preSelecionado = {calendario->inicio(), calendario->fim()};
            calendario->escolher(QDate(2024, 5, 1));
            calendario->escolher(QDate(2024, 5, 3));
            botaoDoDialogo(dialogo, "botaoPositivo")->click();
        });
        tela->botaoFiltrar()->click();
        QVERIFY(esperarCalculo(tela.get()));
        QCOMPARE(ultimoDia, kAgora.date());
        QCOMPARE(preSelecionado, std::make_pair(QDate(2024, 5, 7), QDate(2024, 5, 10)));
        QCOMPARE(*tela->inicio(), QDateTime(QDate(2024, 5, 1), QTime(0, 0, 0)));
        QCOMPARE(*tela->fim(), QDateTime(QDate(2024, 5, 3), QTime(23, 59, 59)));
        QCOMPARE(tela->rotuloPeriodo()->text(), u"Exibindo dados de 01/05/2024 até 03/05/2024."_s);
        QCOMPARE(tela->relatorioDia().getTotal(), 1);
        QCOMPARE(titulosDasFatias(tela.get()), QStringList{u"100.0%"_s});
    }

    void exportar()
    {
        gravarVoto(5, u"2024-05-08 20:10:00"_s);
        auto tela = abrirTela();
        const QString pasta = m_ambiente->caminho(u"relatorios"_s);
        QVERIFY(QDir().mkpath(pasta));
        QString tituloSeletor;
        std::optional<QString> escolha;
        substituirSeletorPasta([&](const QString &titulo, const QString &) {
            tituloSeletor = titulo;
            return escolha;
        });

        // No folder chosen: nothing is written and no notice appears.
        limparAviso();
        tela->botaoExportar()->click();
        QCOMPARE(tituloSeletor, u"Selecionar Diretório"_s);
        QVERIFY(avisoAtual().isEmpty());
        QVERIFY(QDir(pasta).isEmpty());

        escolha = pasta;
        const QString alvo = QDir(pasta).filePath(u"exportRelatorio.xlsx"_s);
        tela->botaoExportar()->click();
        QString titulo;
        QCOMPARE(avisoAtual(&titulo), u"Arquivo de exportação gerado com sucesso."_s);
        QCOMPARE(titulo, u"Sucesso"_s);
        QVERIFY(QFileInfo(alvo).size() > 0);
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{u"exportRelatorio.xlsx"_s});

        // A folder that is gone: the general failure notice.
        escolha = m_ambiente->caminho(u"naoExiste"_s);
        tela->botaoExportar()->click();
        QCOMPARE(avisoAtual(&titulo), u"Falha ao gerar arquivo de exportação."_s);
        QCOMPARE(titulo, u"Erro"_s);

        // A target the system refuses to replace: the "file open" notice. Root writes anyway.
        if (::geteuid() != 0) {
            escolha = pasta;
            QVERIFY(QFile::setPermissions(alvo, QFile::ReadOwner));
            tela->botaoExportar()->click();
            QFile::setPermissions(alvo, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(avisoAtual(), u"O arquivo está aberto em outro programa. Feche-o e tente novamente."_s);
        }
    }
    // A year of votes is counted on the worker: the loop keeps answering. The count waits at its
    // start until the loop has ticked five times, so on the loop it would never see a tick. The
    // check is structural (which thread counted, whether the loop ticked meanwhile); how long a
    // stall lasts is a timing and belongs to the window's benchmark.
    void anoContadoSemPrenderOLaco()
    {
        gravarMuitos(60000, QDateTime(QDate(2023, 5, 11), QTime(0, 0)), 525);
        auto tela = abrirTela();
        std::atomic_int ticksContando{0};
        std::atomic_bool contouNoLaco{false};
        TelaSatisfacao::definirCalculo(
            [&](const QDateTime &de, const QDateTime &ate, const std::atomic_bool *cancelar) {
                contouNoLaco = QThread::currentThread() == qApp->thread();
                QElapsedTimer espera;
                espera.start();
                while (ticksContando.load() < 5 && espera.elapsed() < 5000)
                    QThread::msleep(1);
                return calcularRelatoriosSatisfacao(de, ate, cancelar);
            });
        QTimer sonda;
        sonda.setInterval(5);
        connect(&sonda, &QTimer::timeout, this, [&] {
            if (tela->calculando())
                ++ticksContando;
        });
        sonda.start();

        filtrar(tela.get(), QDate(2023, 5, 11), QDate(2024, 5, 10));
        QVERIFY(tela->calculando());
        QVERIFY(esperarCalculo(tela.get()));
        sonda.stop();
        QVERIFY2(!contouNoLaco.load(), "a contagem rodou no laço de eventos");
        QVERIFY2(ticksContando.load() >= 5, "o laço de eventos não respondeu durante a contagem");
        QCOMPARE(tela->relatorioDia().getTotal(), 60000);
        QCOMPARE(tela->rotuloTotal()->text(), u"Total de Avaliações: 60000"_s);
        QVERIFY(!tela->marcaCarregando()->isVisible());
    }

    // One count at a time; a count whose period was replaced meanwhile is never shown, and a
    // refresh of the period under count starts nothing.
    void resultadoSuperadoNaoAparece()
    {
        gravarVoto(5, u"2024-05-08 10:00:00"_s);
        gravarVoto(1, u"2024-04-02 10:00:00"_s);
        QSemaphore liberar;
        QMutex trava;
        QList<QDate> periodos;
        std::atomic_int emCurso{0};
        std::atomic_int maximoEmCurso{0};
        TelaSatisfacao::definirCalculo(
            [&](const QDateTime &de, const QDateTime &ate, const std::atomic_bool *) {
                maximoEmCurso = std::max(maximoEmCurso.load(), ++emCurso);
                {
                    QMutexLocker l(&trava);
                    periodos << de.date();
                }
                liberar.tryAcquire(1, 10000);
                --emCurso;
                // Deaf to the cancel flag on purpose: the screen itself must drop the old result.
                return calcularRelatoriosSatisfacao(de, ate, nullptr);
            });
        auto tela = std::make_unique<TelaSatisfacao>(m_ambiente->janela());
        tela->resize(m_ambiente->janela()->size());
        tela->show();
        QVERIFY(tela->calculando());
        QTRY_VERIFY(tela->marcaCarregando()->isVisible());

        // Several refreshes of the period being counted.
        QSignalSpy refrescos(tela->timerAtualizacao(), &QTimer::timeout);
        tela->timerAtualizacao()->setInterval(5);
        QTRY_VERIFY(refrescos.count() >= 3);
        tela->timerAtualizacao()->stop();
        tela->configFilter(QDateTime(QDate(2024, 4, 1), QTime(0, 0)),
                           QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
        liberar.release(2);
        QVERIFY(esperarCalculo(tela.get()));

        QCOMPARE(periodos, (QList<QDate>{QDate(2024, 5, 7), QDate(2024, 4, 1)}));
        QCOMPARE(maximoEmCurso.load(), 1);
        QCOMPARE(tela->atualizacoes(), 1);
        QCOMPARE(legenda(tela.get()), QStringList{u"Péssimo"_s});
        QVERIFY(!tela->marcaCarregando()->isVisible());
    }

    // The hour table's "Total" row stays in sight: below all 24 rows when the window is tall
    // enough, fixed under the scrolling rows when it is not.
    void totalDaTabelaDeHorasSempreVisivel_data()
    {
        QTest::addColumn<QSize>("janela");
        QTest::addColumn<bool>("rolaLinhas");
        QTest::newRow("800x600") << QSize(800, 600) << true;
        QTest::newRow("1280x1200") << QSize(1280, 1200) << false;
    }

    void totalDaTabelaDeHorasSempreVisivel()
    {
        QFETCH(QSize, janela);
        QFETCH(bool, rolaLinhas);
        gravarMuitos(24, QDateTime(QDate(2024, 5, 8), QTime(0, 30)), 3600);
        m_ambiente->janela()->resize(janela);
        auto tela = abrirTela();
        tela->carrossel()->irPara(1);
        TabelaRelatorio *hora = tela->tabelaHora();
        QTRY_VERIFY(hora->rodape()->isVisible());
        QCOMPARE(hora->tabela()->rowCount(), 25);
        QCOMPARE(hora->textosDaLinha(24), QStringList({u"Total"_s, u"4"_s, u"5"_s, u"5"_s, u"5"_s, u"5"_s}));

        // The footer shows that row, inside the carousel's page and the screen's visible part.
        QTableView *rodape = hora->rodape();
        QCOMPARE(rodape->rowAt(rodape->viewport()->height() / 2), 24);
        QVERIFY(hora->tabela()->isRowHidden(24));
        const QRect naTela(rodape->mapTo(tela.get(), QPoint(0, 0)), rodape->size());
        QVERIFY2(
            tela->rect().contains(naTela),
            qPrintable(
                u"%1,%2 %3x%4"_s.arg(naTela.x()).arg(naTela.y()).arg(naTela.width()).arg(naTela.height())));
        QCOMPARE(rodape->columnWidth(0), hora->tabela()->columnWidth(0));
        QCOMPARE(hora->tabela()->verticalScrollBar()->isVisible(), rolaLinhas);
        if (!rolaLinhas)
            QVERIFY(tela->carrossel()->height() > int(janela.height() * 0.6));
    }
};

QTEST_MAIN(TstTelaSatisfacao)
#include "tst_telaSatisfacao.moc"
