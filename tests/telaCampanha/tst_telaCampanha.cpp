/*
 * Drives the campaign screen through its own widgets, with mouse clicks, typed text and answered
 * dialogs, and compares the outcome in three places: the widgets, the campaigns held by the shared
 * list controller, and the CSV files in a test data folder. Each test gets a new screen on an
 * empty, saved list, but the controller, the data folder parameter and the notice layer outlive
 * the tests. A dialog's answer is armed before the click that opens it. Loading, saving, media
 * checks and animations finish on the event loop, so their results are awaited with the QTRY
 * macros.
 */
#include "AjudaDialogos.h"
#include "AmbienteTeste.h"
#include "AvisosTeste.h"

#include "base/tarefas.h"
#include "controller/ListaCampanhasController.h"
#include "controller/valoresTelaCampanha.h"
#include "db/iniciarTabelas.h"
#include "model/campanha/Avisos.h"
#include "model/campanha/Multimidia.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/csv/CSVHelper.h"
#include "pacote/pastaDados.h"
#include "screens/campanha/AvisoCarregamento.h"
#include "screens/campanha/AvisoTrechosNaoEntendidos.h"
#include "screens/campanha/CaixaMidias.h"
#include "screens/campanha/FaixaAviso.h"
#include "screens/campanha/LinhaChips.h"
#include "screens/campanha/LinhaMidia.h"
#include "screens/campanha/LinhaTempoSemana.h"
#include "screens/campanha/PainelPreVisualizacao.h"
#include "screens/campanha/RotuloElidido.h"
#include "screens/campanha/TelaCampanha.h"
#include "screens/campanha/TileCampanha.h"
#include "screens/campanha/contadorNomeCampanha.h"
#include "screens/campanha/estiloCampanha.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "widgedsUteis/AvisoTooltipUtil.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CalendarioIntervalo.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/RotateButtonUtil.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/toast_uteis.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Gives an empty string when no notice is up, so a missing notice fails a comparison with a
// readable message instead of dereferencing null.
QString tituloAviso()
{
    AvisoToast *aviso = CamadaAvisos::instancia().avisoAtual();
    return aviso ? aviso->banner()->textoTitulo() : QString();
}

QString mensagemAviso()
{
    AvisoToast *aviso = CamadaAvisos::instancia().avisoAtual();
    return aviso ? aviso->banner()->textoMensagem() : QString();
}

// Returned as text so that "no notice" (empty) stays distinct from a notice of 0 ms; the caller
// converts its expected number the same way.
QString duracaoAviso()
{
    AvisoToast *aviso = CamadaAvisos::instancia().avisoAtual();
    return aviso ? QString::number(aviso->duracaoMs()) : QString();
}

// Searches the whole log for the text right after the error mark. The text may be just the
// beginning of a message, as with "Falha ao salvar as campanhas. - ", whose remainder depends on
// the cause.
bool logTemErro(const QString &texto)
{
    return QString::fromUtf8(lerArquivo(QStringLiteral("app.log")))
        .contains(QStringLiteral("|error|") + texto);
}

// The button of the card whose tooltip is exactly this text (chips and media lines).
QToolButton *botaoComDica(QWidget *tile, const QString &nome, const QString &dica)
{
    // Qt counts a widget as visible when its parents are shown too, so the card must be on a shown
    // screen. Null is returned when no button matches, and a caller that clicks the result needs
    // it to exist.
    for (QToolButton *botao : tile->findChildren<QToolButton *>(nome)) {
        if (botao->toolTip() == dica && botao->isVisible())
            return botao;
    }
    return nullptr;
}

// Names come in list order, which is the order the tests compare: a campaign added later must
// appear at the end.
QStringList nomesDaLista()
{
    QStringList nomes;
    for (const CampanhaPtr &campanha : *listaCampanhasController().getListaCampanhas())
        nomes << campanha->nomeCampanha;
    return nomes;
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot ending in _data
// fills the table for the test of the same name, which then runs once per row, with init() and
// cleanup() around every row. Helpers stay outside the slots section so that they are not taken
// for tests.
class TstTelaCampanha : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;
    // Declared after the environment, so that it is destroyed before it: members go in reverse
    // order. In normal running cleanup() has already emptied it.
    std::unique_ptr<TelaCampanha> m_tela;
    // Kept apart from the parameter because some tests clear the parameter, and init() needs the
    // path to set it again.
    QString m_pasta;

    // With the folder set, the subfolders are made at once, because tests write straight into the
    // CSV and "propaganda" folders. After clearing it, the folder getters must not be
    // dereferenced; tests that need a path read it before.
    void definirPastaDados(bool definida)
    {
        if (definida) {
            getParametroPastaUnificada().setParametro(m_pasta);
            criarSubPastas();
        } else {
            getParametroPastaUnificada().setParametro(std::nullopt);
        }
    }

    // Puts campaigns on screen without going through the files. The list object is const, but its
    // elements are shared pointers, so a test that keeps its own pointer sees the edits a card
    // makes to the campaign. The saved mark is set after the list, so each test starts with
    // nothing pending and can tell whether its own action changed that.
    void instalarLista(QList<CampanhaPtr> campanhas)
    {
        listaCampanhasController().setNewList(std::make_shared<const ListaCampanhas>(std::move(campanhas)));
        listaCampanhasController().setIsAllSaved(true);
        // Cards added to a shown column are shown by a queued call; edits count only on shown cards.
        QCoreApplication::processEvents();
    }

    TileCampanha *tile(int i) { return m_tela->tiles().at(i); }

private slots:
    // Runs once, before the first init(). The environment comes first because the path of the data
    // folder is taken from it, and the folder has to exist before its subfolders are made.
    void initTestCase()
    {
        m_ambiente = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        m_pasta = m_ambiente->caminho(QStringLiteral("dados"));
        QDir().mkpath(m_pasta);
    }

    // The folder and the empty list are in place before the screen is built, so its first state
    // does not depend on the previous test. Files left in the data folder are not removed here: a
    // test that cares about them writes its own. The notice layer is attached to the new window,
    // and the wait for exposure lets later clicks and visibility checks work on a window that is
    // really shown.
    void init()
    {
        definirPastaDados(true);
        instalarLista({});
        m_tela = std::make_unique<TelaCampanha>();
        m_tela->resize(1000, 700);
        m_tela->show();
        CamadaAvisos::instancia().instalar(m_tela.get());
        QVERIFY(QTest::qWaitForWindowExposed(m_tela.get()));
    }

    // Qt Test calls this after a failed test as well. Destroying the screen here matters because
    // assigning a new one in init() would build it while the old one was still alive, leaving two
    // screens on the same controller for a moment.
    void cleanup()
    {
        ++geracaoDosPassos();
        m_tela.reset();
    }

    // A check of the media files still running at exit would leave its coroutine behind (a
    // leak report); the last test starts one.
    void cleanupTestCase() { QTRY_COMPARE(listaCampanhasController().verificacoesEmAndamento(), 0); }

    // The banner is closed by a maximum height of 0 rather than by hiding it, so its title can be
    // read while it takes no room. The other tests follow that same height to know whether the
    // banner has opened or closed.
    void estadoInicialSemPendencias()
    {
        QVERIFY(m_tela->botaoAdicionar()->isEnabled());
        QVERIFY(!m_tela->botaoSalvar()->isEnabled());
        QVERIFY(!m_tela->botaoDescartar()->isEnabled());
        QCOMPARE(m_tela->caixaBanner()->maximumHeight(), 0);
        QCOMPARE(m_tela->banner()->textoTitulo(), QStringLiteral("Campanhas Pendentes"));
        // An empty list says how to begin.
        QVERIFY(m_tela->dicaListaVazia()->isVisible());
        QCOMPARE(
            m_tela->dicaListaVazia()->text(),
            QStringLiteral("Nenhuma campanha cadastrada. Use \"Adicionar Campanha\" para criar a primeira."));
        // QTimer counts in milliseconds: 300 * 1000 is a check every five minutes.
        QCOMPARE(m_tela->timerVerificacao()->interval(), 300 * 1000);
        QVERIFY(m_tela->timerVerificacao()->isActive());
    }

    // The counter gives the next number to try, and names are compared without regard to letter
    // case. Starting at 3 with "campanha5" in the list, the three clicks take 3 and 4, skip 5
    // because "Campanha5" would clash, and take 6, which leaves the counter at 7.
    void adicionarDaNomesConsecutivosPulandoOsUsados()
    {
        instalarLista({std::make_shared<CampanhaMarketModel>(QStringLiteral("campanha5"))});
        contadorNomeCampanha() = 3;
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        QCOMPARE(nomesDaLista(), (QStringList{QStringLiteral("campanha5"), QStringLiteral("Campanha3"),
                                              QStringLiteral("Campanha4"), QStringLiteral("Campanha6")}));
        QCOMPARE(contadorNomeCampanha(), 7);
        QCOMPARE(m_tela->tiles().size(), 4);
        QCOMPARE(tile(3)->campanha()->nomeCampanha, QStringLiteral("Campanha6"));
        // Pending: buttons enabled and the banner grows to its full height.
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        QVERIFY(m_tela->botaoSalvar()->isEnabled());
        QVERIFY(m_tela->botaoDescartar()->isEnabled());
        QTRY_VERIFY(m_tela->caixaBanner()->maximumHeight() > 20);
    }

    // Adding is refused at the click, before anything reaches the list, so the list stays empty
    // and nothing becomes pending. The next init() sets the folder again.
    void semPastaDeDadosNadaEAdicionado()
    {
        definirPastaDados(false);
        QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        QVERIFY(listaCampanhasController().getListaCampanhas()->isEmpty());
        QCOMPARE(mensagemAviso(),
                 QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
        QVERIFY(listaCampanhasController().getIsAllSaved());
    }

    // The first edit opens the banner: a second click at the same spot must reach the same
    // control (it used to land on a chip's remove button about 60 units lower), while the banner
    // grows, once it is open, and again when saving closes it.
    void bannerNaoMoveOQueEstaSobOPonteiro_data()
    {
        // Two layouts: a single card at the top of the column, and eight cards with the column
        // scrolled to the middle, where cards lie both above and below the view.
        QTest::addColumn<int>("campanhas");
        QTest::addColumn<bool>("rolar");
        QTest::newRow("lista curta no topo") << 1 << false;
        QTest::newRow("lista longa rolada") << 8 << true;
    }

    // Fixes one point of the window over a weekday box and demands that the same box stays under
    // it while the banner opens and closes. The point is in window coordinates, so a move of the
    // column or of the cards shows up as another widget at that point.
    void bannerNaoMoveOQueEstaSobOPonteiro()
    {
        QFETCH(int, campanhas);
        QFETCH(bool, rolar);
        QList<CampanhaPtr> lista;
        for (int i = 0; i < campanhas; ++i)
            lista << std::make_shared<CampanhaMarketModel>(QStringLiteral("Campanha%1").arg(i));
        // Read from the folder first, as at start-up: the strip that says the files were not read
        // would otherwise go at the save and move the cards by its own height.
        const QString csv = *getParametroPastaCSV() + QLatin1Char('/');
        // Both files are written empty, which reads as a list without campaigns and without a load
        // error.
        for (const QString &nome : {ArquivosCampanha::kArquivos, ArquivosCampanha::kAgendamento})
            escreverArquivo(csv + nome, "");
        executarAteFim(listaCampanhasController().updateListUI());
        QVERIFY(!listaCampanhasController().erroCarregamento());
        // Installed after the read, because reading puts the files' own (empty) list in place of
        // what was there.
        instalarLista(lista);
        QScrollBar *barra = m_tela->coluna()->verticalScrollBar();
        if (rolar) {
            // The range must be wide enough for a real middle position: with more than 200 units,
            // half leaves about 100 or more on each side, so neither end of the scroll bar holds
            // the column in place by itself.
            QTRY_VERIFY(barra->maximum() > 200);
            barra->setValue(barra->maximum() / 2);
        }
        // Lets pending layout and scroll events finish before positions are measured; a point
        // taken too early would be off for reasons unrelated to the banner.
        QTest::qWait(50);
        // A weekday box in sight, and the spot the pointer is on.
        QCheckBox *alvo = nullptr;
        for (TileCampanha *t : m_tela->tiles()) {
            auto *caixa = t->findChild<QCheckBox *>(QStringLiteral("dia_qua"));
            const QPoint centro = caixa->mapTo(m_tela->coluna()->viewport(), caixa->rect().center());
            // A widget scrolled out of the column still counts as visible for Qt, so its centre is
            // also checked against the viewport. The first card that passes is used.
            if (caixa->isVisible() && m_tela->coluna()->viewport()->rect().contains(centro)) {
                alvo = caixa;
                break;
            }
        }
        QVERIFY(alvo);
        const QPoint ponto = alvo->mapTo(m_tela.get(), alvo->rect().center());
        // Confirms the starting condition: the topmost widget at the point is the box itself, not
        // something lying over it.
        QCOMPARE(m_tela->childAt(ponto), alvo);
        const int valorAntes = barra->value();

        // Polls every 5 ms for up to one second, and leaves early once the banner has reached the
        // wanted state and the animation time plus 50 ms has gone by. Running out of time is not a
        // failure in here, so the caller checks the final height itself.
        auto esperarBanner = [&](bool aberto) {
            // Checked at every step of the animation, not only at its end.
            QElapsedTimer relogio;
            relogio.start();
            while (relogio.elapsed() < 1000) {
                QTest::qWait(5);
                QCOMPARE(m_tela->childAt(ponto), alvo);
                const bool chegou =
                    aberto ? m_tela->caixaBanner()->height() > 40 : m_tela->caixaBanner()->height() == 0;
                if (chegou && relogio.elapsed() > TelaCampanha::kAnimacaoBannerMs + 50)
                    break;
            }
        };
        // A campaign with no weekday rule shows all seven boxes ticked, so this first click
        // unticks one and makes the list pending, which opens the banner.
        QTest::mouseClick(alvo, Qt::LeftButton);
        QVERIFY(!alvo->isChecked());
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        esperarBanner(true);
        // QCOMPARE inside the lambda returns from the lambda alone. Without this check the test
        // would go on after a failure.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_tela->caixaBanner()->height() > 40);
        // The scroll position must be the same with the banner open: the box has to stay in place
        // without the user's position in the column being changed.
        QCOMPARE(barra->value(), valorAntes);

        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        QTRY_VERIFY(listaCampanhasController().getIsAllSaved());
        esperarBanner(false);
        QCOMPARE(m_tela->caixaBanner()->height(), 0);
    }

    // Four cards overfill the 700-unit-high window, so the fifth is added out of sight and the
    // column has to scroll. The click also makes the list pending, and the opening banner takes
    // height from the column during that scroll.
    void adicionarRolaAteONovoCardInteiro()
    {
        QList<CampanhaPtr> lista;
        for (int i = 0; i < 4; ++i)
            lista << std::make_shared<CampanhaMarketModel>(QStringLiteral("Campanha%1").arg(i));
        instalarLista(lista);
        // Saved: the banner opens while the column scrolls to the new card.
        QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        QCOMPARE(m_tela->tiles().size(), 5);
        TileCampanha *novo = tile(4);
        QWidget *viewport = m_tela->coluna()->viewport();
        auto inteiroEmVista = [&] {
            // The card's rectangle in viewport coordinates must lie wholly inside the viewport; a
            // card that is cut off at the bottom does not count.
            const QRect area(novo->mapTo(viewport, QPoint(0, 0)), novo->size());
            return viewport->rect().contains(area);
        };
        // Once the bouncing scroll is over, the card is whole in sight and the column at its end;
        // it used to end about 40 units short. The scroll is the screen's one animation besides
        // the banner's, and deletes itself when it stops.
        const auto rolando = [this] {
            // QPropertyAnimation derives from QVariantAnimation, so the search returns the
            // banner's animation too. The cast sorts it out, which leaves the scroll. A property
            // animation used for the scroll, or another plain one on the screen, would break this
            // test's way of telling them apart.
            for (auto *a : m_tela->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly)) {
                if (!qobject_cast<QPropertyAnimation *>(a))
                    return true;
            }
            return false;
        };
        // The start is awaited first: "not scrolling" is also true before the animation begins,
        // and the next wait would then pass at once.
        QTRY_VERIFY(rolando());
        QTRY_VERIFY_WITH_TIMEOUT(!rolando(), 10000);
        QTRY_VERIFY(inteiroEmVista());
        QCOMPARE(m_tela->coluna()->verticalScrollBar()->value(),
                 m_tela->coluna()->verticalScrollBar()->maximum());
    }

    // In a small window a 14-second notice covered the last card's buttons: the column can now be
    // scrolled until they are above it, and nothing jumps when the notice goes.
    void colunaRolaAlemDoAviso()
    {
        // Smaller than the 1000 by 700 set in init(), so that four cards overflow and the notice
        // covers part of the column.
        m_tela->resize(700, 500);
        QList<CampanhaPtr> lista;
        for (int i = 0; i < 4; ++i)
            lista << std::make_shared<CampanhaMarketModel>(QStringLiteral("Campanha%1").arg(i));
        instalarLista(lista);
        QScrollBar *barra = m_tela->coluna()->verticalScrollBar();
        QTRY_VERIFY(barra->maximum() > 0);
        // The reference for the whole test: the range grows beyond it while the notice is up and
        // comes back to it at the end.
        const int maximoSemAviso = barra->maximum();
        barra->setValue(maximoSemAviso);
        displayWarningToast(
            QStringLiteral("Arquivo(s) fora da proporção recomendada"),
            QStringLiteral("Arquivo(s) selecionado(s) estão fora da proporção recomendada (2:1) e "
                           "podem ser distorcidos no KVN."),
            ToastDuration::TOAST_SUPER_LONG);
        QTRY_VERIFY(barra->maximum() > maximoSemAviso);
        barra->setValue(barra->maximum());
        auto *apagar = tile(3)->findChild<QToolButton *>(QStringLiteral("apagarCampanha"));
        // Compares the button's bottom edge with the notice's top edge, both in window
        // coordinates, so the whole button must be clear of the notice.
        QTRY_VERIFY(apagar->mapTo(m_tela.get(), QPoint(0, apagar->height())).y() <=
                    CamadaAvisos::instancia().areaAviso().top());

        // This position lies beyond the range the column has without a notice. A scroll bar clamps
        // its value when its range shrinks, so giving the room up as soon as the notice closes
        // would make the cards jump.
        const int valor = barra->value();
        const QPoint ponto = apagar->mapTo(m_tela.get(), apagar->rect().center());
        QTest::mouseClick(CamadaAvisos::instancia().avisoAtual(), Qt::LeftButton);
        QTRY_VERIFY(!CamadaAvisos::instancia().avisoAtual());
        // Gives a late change of the range time to happen, so the comparison below does not pass
        // just because it came too early.
        QTest::qWait(50);
        QCOMPARE(barra->value(), valor);
        QCOMPARE(m_tela->childAt(ponto), apagar);
        // Scrolled back, the column gives the room up.
        barra->setValue(0);
        QTRY_COMPARE(barra->maximum(), maximoSemAviso);
    }

    // An empty error text means the name is accepted. The third row is the subtle one: the
    // campaign's own name in other letters is refused, and only the exact same text, as in the
    // fourth row, counts as unchanged.
    void validacoesDeNome_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("erro");
        QTest::newRow("vazio") << QString() << QStringLiteral("O nome da campanha precisa ser informado.");
        QTest::newRow("outra em maiusculas")
            << QStringLiteral("PASCOA") << QStringLiteral("Já existe uma campanha com esse nome.");
        QTest::newRow("propria em maiusculas")
            << QStringLiteral("NATAL") << QStringLiteral("Já existe uma campanha com esse nome.");
        QTest::newRow("inalterado") << QStringLiteral("Natal") << QString();
        QTest::newRow("novo") << QStringLiteral("Verao") << QString();
    }

    // The first card, "Natal", is asked about each text, with "Pascoa" as the other campaign. No
    // error comes back as an empty optional, which value_or turns into the empty string used in
    // the table.
    void validacoesDeNome()
    {
        QFETCH(QString, texto);
        QFETCH(QString, erro);
        instalarLista({std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal")),
                       std::make_shared<CampanhaMarketModel>(QStringLiteral("Pascoa"))});
        QCOMPARE(tile(0)->validarNome(texto).value_or(QString()), erro);
    }

    // Tries two names in one dialog. "NATAL" is refused, with the reason shown, and the dialog
    // stays open for the second try. "Natal 2026!" is accepted as "Natal2026", since spaces and
    // punctuation are not kept in the name.
    void renomearPeloDialogo()
    {
        instalarLista({std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"))});
        QString erroMostrado;
        // Armed before the click on the edit button, because the checks straight after that click
        // already need the dialog to have been answered. The lambda captures locals by reference,
        // which holds as long as it runs before the test returns.
        quandoAbrirDialogo([&](QWidget *dialogo) {
            auto *campo = dialogo->findChild<QLineEdit *>(QStringLiteral("campoTexto"));
            QCOMPARE(campo->text(), QStringLiteral("Natal"));
            campo->clear();
            QTest::keyClicks(campo, QStringLiteral("NATAL"));
            clicarNoDialogo(dialogo, "botaoPositivo");
            erroMostrado = dialogo->findChild<QLabel *>(QStringLiteral("erroValidacao"))->text();
            campo->clear();
            QTest::keyClicks(campo, QStringLiteral("Natal 2026!"));
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("editarNome"))->click();
        QCOMPARE(erroMostrado, QStringLiteral("Já existe uma campanha com esse nome."));
        QCOMPARE(listaCampanhasController().getListaCampanhas()->at(0)->nomeCampanha,
                 QStringLiteral("Natal2026"));
        QVERIFY(!listaCampanhasController().getIsAllSaved());
    }

    // Group names follow the same rule as campaign names: "LOJA1" and "Loja1" both clash with the
    // stored "loja1". A new group keeps the letters as typed and goes to the end of the list.
    void grupoEmOutraCaixaERecusado()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        campanha->agenda.listParametroGrupo = {QStringLiteral("loja1")};
        instalarLista({campanha});
        QVERIFY(tile(0)->verificarSeGrupoExiste(QStringLiteral("LOJA1")));
        QCOMPARE(tile(0)->validarGrupo(QStringLiteral("Loja1")).value_or(QString()),
                 QStringLiteral("Já existe um grupo com esse nome."));
        QCOMPARE(tile(0)->validarGrupo(QString()).value_or(QString()),
                 QStringLiteral("O nome do grupo precisa ser informado."));
        QVERIFY(!tile(0)->validarGrupo(QStringLiteral("Loja2")));
        quandoAbrirDialogo([](QWidget *dialogo) {
            QTest::keyClicks(dialogo->findChild<QLineEdit *>(QStringLiteral("campoTexto")),
                             QStringLiteral("Loja2"));
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarGrupo"))->click();
        QCOMPARE(campanha->agenda.listParametroGrupo,
                 (QStringList{QStringLiteral("loja1"), QStringLiteral("Loja2")}));
        // The model changes with the click, but the chips may be rebuilt a little later, so the
        // remove buttons are awaited.
        QTRY_COMPARE(tile(0)->findChildren<QToolButton *>(QStringLiteral("removerChip")).size(), 2);
    }

    // An empty weekday list means no restriction and is shown as all seven boxes ticked. Unticking
    // Tuesday therefore has to write the six other days into the list; merely removing Tuesday
    // from an empty list would change nothing.
    void regraDosDiasDaSemana()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        auto caixa = [this](const char *dia) {
            return tile(0)->findChild<QCheckBox *>(QStringLiteral("dia_") + QString::fromLatin1(dia));
        };
        QVERIFY(caixa("ter")->isChecked());
        caixa("ter")->click();
        QCOMPARE(campanha->agenda.listDiaSemana,
                 (QList<DiaSemana>{DiaSemana::seg, DiaSemana::qua, DiaSemana::qui, DiaSemana::sex,
                                   DiaSemana::sab, DiaSemana::dom}));
        QVERIFY(!caixa("ter")->isChecked());
        QVERIFY(caixa("seg")->isChecked());
        QVERIFY(!listaCampanhasController().getIsAllSaved());

        // Unchecking the last day leaves the campaign unrestricted again.
        campanha->agenda.listDiaSemana = {DiaSemana::sex};
        // The list was changed directly in the model, behind the card's back, so the card has to
        // be told to read it again.
        tile(0)->atualizar();
        QVERIFY(!caixa("seg")->isChecked());
        caixa("sex")->click();
        QVERIFY(campanha->agenda.listDiaSemana.isEmpty());
        for (const char *dia : {"seg", "ter", "qua", "qui", "sex", "sab", "dom"})
            QVERIFY2(caixa(dia)->isChecked(), dia);
    }

    // The start and the end are chosen separately, and cancelling the start does not end the
    // sequence. An end alone gives a range with an open beginning, shown as " - 18:30"; cancelling
    // both adds no range.
    void faixaHoraria_data()
    {
        QTest::addColumn<bool>("escolheInicio");
        QTest::addColumn<bool>("escolheFim");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("ambas canceladas") << false << false << QStringList();
        QTest::newRow("so o fim") << false << true << QStringList{QStringLiteral(" - 18:30")};
        QTest::newRow("as duas") << true << true << QStringList{QStringLiteral("08:15 - 18:30")};
    }

    void faixaHoraria()
    {
        QFETCH(bool, escolheInicio);
        QFETCH(bool, escolheFim);
        QFETCH(QStringList, chips);
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        QStringList ajudas;
        // Builds the answer for one dialog. The choice and the time are copied into the inner
        // lambda, since they are parameters that are gone when the dialog opens. The time is
        // entered before cancelling too, so a cancelled dialog must drop it.
        auto responder = [&ajudas](bool escolher, QTime hora) {
            return [&ajudas, escolher, hora](QWidget *dialogo) {
                ajudas << dialogo->findChild<QLabel *>(QStringLiteral("textoAjuda"))->text();
                dialogo->findChild<QTimeEdit *>(QStringLiteral("campoHora"))->setTime(hora);
                clicarNoDialogo(dialogo, escolher ? "botaoPositivo" : "botaoNegativo");
            };
        };
        // The second answer is armed after the first dialog has been answered, so 08:15 goes to
        // the start and 18:30 to the end.
        quandoAbrirDialogo([&](QWidget *dialogo) {
            responder(escolheInicio, QTime(8, 15))(dialogo);
            quandoAbrirDialogo(responder(escolheFim, QTime(18, 30)));
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarFaixa"))->click();
        QCOMPARE(ajudas, (QStringList{QStringLiteral("Inicio da faixa horária"),
                                      QStringLiteral("Fim da faixa horária")}));
        // A card that has no chips may have no chip line at all, so null is read as an empty list.
        auto *linha = tile(0)->findChild<LinhaChips *>();
        QCOMPARE(linha ? linha->textos() : QStringList(), chips);
        QCOMPARE(campanha->agenda.listRangeHora.size(), chips.size());
    }

    // A campaign without media can be saved; the notice is a warning, not a refusal. Both files
    // are written even so, and once the save is done the buttons are disabled and the banner
    // closes.
    void salvarSemMidiaAvisaEGravaOsDoisArquivos()
    {
        QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        QTRY_VERIFY(m_tela->caixaBanner()->maximumHeight() > 20);
        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        QTRY_VERIFY(listaCampanhasController().getIsAllSaved());
        const QString csv = *getParametroPastaCSV();
        QVERIFY(QFile::exists(csv + QLatin1Char('/') + ArquivosCampanha::kArquivos));
        QVERIFY(QFile::exists(csv + QLatin1Char('/') + ArquivosCampanha::kAgendamento));
        QCOMPARE(tituloAviso(), QStringLiteral("Campanhas sem mídia"));
        QCOMPARE(mensagemAviso(), QStringLiteral("Campanhas salvas sem arquivos de mídia."));
        QVERIFY(!m_tela->botaoSalvar()->isEnabled());
        QVERIFY(!m_tela->botaoDescartar()->isEnabled());
        QTRY_COMPARE(m_tela->caixaBanner()->maximumHeight(), 0);
    }

    // The campaign is saved first so that the files hold it. Deleting changes just the list in
    // memory and leaves the files alone until a save, which is what lets discarding read the
    // campaign back.
    void apagarEDescartarTrazDeVolta()
    {
        QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        const QString nome = nomesDaLista().at(0);
        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        QTRY_VERIFY(listaCampanhasController().getIsAllSaved());

        QString mensagem;
        quandoAbrirDialogo([&](QWidget *dialogo) {
            mensagem = dialogo->findChild<QLabel *>(QStringLiteral("mensagemDialogo"))->text();
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("apagarCampanha"))->click();
        QCOMPARE(mensagem, QStringLiteral("Deseja apagar a campanha '") + nome + QStringLiteral("'?"));
        QVERIFY(listaCampanhasController().getListaCampanhas()->isEmpty());
        QCOMPARE(mensagemAviso(), QStringLiteral("Campanha apagada."));
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        QTRY_VERIFY(m_tela->tiles().isEmpty());
        QVERIFY(m_tela->dicaListaVazia()->isVisible());

        // Discarding asks for its own confirmation, and the answer used for the deletion is
        // already spent, so another is armed.
        quandoAbrirDialogo([](QWidget *dialogo) { clicarNoDialogo(dialogo, "botaoPositivo"); });
        QTest::mouseClick(m_tela->botaoDescartar(), Qt::LeftButton);
        // The list is read from the files again, which ends on the event loop; the name is awaited
        // before the saved mark and the cards are checked.
        QTRY_COMPARE(nomesDaLista(), QStringList{nome});
        QTRY_VERIFY(listaCampanhasController().getIsAllSaved());
        QCOMPARE(mensagemAviso(), QStringLiteral("Alterações descartadas."));
        QCOMPARE(m_tela->tiles().size(), 1);
        QVERIFY(!m_tela->dicaListaVazia()->isVisible());
        QVERIFY(!m_tela->botaoSalvar()->isEnabled());
    }

    void adicionarMidiaCopiaEAvisaProporcao()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        // 4:1, outside the recommended proportion; outside the "propaganda" folder.
        const QString origem = m_ambiente->caminho(QStringLiteral("faixa.png"));
        QImage imagem(400, 100, QImage::Format_RGB32);
        imagem.fill(Qt::blue);
        QVERIFY(imagem.save(origem));
        QString inicio;
        // Stands in for the file dialog: it notes the folder the dialog would start in and returns
        // the prepared image. The replacement is shared by all cards and outlives this test, while
        // the lambda refers to local variables, so the end of the test puts in one that selects
        // nothing.
        TileCampanha::substituirSeletorArquivos(
            [&](QWidget *, const QString &, const QString &pasta, const QString &) {
                inicio = pasta;
                return QStringList{origem};
            });
        QString pergunta;
        quandoAbrirDialogo([&](QWidget *dialogo) {
            pergunta = dialogo->findChild<QLabel *>(QStringLiteral("mensagemDialogo"))->text();
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarMidia"))->click();
        // The campaign gets the file after the copy question has been answered, so the wait covers
        // the copying as well. The question is asked because the image lies outside the
        // "propaganda" folder.
        QTRY_COMPARE(campanha->listMultimidia.size(), 1);
        QCOMPARE(inicio, *getParametroPastaPropaganda());
        QCOMPARE(pergunta, QStringLiteral("Deseja copiar/sobrescrever o(s) arquivo(s) 'faixa.png' na pasta "
                                          "'propaganda'?"));
        QVERIFY(QFile::exists(*getParametroPastaPropaganda() + QStringLiteral("/faixa.png")));
        QCOMPARE(tituloAviso(), QStringLiteral("Arquivo(s) fora da proporção recomendada"));
        QCOMPARE(CamadaAvisos::instancia().avisoAtual()->duracaoMs(), 14000);
        QVERIFY(!listaCampanhasController().getIsAllSaved());

        // The same file again: identical to the copy, nothing asked, nothing added twice.
        auto perguntou = std::make_shared<bool>(false);
        quandoAbrirDialogo(
            [perguntou](QWidget *dialogo) {
                *perguntou = true;
                clicarNoDialogo(dialogo, "botaoNegativo");
            },
            QDeadlineTimer(400)); // gone before the check below
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarMidia"))->click();
        QTRY_VERIFY(!CamadaAvisos::instancia().esperaVisivel());
        // Longer than the handler's 400 ms limit, so a question that came late would have been
        // caught, and no handler is left waiting for the next dialog.
        QTest::qWait(600);
        QVERIFY(!*perguntou);
        QCOMPARE(campanha->listMultimidia.size(), 1);
        QTRY_VERIFY(tile(0)->findChild<QWidget *>(QStringLiteral("atualizarStatus")));
        TileCampanha::substituirSeletorArquivos(
            [](QWidget *, const QString &, const QString &, const QString &) { return QStringList(); });
    }

    // A period needs two different days. The same day picked twice, a start with no end and a
    // cancelled dialog each leave the campaign without a period, and so without a chip.
    void vigencia_data()
    {
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("periodo") << QDate(2026, 12, 1) << QDate(2026, 12, 24) << true
                                 << QStringList{QStringLiteral("01/12/2026 - 24/12/2026")};
        QTest::newRow("um dia so") << QDate(2026, 12, 5) << QDate(2026, 12, 5) << true << QStringList();
        QTest::newRow("so o inicio") << QDate(2026, 12, 5) << QDate() << true << QStringList();
        QTest::newRow("cancelado") << QDate(2026, 12, 1) << QDate(2026, 12, 24) << false << QStringList();
    }

    // Picks the dates in the calendar and then compares the chip, the model and the saved mark.
    // When no period results, the card must still say the campaign is active every day, and the
    // list must not become pending.
    void vigencia()
    {
        QFETCH(QDate, inicio);
        QFETCH(QDate, fim);
        QFETCH(bool, confirma);
        QFETCH(QStringList, chips);
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        QPair<QDate, QDate> inicial;
        quandoAbrirDialogo([&](QWidget *dialogo) {
            auto *calendario =
                dialogo->findChild<CalendarioIntervalo *>(QStringLiteral("calendarioIntervalo"));
            // Read before any pick: the calendar opens with today as both start and end, and the
            // picks below replace that range.
            inicial = {calendario->inicio(), calendario->fim()};
            // A click on the range's start begins a new range.
            calendario->escolher(inicio);
            if (fim.isValid())
                calendario->escolher(fim);
            clicarNoDialogo(dialogo, confirma ? "botaoPositivo" : "botaoNegativo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarVigencia"))->click();
        QCOMPARE(inicial, qMakePair(QDate::currentDate(), QDate::currentDate()));
        auto *linha = tile(0)->findChild<LinhaChips *>();
        // The chip line may exist but be hidden when it has nothing to show, so both cases are
        // read as an empty list.
        QCOMPARE(linha && linha->isVisible() ? linha->textos() : QStringList(), chips);
        auto *vazio = tile(0)->findChild<QLabel *>(QStringLiteral("regraVazia"));
        QCOMPARE(vazio->text(), QStringLiteral("Campanha ativa todos os dias."));
        QCOMPARE(vazio->isVisible(), chips.isEmpty());
        QCOMPARE(campanha->agenda.listRangeData.size(), chips.size());
        QCOMPARE(listaCampanhasController().getIsAllSaved(), chips.isEmpty());
        if (!chips.isEmpty()) {
            const RangeData &range = campanha->agenda.listRangeData.at(0);
            // The start is stored as midnight of its day. For the end the date alone is compared,
            // so its time of day is left open here.
            QCOMPARE(range.inicio, QDateTime(inicio, QTime(0, 0)));
            QCOMPARE(range.fim->date(), fim);
        }
    }

    // Removes a group chip and then both media lines, checking each time that the right entry goes
    // from the model and that the list becomes pending.
    void removerChipEMidiaMarcaPendente()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        campanha->agenda.listParametroGrupo = {QStringLiteral("Loja1"), QStringLiteral("Loja2")};
        campanha->listMultimidia = {Multimidia(QStringLiteral("a.png")), Multimidia(QStringLiteral("b.mp4"))};
        instalarLista({campanha});
        // Installed media set off checks of their files. Waiting for the count to reach zero keeps
        // their results from arriving in the middle of the removals.
        QTRY_COMPARE(listaCampanhasController().verificacoesEmAndamento(), 0);

        QToolButton *chip =
            botaoComDica(tile(0), QStringLiteral("removerChip"), QStringLiteral("Remover 'Loja1'"));
        QVERIFY(chip);
        chip->click();
        QCOMPARE(campanha->agenda.listParametroGrupo, QStringList{QStringLiteral("Loja2")});
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        QCOMPARE(tile(0)->findChild<LinhaChips *>()->textos(), QStringList{QStringLiteral("Loja2")});

        // Cleared by hand so that the media removal has to set the pending mark itself; otherwise
        // the one left by the chip would satisfy the check.
        listaCampanhasController().setIsAllSaved(true);
        QToolButton *midia =
            botaoComDica(tile(0), QStringLiteral("removerMidia"), QStringLiteral("Remover 'a.png'"));
        QVERIFY(midia);
        midia->click();
        QCOMPARE(campanha->listMultimidia.size(), 1);
        QCOMPARE(campanha->listMultimidia.at(0).nomeArquivo, QStringLiteral("b.mp4"));
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        auto *caixa = tile(0)->findChild<CaixaMidias *>();
        QCOMPARE(caixa->linhas().size(), 1);
        QCOMPARE(caixa->linhas().at(0)->midia().nomeArquivo, QStringLiteral("b.mp4"));
        QVERIFY(!tile(0)->findChild<QLabel *>(QStringLiteral("semArquivo"))->isVisible());

        // The last one: the box says so and the refresh button goes away.
        botaoComDica(tile(0), QStringLiteral("removerMidia"), QStringLiteral("Remover 'b.mp4'"))->click();
        QVERIFY(campanha->listMultimidia.isEmpty());
        QVERIFY(tile(0)->findChild<QLabel *>(QStringLiteral("semArquivo"))->isVisible());
        QTRY_VERIFY(!tile(0)->findChild<RotateButtonUtil *>(QStringLiteral("atualizarStatus")));
    }

    // A media check compares the list with what is in the folder at that moment. The file exists
    // when the list is installed, so the first state is OK; after it is deleted from outside, the
    // state stays as it was until the refresh button asks again.
    void atualizarStatusGiraEVerificaDeNovo()
    {
        const QString arquivo = *getParametroPastaPropaganda() + QStringLiteral("/oferta.png");
        QImage imagem(200, 100, QImage::Format_RGB32);
        imagem.fill(Qt::green);
        QVERIFY(imagem.save(arquivo));
        auto comMidia = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        comMidia->listMultimidia = {Multimidia(QStringLiteral("oferta.png"))};
        instalarLista({comMidia, std::make_shared<CampanhaMarketModel>(QStringLiteral("Pascoa"))});
        // A card without media has nothing to check and gets no refresh button.
        QVERIFY(!tile(1)->findChild<RotateButtonUtil *>(QStringLiteral("atualizarStatus")));
        // The media lines can appear after the card does, so an empty box gives no state instead
        // of an index out of range.
        auto estado = [this] {
            auto *caixa = tile(0)->findChild<CaixaMidias *>();
            return caixa->linhas().isEmpty() ? std::nullopt : caixa->linhas().at(0)->aviso()->estado();
        };
        QTRY_COMPARE(estado(), std::optional<Avisos>(Avisos::AVISO_OK));

        // Removed outside the program: the refresh button finds it out.
        QVERIFY(QFile::remove(arquivo));
        auto *botao = tile(0)->findChild<RotateButtonUtil *>(QStringLiteral("atualizarStatus"));
        QVERIFY(botao && botao->isVisible());
        QCOMPARE(botao->toolTip(), QStringLiteral("Atualizar status dos arquivos multimídia"));
        QTest::mouseClick(botao, Qt::LeftButton);
        // Checked straight after the click, before the event loop runs again, so the spinning and
        // the running check are seen while they are certain to be in progress.
        QVERIFY(botao->girando());
        QVERIFY(listaCampanhasController().verificacoesEmAndamento() > 0);
        QTRY_COMPARE(estado(), std::optional<Avisos>(Avisos::AVISO_NOT_IN_PROPAGANDA));
        QTRY_VERIFY(!botao->girando());
        // A check changes what is shown about the files, not the campaigns, so there is nothing to
        // save.
        QVERIFY(listaCampanhasController().getIsAllSaved());
    }

    // The first two cases show and log the same text for 6000 ms, since the user can act on it. In
    // the third, the notice is a general one for 4000 ms and the log carries its own message
    // followed by the cause.
    void falhasAoSalvar_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("duracao");
        const QString semPasta =
            QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações.");
        QTest::newRow("sem pasta de dados") << QStringLiteral("semPasta") << semPasta << semPasta << 6000;
        const QString aberto =
            QStringLiteral("Falha ao salvar, pois o arquivo 'CampanhaAgendamento.csv' está aberto "
                           "em outro programa. Feche o programa e tente novamente.");
        QTest::newRow("arquivo aberto") << QStringLiteral("aberto") << aberto << aberto << 6000;
        QTest::newRow("outra falha") << QStringLiteral("nome")
                                     << QStringLiteral("Falha ao carregar parametros do arquivos CSV.")
                                     << QStringLiteral("Falha ao salvar as campanhas. - ") << 4000;
    }

    // Every failed save must leave the list pending, the save button enabled and the banner open,
    // so that the user can remove the cause and try again without losing edits.
    void falhasAoSalvar()
    {
        QFETCH(QString, caso);
        QFETCH(QString, aviso);
        QFETCH(QString, log);
        QFETCH(int, duracao);
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        // An edit is needed first, because the save button is disabled while nothing is pending.
        tile(0)->findChild<QCheckBox *>(QStringLiteral("dia_dom"))->click();
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        const QString agendamento =
            *getParametroPastaCSV() + QLatin1Char('/') + ArquivosCampanha::kAgendamento;
        // The folder is cleared after the path above was read; a path asked for from here on would
        // not exist. The name in the last branch is set directly in the model, since its ';' is
        // the separator of the CSV fields.
        if (caso == QLatin1String("semPasta"))
            definirPastaDados(false);
        else if (caso == QLatin1String("aberto")) {
            // A folder in its place cannot be opened for writing, even by root.
            QFile::remove(agendamento);
            // Removed so that the end of the test can tell whether the failed save wrote it: the
            // file being there could then come from this save alone.
            QFile::remove(*getParametroPastaCSV() + QLatin1Char('/') + ArquivosCampanha::kArquivos);
            QVERIFY(QDir().mkpath(agendamento));
        } else
            campanha->nomeCampanha = QStringLiteral("Na;tal"); // the files cannot hold it

        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        QTRY_COMPARE(mensagemAviso(), aviso);
        QCOMPARE(duracaoAviso(), QString::number(duracao));
        QVERIFY(logTemErro(log));
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        QVERIFY(m_tela->botaoSalvar()->isEnabled());
        QTRY_VERIFY(m_tela->caixaBanner()->maximumHeight() > 20);
        if (caso == QLatin1String("aberto")) {
            // The folder standing in for the file has to go, or no later test could write the
            // schedule. The other file must still be missing: when one of the two cannot be
            // written, neither is.
            QVERIFY(QDir(agendamento).removeRecursively());
            QVERIFY(!QFile::exists(*getParametroPastaCSV() + QLatin1Char('/') + ArquivosCampanha::kArquivos));
        }
    }

    void falhaAoDescartarMantemTudo()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        tile(0)->findChild<QCheckBox *>(QStringLiteral("dia_dom"))->click();
        // A shared pointer to the list, so the comparison at the end is by identity: after the
        // failure the controller must hold the very same list, not an equal copy.
        const ListaCampanhasPtr antes = listaCampanhasController().getListaCampanhas();
        // Without a data folder there is nothing to read back. The discard has to fail without
        // touching the edits in memory.
        definirPastaDados(false);
        quandoAbrirDialogo([](QWidget *dialogo) {
            QCOMPARE(dialogo->findChild<QLabel *>(QStringLiteral("mensagemDialogo"))->text(),
                     QStringLiteral("As alterações não salvas serão descartadas."));
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        QTest::mouseClick(m_tela->botaoDescartar(), Qt::LeftButton);
        QTRY_COMPARE(mensagemAviso(), QStringLiteral("Falha ao descartar alterações."));
        QVERIFY(logTemErro(QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações.")));
        QCOMPARE(listaCampanhasController().getListaCampanhas(), antes);
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        QVERIFY(m_tela->botaoDescartar()->isEnabled());
    }

    // Presses on a chip's text, moves in steps and expects the line to scroll by exactly the
    // distance of the pointer, without the drag being taken for a click on a chip.
    void linhaDeChipsArrastaComOMouse()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        for (int i = 0; i < 30; ++i)
            campanha->agenda.listParametroGrupo << QStringLiteral("GrupoDaLoja%1").arg(i);
        instalarLista({campanha});
        auto *linha = tile(0)->findChild<LinhaChips *>();
        QScrollBar *barra = linha->horizontalScrollBar();
        // Thirty groups make the line far wider than the card. The drag of 150 units must fit in
        // the range, or the final value would be clamped.
        QTRY_VERIFY(barra->maximum() > 200);
        QCOMPARE(barra->value(), 0);
        // Grabbed on a chip's text, dragged 150 units to the left.
        QWidget *texto = linha->findChild<QLabel *>(QStringLiteral("textoChip"));
        QTest::mousePress(texto, Qt::LeftButton, {}, texto->rect().center());
        // The pointer's way is fixed on the line; the chips move along while the line scrolls,
        // so each position is mapped at the time of its event.
        const QPoint inicio = texto->mapTo(linha->viewport(), texto->rect().center());
        // Gives the pointer's place in the label's own coordinates at this moment. After the first
        // step the line has scrolled 30 and the label has moved 30 to the left, so at dx = 60 the
        // pointer is 30, not 60, left of where it was pressed on the label.
        auto naLinha = [&](int dx) { return texto->mapFrom(linha->viewport(), inicio - QPoint(dx, 0)); };
        for (int dx = 30; dx <= 150; dx += 30)
            QTest::mouseMove(texto, naLinha(dx));
        QTest::mouseRelease(texto, Qt::LeftButton, {}, naLinha(150));
        QCOMPARE(barra->value(), 150);
        // A drag never removes a chip, nor changes the campaign.
        QCOMPARE(campanha->agenda.listParametroGrupo.size(), 30);
        QVERIFY(listaCampanhasController().getIsAllSaved());
    }

    // A card exists as soon as the list is set, but its widgets are made when it comes into view
    // or when the program has nothing else to do. This keeps a long list quick to open.
    void cardsForaDeVistaSaoFeitosAoRolarOuQuandoOcioso()
    {
        QList<CampanhaPtr> campanhas;
        for (int i = 0; i < 30; ++i)
            campanhas << std::make_shared<CampanhaMarketModel>(QStringLiteral("Campanha%1").arg(i));
        // Set directly rather than through instalarLista(), whose processEvents() would give idle
        // time in which the last card could already be built.
        listaCampanhasController().setNewList(std::make_shared<const ListaCampanhas>(campanhas));
        listaCampanhasController().setIsAllSaved(true);
        QCOMPARE(m_tela->tiles().size(), 30);
        QVERIFY(tile(0)->construido());
        QVERIFY(!tile(29)->construido());
        // Edited while it has no widgets yet: built later, it shows the campaign as it is then.
        tile(29)->controller().addToAgendaListParametroGrupo(QStringLiteral("Loja9"));
        QScrollBar *barra = m_tela->coluna()->verticalScrollBar();
        QTRY_VERIFY(barra->maximum() > 0);
        barra->setValue(barra->maximum());
        // No wait here: scrolling must build the cards it brings into view at once, so that an
        // empty card is not seen.
        QVERIFY(tile(29)->construido());
        QCOMPARE(tile(29)->findChild<RotuloElidido *>(QStringLiteral("nomeCampanha"))->textoCompleto(),
                 QStringLiteral("Campanha29"));
        QCOMPARE(tile(29)->findChild<LinhaChips *>()->textos(), QStringList{QStringLiteral("Loja9")});
        // The others follow while the program is idle, at the height they had been given.
        const int altura = tile(15)->height();
        auto todosFeitos = [this] {
            const QList<TileCampanha *> tiles = m_tela->tiles();
            return std::all_of(tiles.begin(), tiles.end(), [](TileCampanha *t) { return t->construido(); });
        };
        QTRY_VERIFY(todosFeitos());
        QTRY_COMPARE(tile(15)->height(), altura);
    }

    // The preview answers for the campaigns as they are on screen and follows a card's edits.
    void preVisualizacaoSegueEdicoesDosCards()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        campanha->agenda.listDiaSemana = {DiaSemana::seg};
        campanha->agenda.listParametroGrupo = {QStringLiteral("Loja1")};
        instalarLista({campanha, std::make_shared<CampanhaMarketModel>(QStringLiteral("Ofertas"))});
        // The panel does not exist until it is asked for, and it is gone again after being closed,
        // as the end of the test shows.
        QVERIFY(!m_tela->painelPreVisualizacao());
        QTest::mouseClick(m_tela->botaoPreVisualizar(), Qt::LeftButton);
        PainelPreVisualizacao *painel = m_tela->painelPreVisualizacao();
        QVERIFY(painel && painel->isVisible());
        // The panel must leave the main window usable, because the cards are edited while it is
        // open.
        QVERIFY(!painel->isModal());
        QVERIFY(painel->avisoPendente()->isHidden());

        painel->dataHora()->setDateTime(QDateTime(QDate(2026, 12, 26), QTime(10, 0))); // a Saturday
        QComboBox *grupo = painel->grupo();
        // The choices are "sem grupo" followed by the groups found in the campaigns, so index 1 is
        // "Loja1".
        QCOMPARE(grupo->count(), 2);
        QCOMPARE(grupo->itemText(0), QStringLiteral("sem grupo"));
        grupo->setCurrentIndex(1);
        // Both changes are evaluated together on the next turn of the loop.
        QTRY_COMPARE(painel->linhaTempo()->dias().at(0).data, QDate(2026, 12, 26));
        // On that Saturday "Natal" fails on its weekday, as it is limited to Mondays, although its
        // group matches. "Ofertas" has no rules and is active for any day and group.
        QCOMPARE(painel->situacao(0), QStringLiteral("Inativa — dia da semana não marcado"));
        QCOMPARE(painel->situacao(1), QStringLiteral("Ativa"));
        QCOMPARE(painel->linhaTempo()->dias().size(), 7);
        QCOMPARE(painel->linhaTempo()->dias().at(0).barras.size(), 1); // Ofertas only
        // The timeline starts on the chosen day, 26 December, so index 2 is Monday the 28th.
        QCOMPARE(painel->linhaTempo()->dias().at(2).barras.size(), 2); // Monday: both

        // Ticking Saturday on the card: the answer changes, marked as not saved yet.
        tile(0)->findChild<QCheckBox *>(QStringLiteral("dia_sab"))->click();
        QTRY_COMPARE(painel->situacao(0), QStringLiteral("Ativa"));
        QVERIFY(!painel->avisoPendente()->isHidden());
        QCOMPARE(painel->linhaTempo()->dias().at(0).barras.size(), 2);
        // Half the width and 30 units down falls on the bar of "Natal" in the first row; the bar
        // spans the whole day, so the exact horizontal place does not matter.
        QCOMPARE(painel->linhaTempo()->dicaEm(QPoint(painel->linhaTempo()->width() / 2, 30)),
                 QStringLiteral("Natal — sab 26/12, 00:00 às 24:00"));

        // A group added on a card is offered; the group letter case does not matter.
        tile(0)->controller().addToAgendaListParametroGrupo(QStringLiteral("loja2"));
        QTRY_COMPARE(grupo->count(), 3);
        // The choices have grown to three, and the group picked earlier must still be the selected
        // one.
        QCOMPARE(grupo->currentText(), QStringLiteral("Loja1"));
        grupo->setCurrentIndex(0);
        // With no group chosen, a campaign limited to groups is not shown, even on a day that is
        // now ticked.
        QTRY_COMPARE(painel->situacao(0), QStringLiteral("Inativa — grupo não incluído"));

        // Saved: the mark goes; the button brings the same panel back to the front.
        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        // The mark depends on the saved state, so it goes with the save even though the answers on
        // the panel stay the same.
        QTRY_VERIFY(painel->avisoPendente()->isHidden());
        QTest::mouseClick(m_tela->botaoPreVisualizar(), Qt::LeftButton);
        QCOMPARE(m_tela->painelPreVisualizacao(), painel);
        painel->close();
        QTRY_VERIFY(!m_tela->painelPreVisualizacao());
    }

    // Its one period lies wholly in December 2020, so no future day can match it. The campaign
    // without periods has no end and shows no strip.
    void cardDeCampanhaQueNaoVoltaAvisa()
    {
        auto encerrada = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal2020"));
        const RangeData periodo{QDateTime(QDate(2020, 12, 1), QTime(0, 0)),
                                QDateTime(QDate(2020, 12, 25), QTime(0, 0))};
        encerrada->agenda.listRangeData = {periodo};
        instalarLista({std::make_shared<CampanhaMarketModel>(QStringLiteral("Sempre")), encerrada});
        QVERIFY(tile(0)->avisoEncerrada()->isHidden());
        FaixaAviso *aviso = tile(1)->avisoEncerrada();
        QVERIFY(aviso->isVisible());
        QCOMPARE(aviso->texto(),
                 QStringLiteral("Esta campanha não será mais exibida: todos os períodos já terminaram."));
        // The two cards differ by the strip alone, so the height must grow by exactly the strip's
        // own height.
        QTRY_COMPARE(tile(1)->height(), tile(0)->height() + TileCampanha::alturaAvisoEncerrada());
        // Removing the last period lifts the date restriction, so the campaign can be shown again
        // and the strip goes at once.
        tile(1)->controller().removeFromAgendaListRangeData(periodo);
        QVERIFY(aviso->isHidden());
    }

    // A campaign file from a spreadsheet in a Windows code page: the screen says why nothing
    // was loaded, refuses to save over the file, and loads it once it is mended.
    void listaQueNaoCarregouDizPorQueENaoSalva()
    {
        const QString csv = *getParametroPastaCSV() + QLatin1Char('/');
        // In UTF-8 the byte e7 opens a three-byte character and must be followed by continuation
        // bytes; e3 is not one, so the file cannot be read as UTF-8. The bytes are kept in a
        // variable to prove later that a refused save left them as they were.
        const QByteArray planilha("Promo\xe7\xe3o;a.jpg\n");
        escreverArquivo(csv + ArquivosCampanha::kArquivos, planilha);
        escreverArquivo(csv + ArquivosCampanha::kAgendamento, "Promo\xe7\xe3o;;;;\n");
        try {
            // The load reports an unreadable file by throwing, and the exception comes out through
            // the wait. Reaching the line after it means the file was accepted.
            executarAteFim(listaCampanhasController().updateListUI());
            QFAIL("carregou um arquivo que não é UTF-8");
        } catch (const CSVException &) {
        }
        AvisoCarregamento *aviso = m_tela->avisoCarregamento();
        QVERIFY(aviso->isVisible());
        QVERIFY2(aviso->texto().contains(
                     QStringLiteral("O arquivo 'CampanhaArquivos.csv' não está em UTF-8 (linha 1)")),
                 qPrintable(aviso->texto()));
        QVERIFY(aviso->texto().contains(QStringLiteral("Salvar fica bloqueado")));
        // The empty list says why, not "Nenhuma campanha cadastrada", and nothing can be added
        // that could not be saved.
        QVERIFY(m_tela->dicaListaVazia()->isVisible());
        QCOMPARE(m_tela->dicaListaVazia()->text(), TelaCampanha::textoNaoCarregadas());
        QVERIFY(!m_tela->botaoAdicionar()->isEnabled());

        // Edits pending all the same (a list installed before): saving is refused.
        listaCampanhasController().setIsAllSaved(false);
        // The button is enabled because of the pending mark, so the refusal has to come from the
        // save itself: the empty list in memory does not stand for what is in the files, and
        // writing it would erase them.
        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        QTRY_VERIFY(mensagemAviso().startsWith(QStringLiteral("Nada foi salvo")));
        QCOMPARE(lerArquivo(csv + ArquivosCampanha::kArquivos), planilha);
        QVERIFY(!listaCampanhasController().getIsAllSaved());

        escreverArquivo(csv + ArquivosCampanha::kArquivos, "Promoção;a.jpg\n");
        escreverArquivo(csv + ArquivosCampanha::kAgendamento, "Promoção;;;;\n");
        quandoAbrirDialogo([](QWidget *dialogo) { clicarNoDialogo(dialogo, "botaoPositivo"); });
        // The strip still describes the last load. The files have been mended on disk, but the
        // screen does not know it until they are read again.
        QVERIFY(aviso->botaoConverter()->isVisible());
        aviso->botaoRecarregar()->click();
        QTRY_COMPARE(nomesDaLista(), QStringList{QStringLiteral("Promoção")});
        QTRY_COMPARE(mensagemAviso(), QStringLiteral("Campanhas carregadas."));
        QVERIFY(aviso->isHidden());
        QVERIFY(listaCampanhasController().getIsAllSaved());
        QVERIFY(m_tela->botaoAdicionar()->isEnabled());
    }

    // Both files from a spreadsheet in Windows-1252: each is shown converted, then written in
    // UTF-8 once confirmed, and the campaigns load with their accented weekdays.
    void conversaoDeWindows1252()
    {
        const QString csv = *getParametroPastaCSV() + QLatin1Char('/');
        escreverArquivo(csv + ArquivosCampanha::kArquivos, "Promo\xe7\xe3o;a.jpg\r\n");
        // The letters b, a and d are written as escapes because they are also hexadecimal digits:
        // right after \xe1 the compiler would take them as part of the same escape.
        escreverArquivo(csv + ArquivosCampanha::kAgendamento, "Promo\xe7\xe3o;;;s\xe1\x62\x61\x64o,ter;\r\n");
        QVERIFY_THROWS_EXCEPTION(CSVException, executarAteFim(listaCampanhasController().updateListUI()));
        AvisoCarregamento *aviso = m_tela->avisoCarregamento();
        QVERIFY(aviso->botaoConverter()->isVisible());

        QString mensagem;
        // Keeps the text of the dialog before confirming. It is armed anew for each conversion, as
        // each asks its own question.
        auto confirmar = [&](QWidget *dialogo) {
            mensagem = dialogo->findChild<QLabel *>(QStringLiteral("mensagemDialogo"))->text();
            clicarNoDialogo(dialogo, "botaoPositivo");
        };
        quandoAbrirDialogo(confirmar);
        aviso->botaoConverter()->click();
        QVERIFY2(mensagem.contains(QStringLiteral("linha 1: Promoção;a.jpg")), qPrintable(mensagem));
        // Only the encoding changes: the fields and the \r\n line ending are written back as they
        // were.
        QCOMPARE(lerArquivo(csv + ArquivosCampanha::kArquivos), QByteArray("Promoção;a.jpg\r\n"));
        QTRY_VERIFY(aviso->texto().contains(QStringLiteral("'CampanhaAgendamento.csv' não está em UTF-8")));

        quandoAbrirDialogo(confirmar);
        aviso->botaoConverter()->click();
        QVERIFY(mensagem.contains(QStringLiteral("linha 1: Promoção;;;sábado,ter;")));
        QTRY_COMPARE(nomesDaLista(), QStringList{QStringLiteral("Promoção")});
        // The days keep the order of the file, "sábado,ter", and are not sorted into week order.
        QCOMPARE(listaCampanhasController().getListaCampanhas()->first()->agenda.listDiaSemana,
                 (QList<DiaSemana>{DiaSemana::sab, DiaSemana::ter}));
        QVERIFY(aviso->isHidden());
    }

    // A dated campaign whose period was not understood became an every-day one on the next save,
    // and only a 14-second notice said so: a strip stays until the save (or a clean load), and
    // the card says what it will lose.
    void trechosNaoEntendidosFicamAteSalvar()
    {
        const QString csv = *getParametroPastaCSV() + QLatin1Char('/');
        escreverArquivo(csv + ArquivosCampanha::kArquivos, "Natal\nOfertas\n");
        // Month 13 and day 40 make both ends of the period impossible. The line is still loaded,
        // without the period, so the campaign would count as unrestricted.
        escreverArquivo(csv + ArquivosCampanha::kAgendamento,
                        "Natal;01/13/2026-40/12/2026;;;\nOfertas;;;;\n");
        executarAteFim(listaCampanhasController().updateListUI());
        // Closes the passing notice, so what is checked below is the strip and the card's own
        // line, which have to stay without it.
        limparAviso();
        QTRY_COMPARE(m_tela->tiles().size(), 2);
        QVERIFY(m_tela->avisoTrechos()->isVisible());
        QVERIFY2(m_tela->avisoTrechos()->texto().contains(QStringLiteral(
                     "CampanhaAgendamento.csv, linha 1 (Natal): não foi possível ler o período "
                     "\"01/13/2026-40/12/2026\"")),
                 qPrintable(m_tela->avisoTrechos()->texto()));
        QTRY_VERIFY(tile(0)->avisoTrechos()->isVisible());
        QCOMPARE(tile(0)->avisoTrechos()->texto(),
                 QStringLiteral(
                     "o período '01/13/2026-40/12/2026' não foi entendido e será descartado ao salvar"));
        QVERIFY(tile(1)->avisoTrechos()->isHidden());
        // Renamed, the card keeps its line; edits elsewhere do not end it.
        tile(0)->controller().setNomeCampanha(QStringLiteral("Natal2"));
        QVERIFY(tile(0)->avisoTrechos()->isVisible());
        QVERIFY(m_tela->avisoTrechos()->isVisible());

        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        QTRY_VERIFY(m_tela->avisoTrechos()->isHidden());
        QVERIFY(tile(0)->avisoTrechos()->isHidden());
        // The schedule now has an empty period field for the renamed campaign: the text that was
        // not understood is dropped by this save, which is why both warnings end here and not
        // earlier.
        QCOMPARE(lerArquivo(csv + ArquivosCampanha::kAgendamento), QByteArray("Natal2;;;;\nOfertas;;;;\n"));
        limparAviso();
    }

    // "Sem arquivo carregado" on the dark media box reached 3.8:1.
    void textoDaCaixaVaziaLegivel()
    {
        instalarLista({std::make_shared<CampanhaMarketModel>(QStringLiteral("Vazia"))});
        auto *texto = tile(0)->findChild<QLabel *>(QStringLiteral("semArquivo"));
        QVERIFY(texto->isVisible());
        // A QLabel paints its text with the WindowText role, so the colour is taken from the label
        // itself and compared with the background of the media box.
        QVERIFY(Tema::contraste(texto->palette().color(QPalette::WindowText),
                                EstiloCampanha::corFundoMidias()) >= 4.5);
    }

    // Each day of the preview's timeline is read as text, and reached by Tab.
    void linhaDoTempoComoTexto()
    {
        // Ranges are in minutes from midnight: 24 * 60 is the end of the day, and 8 * 60 to 12 *
        // 60 reads as 08:00–12:00. A campaign may have several ranges in one day, which the text
        // joins with "e".
        LinhaTempoSemana::Barra ofertas{QStringLiteral("Ofertas"), Qt::red, {{0, 24 * 60}}};
        LinhaTempoSemana::Barra natal{
            QStringLiteral("Natal"), Qt::blue, {{8 * 60, 12 * 60}, {14 * 60, 16 * 60}}};
        LinhaTempoSemana linha;
        linha.definir({{QDate(2026, 12, 17), {ofertas, natal}}, {QDate(2026, 12, 18), {}}}, std::nullopt);
        // The widget is never shown here, so it gets its size by hand; the rows' geometry is
        // compared below.
        linha.resize(800, linha.sizeHint().height());
        QCOMPARE(linha.linhasAcessiveis().size(), 2);
        QCOMPARE(linha.linhasAcessiveis().at(0)->accessibleName(),
                 QStringLiteral("qui 17/12: Ofertas 00:00–24:00, Natal 08:00–12:00 e 14:00–16:00"));
        QCOMPARE(linha.linhasAcessiveis().at(1)->accessibleName(),
                 QStringLiteral("sex 18/12: nenhuma campanha"));
        QVERIFY(linha.linhasAcessiveis().at(0)->focusPolicy() & Qt::TabFocus);
        // Over their rows: the second one starts where the first one ends.
        QCOMPARE(linha.linhasAcessiveis().at(1)->y(),
                 linha.linhasAcessiveis().at(0)->geometry().bottom() + 1);
        // Defining the week again must also remove the rows that are no longer needed, or Tab
        // would stop on days that are gone.
        linha.definir({{QDate(2026, 12, 19), {}}}, std::nullopt);
        QCOMPARE(linha.linhasAcessiveis().size(), 1);
    }

    // Unread pieces found by a load that ran before the screen existed must still be reported when
    // it opens. The controller keeps them, so a new screen can ask for them.
    void trechosNaoEntendidosSaoAvisadosAoAbrir()
    {
        const QString csv = *getParametroPastaCSV() + QLatin1Char('/');
        escreverArquivo(csv + ArquivosCampanha::kArquivos, "Natal\n");
        // The dates are in year-month-day form with dashes, while the periods understood elsewhere
        // in these tests use day/month/year and a dash between the two dates.
        escreverArquivo(csv + ArquivosCampanha::kAgendamento, "Natal;2025-01-01-2025-03-31;;;\n");
        executarAteFim(listaCampanhasController().updateListUI());
        // Clears what the screen from init() has shown, so that the notice found below can come
        // from the new screen alone.
        limparAviso();
        m_tela = std::make_unique<TelaCampanha>();
        m_tela->show();
        QString titulo;
        // The helper returns the message and fills in the title in the same call, so the title
        // belongs to the notice that ended the wait.
        QTRY_VERIFY(!avisoAtual(&titulo).isEmpty());
        QCOMPARE(titulo, QStringLiteral("Arquivos de campanha com trechos não entendidos"));
        QVERIFY2(avisoAtual().contains(
                     QStringLiteral("CampanhaAgendamento.csv, linha 1 (Natal): não foi possível ler o "
                                    "período \"2025-01-01-2025-03-31\"")),
                 qPrintable(avisoAtual()));
        // The next tests start from files the list reads completely.
        escreverArquivo(csv + ArquivosCampanha::kAgendamento, "Natal;;;;\n");
        executarAteFim(listaCampanhasController().updateListUI());
        limparAviso();
    }
};

QTEST_MAIN(TstTelaCampanha)
#include "tst_telaCampanha.moc"
