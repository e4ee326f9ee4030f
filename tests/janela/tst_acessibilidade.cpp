// The window by keyboard and for a screen reader, offscreen: the focus ring that shows where the
// keyboard is, Tab in the order of the layouts, the tile shortcuts, what the accessibility layer
// reports for the program's own elements, and the notices.
#include "AjudaDialogos.h"
#include "AmbienteTeste.h"
#include "AvisosTeste.h"

#include "controller/ListaCampanhasController.h"
#include "db/iniciarTabelas.h"
#include "screens/BotaoLateral.h"
#include "screens/KVNRetaguarda.h"
#include "screens/TelaConfiguracao.h"
#include "screens/TelaPrincipal.h"
#include "screens/campanha/TelaCampanha.h"
#include "screens/campanha/TileCampanha.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "widgedsUteis/AnelFoco.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/Interruptor.h"
#include "widgedsUteis/SeletorPastaFP.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/acessibilidade.h"
#include "widgedsUteis/navegacaoTeclado.h"
#include "widgedsUteis/toast_uteis.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What a screen reader would say a widget is called.
QString nomeAcessivel(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

// Tab from wherever the focus is until it reaches the target; false when it never does.
bool tabularAte(QWidget *alvo, int limite = 200)
{
    for (int i = 0; i < limite; ++i) {
        if (QApplication::focusWidget() == alvo)
            return true;
        QWidget *foco = QApplication::focusWidget() ? QApplication::focusWidget() : alvo->window();
        QTest::keyClick(foco, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == alvo;
}

// The names Tab visits in the window, for a failure's message.
QString ordemVisitada(QWidget *janela)
{
    QStringList nomes;
    for (QWidget *w : ordemTabulacao(janela))
        nomes << w->objectName() + u'=' + QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    return nomes.join(u" | "_s);
}

// Pixels of the widget's box that differ between two grabs of its window.
int pixelsDiferentes(const QImage &antes, const QImage &depois, const QRect &caixa)
{
    int diferentes = 0;
    for (int y = caixa.top(); y <= caixa.bottom(); ++y)
        for (int x = caixa.left(); x <= caixa.right(); ++x)
            diferentes += antes.pixel(x, y) != depois.pixel(x, y);
    return diferentes;
}

} // namespace

class TstAcessibilidade : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;
    std::unique_ptr<KVNRetaguarda> m_raiz;
    bool m_tudoSalvo = true;

    TelaPrincipal *principal() const { return m_raiz->telaPrincipal(); }

private slots:
    void initTestCase()
    {
        m_ambiente = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        m_ambiente->criarPastaDados();
        TelaPrincipal::definirFonteIsAllSaved([] { return true; });
    }

    void init()
    {
        m_raiz = std::make_unique<KVNRetaguarda>();
        m_raiz->resize(1000, 700);
        m_raiz->show();
        QVERIFY(QTest::qWaitForWindowActive(m_raiz.get()));
    }

    void cleanup()
    {
        ++geracaoDosPassos();
        limparAviso();
        m_raiz.reset();
    }

    // The controls that drew no focus at all (0 changed pixels inside their box when Tab reached
    // them) now wear the ring; a mouse press takes it away again.
    void focoVisivelNosControlesDesenhados()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(u"Natal"_s);
        campanha->listMultimidia << Multimidia(u"a.jpg"_s);
        listaCampanhasController().setNewList(
            std::make_shared<const ListaCampanhas>(ListaCampanhas{campanha}));
        QList<QWidget *> alvos;
        for (JanelasTela j : {JanelasTela::campanhaMarket, JanelasTela::configuracao})
            alvos << principal()->botao(j);
        auto *tela = principal()->corpo();
        QTRY_VERIFY(tela->findChild<Interruptor *>());
        alvos << tela->findChild<Interruptor *>();

        for (QWidget *alvo : std::as_const(alvos)) {
            QTest::mouseClick(m_raiz.get(), Qt::LeftButton, {}, QPoint(1, 1)); // the pointer was last
            const QImage antes = m_raiz->grab().toImage();
            QVERIFY2(tabularAte(alvo), qPrintable(alvo->objectName()));
            QTRY_VERIFY(Acessibilidade::anelFocoAtual());
            QCOMPARE(Acessibilidade::anelFocoAtual()->parentWidget(), alvo);
            const QImage depois = m_raiz->grab().toImage();
            const QRect caixa(alvo->mapTo(m_raiz.get(), QPoint(0, 0)), alvo->size());
            QVERIFY2(pixelsDiferentes(antes, depois, caixa) > 4 * (caixa.width() + caixa.height()),
                     qPrintable(alvo->objectName()));
        }
        QTest::mouseClick(m_raiz.get(), Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(!Acessibilidade::anelFocoAtual());

        // The card's round buttons (delete; refresh, shown with media).
        principal()->selecionar(JanelasTela::campanhaMarket);
        auto *telaCampanha = qobject_cast<TelaCampanha *>(principal()->corpo());
        QTRY_VERIFY(!telaCampanha->tiles().isEmpty() && telaCampanha->tiles().first()->construido());
        TileCampanha *card = telaCampanha->tiles().first();
        for (const char *nome : {"apagarCampanha", "atualizarStatus"}) {
            QWidget *botao = card->findChild<QWidget *>(QLatin1String(nome));
            QVERIFY(botao);
            QTRY_VERIFY(botao->isVisible());
            QVERIFY2(tabularAte(botao), qPrintable(ordemVisitada(m_raiz.get())));
            QTRY_COMPARE(Acessibilidade::anelFocoAtual() ? Acessibilidade::anelFocoAtual()->parentWidget()
                                                         : nullptr,
                         botao);
            QVERIFY(!nomeAcessivel(botao).isEmpty());
        }
        listaCampanhasController().setNewList({});
    }

    // Tab runs down the screen as it is laid out: the data folder's "Selecionar Pasta", drawn
    // again after the settings were read, used to come last, after the tiles.
    void tabNaOrdemDaTela()
    {
        auto *tela = qobject_cast<TelaConfiguracao *>(principal()->corpo());
        QTRY_VERIFY(tela->carregada());
        // The selector is made again once the settings are read; the new one shows a turn later.
        QTRY_VERIFY(tela->findChild<SeletorPastaFP *>() && tela->findChild<SeletorPastaFP *>()->isVisible() &&
                    tela->findChildren<SeletorPastaFP *>().size() == 1);
        QStringList esperados{u"Campanha Marketing"_s,
                              u"Relatório Satisfação"_s,
                              u"Terminais"_s,
                              u"Atualização KVNs"_s,
                              u"Configurações"_s,
                              u"Selecionar Pasta"_s,
                              u"Atualizar"_s,
                              u"Atualizar automaticamente quando a pasta de dados mudar"_s,
                              u"Atualizar também todo dia no horário"_s,
                              u"Importar Dados"_s,
                              u"Exportar Dados"_s,
                              u"Iniciar servidor ao ligar"_s,
                              u"Iniciar Servidor"_s,
                              u"Informações de Rede"_s,
                              u"Verificar Registros"_s};
        QStringList vistos;
        principal()->botao(JanelasTela::campanhaMarket)->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 0; i < esperados.size(); ++i) {
            vistos << nomeAcessivel(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(vistos, esperados);
        // The central database's card follows the server's controls; the spin box's own line
        // once held the focus there for good. After the card, round the end to the tiles.
        const QStringList cartao{u"Conexão com a central"_s,
                                 u"Código da loja"_s,
                                 u"Nome da loja"_s,
                                 u"Intervalo de envio em minutos"_s,
                                 u"Salvar a configuração da central"_s,
                                 u"Testar a conexão com a central"_s,
                                 u"Estado do envio à central"_s,
                                 u"Campanha Marketing"_s};
        vistos.clear();
        for (qsizetype i = 0; i < cartao.size(); ++i) {
            vistos << nomeAcessivel(QApplication::focusWidget());
            if (i + 1 < cartao.size())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(vistos, cartao);
        // Shift+Tab goes back, across the end too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(nomeAcessivel(QApplication::focusWidget()), u"Estado do envio à central"_s);
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(nomeAcessivel(QApplication::focusWidget()), u"Verificar Registros"_s);
    }

    // In a card the focus used to jump from the weekdays back up to the media lines, made later.
    void tabNaOrdemDoCard()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(u"Natal"_s);
        campanha->listMultimidia << Multimidia(u"a.jpg"_s) << Multimidia(u"b.jpg"_s);
        campanha->agenda.listParametroGrupo = {u"Loja1"_s};
        listaCampanhasController().setNewList(
            std::make_shared<const ListaCampanhas>(ListaCampanhas{campanha}));
        principal()->selecionar(JanelasTela::campanhaMarket);
        auto *tela = qobject_cast<TelaCampanha *>(principal()->corpo());
        QTRY_VERIFY(!tela->tiles().isEmpty() && tela->tiles().first()->construido());
        QStringList nomes;
        for (QWidget *w : ordemTabulacao(tela->tiles().first()))
            nomes << nomeAcessivel(w);
        const auto posicao = [&](const QString &nome) { return nomes.indexOf(nome); };
        QVERIFY2(posicao(u"Editar nome da campanha"_s) == 0, qPrintable(nomes.join(u" | "_s)));
        QVERIFY(posicao(u"Remover 'a.jpg'"_s) < posicao(u"Remover 'b.jpg'"_s));
        QVERIFY(posicao(u"Remover 'b.jpg'"_s) < posicao(u"Apagar 'Natal'"_s));
        QVERIFY(posicao(u"Selecionar arquivos para campanha"_s) < posicao(u"Segunda"_s));
        QVERIFY(posicao(u"Domingo"_s) < posicao(u"Remover 'Loja1'"_s));
        QVERIFY(posicao(u"Remover 'b.jpg'"_s) >= 0);
        listaCampanhasController().setNewList({});
    }

    void atalhosDosTiles()
    {
        const struct
        {
            Qt::Key tecla;
            JanelasTela janela;
        } casos[] = {{Qt::Key_1, JanelasTela::campanhaMarket},
                     {Qt::Key_2, JanelasTela::relatorioSatisfacao},
                     {Qt::Key_3, JanelasTela::terminais},
                     {Qt::Key_4, JanelasTela::configAtualizacaoKVN42},
                     {Qt::Key_5, JanelasTela::configuracao}};
        for (const auto &caso : casos) {
            QTest::keyClick(m_raiz.get(), caso.tecla, Qt::ControlModifier);
            QCOMPARE(principal()->janela(), caso.janela);
            // The keyboard lands on the screen, not on the tile column.
            QTRY_VERIFY(principal()->corpo()->isAncestorOf(QApplication::focusWidget()));
            BotaoLateral *tile = principal()->botao(caso.janela);
            const QString atalho = u"Ctrl+%1"_s.arg(int(caso.tecla) - int(Qt::Key_0));
            QCOMPARE(tile->toolTip(), tile->rotulo() + u" ("_s + atalho + u')');
            QAccessibleInterface *acessivel = QAccessible::queryAccessibleInterface(tile);
            QVERIFY(acessivel->text(QAccessible::Description).contains(atalho));
            QCOMPARE(
                acessivel->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                QStringList{atalho});
        }
    }

    // The tiles are page tabs, the current one selected; the amber mark is said in words.
    void tilesParaLeitorDeTela()
    {
        TelaPrincipal::definirFonteIsAllSaved([this] { return m_tudoSalvo; });
        const auto restaurar = qScopeGuard([this] {
            m_tudoSalvo = true;
            TelaPrincipal::definirFonteIsAllSaved([] { return true; });
        });
        principal()->selecionar(JanelasTela::campanhaMarket);
        m_tudoSalvo = false;
        principal()->selecionar(JanelasTela::relatorioSatisfacao);
        limparAviso();
        for (BotaoLateral *tile : principal()->findChildren<BotaoLateral *>()) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(tile);
            QCOMPARE(a->role(), QAccessible::PageTab);
            QCOMPARE(a->text(QAccessible::Name), tile->rotulo());
            QCOMPARE(bool(a->state().selected), tile->janela() == JanelasTela::relatorioSatisfacao);
            QCOMPARE(a->text(QAccessible::Description).contains(u"Há campanhas pendentes a serem salvas."_s),
                     tile->janela() == JanelasTela::campanhaMarket);
        }
        // Pressed through the accessibility layer it navigates like a click.
        QAccessibleInterface *config =
            QAccessible::queryAccessibleInterface(principal()->botao(JanelasTela::configuracao));
        config->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(principal()->janela(), JanelasTela::configuracao);
        QVERIFY(QAccessible::queryAccessibleInterface(principal()->botao(JanelasTela::configuracao))
                    ->state()
                    .selected);
    }

    // Where the layout fixes a background but not the text on it, the text reaches 4.5:1 (WCAG
    // AA). White on the tiles (4.37:1 and 3.12:1) and on the pie's yellow and green sections
    // (1.10:1, 1.43:1) did not.
    void contrasteSobreFundosFixos_data()
    {
        QTest::addColumn<QColor>("fundo");
        QTest::addColumn<double>("brancoAntes");
        QTest::newRow("tile") << QColor(0x60, 0x7D, 0x8B) << 4.37;
        QTest::newRow("tile da tela atual") << QColor(0x21, 0x96, 0xF3) << 3.12;
        QTest::newRow("Ótimo") << QColor(0x69, 0xF0, 0xAE) << 1.43;
        QTest::newRow("Bom") << QColor(0x44, 0x8A, 0xFF) << 3.32;
        QTest::newRow("Regular") << QColor(0xEE, 0xFF, 0x41) << 1.10;
        QTest::newRow("Ruim") << QColor(0xFF, 0xAB, 0x40) << 1.88;
        QTest::newRow("Péssimo") << QColor(0xFF, 0x52, 0x52) << 3.19;
        QTest::newRow("cabeçalho") << QColor(0x45, 0x5A, 0x64) << 7.24;
    }

    void contrasteSobreFundosFixos()
    {
        QFETCH(QColor, fundo);
        QFETCH(double, brancoAntes);
        QVERIFY(qAbs(Tema::contraste(Qt::white, fundo) - brancoAntes) < 0.01);
        QVERIFY(Tema::contraste(Tema::textoLegivelSobre(fundo), fundo) >= 4.5);
        QCOMPARE(Tema::contraste(Qt::white, Qt::black), 21.0);
    }

    void interruptorEBotoesDeIcone()
    {
        auto *interruptor = principal()->corpo()->findChild<Interruptor *>(u"ligarAoIniciar"_s);
        QTRY_VERIFY(interruptor);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(interruptor);
        QCOMPARE(a->role(), QAccessible::CheckBox);
        QCOMPARE(a->text(QAccessible::Name), u"Iniciar servidor ao ligar"_s);
        QCOMPARE(bool(a->state().checked), interruptor->ligado());
        // Space asks for the other value; the owner stores it and the switch follows.
        const bool antes = interruptor->ligado();
        interruptor->setFocus();
        QTest::keyClick(interruptor, Qt::Key_Space);
        QCOMPARE(interruptor->ligado(), !antes);
        QCOMPARE(bool(a->state().checked), !antes);
        QCOMPARE(getServidorLigarInicializacao().getParametro().value_or(false), !antes);
        QTest::keyClick(interruptor, Qt::Key_Space);

        // An icon-only button takes its tooltip as its name, follows a new tooltip, and keeps a
        // name its owner gave it.
        QToolButton icone(m_raiz.get());
        icone.setIcon(QIcon());
        icone.setToolTip(u"Apagar 'Natal'"_s);
        icone.show();
        QCOMPARE(nomeAcessivel(&icone), u"Apagar 'Natal'"_s);
        icone.setToolTip(u"Apagar 'Ofertas'"_s);
        QCOMPARE(nomeAcessivel(&icone), u"Apagar 'Ofertas'"_s);
        QToolButton nomeado(m_raiz.get());
        nomeado.setAccessibleName(u"Remover a atualização da versão 1.2.3"_s);
        nomeado.setToolTip(u"Remover"_s);
        nomeado.show();
        QCOMPARE(nomeAcessivel(&nomeado), u"Remover a atualização da versão 1.2.3"_s);
        // The owner's name given after the tooltip stays too (the firmware rows do so).
        QToolButton nomeadoDepois(m_raiz.get());
        nomeadoDepois.setToolTip(u"Usar esta atualização"_s);
        nomeadoDepois.setAccessibleName(u"Usar a atualização da versão 1.2.3"_s);
        nomeadoDepois.show();
        QCOMPARE(nomeAcessivel(&nomeadoDepois), u"Usar a atualização da versão 1.2.3"_s);
    }

    // A notice is a notification (read as it appears), stays while the pointer rests on it and
    // comes back with Ctrl+Shift+A.
    void avisosAnunciadosEReencontrados()
    {
        displayWarningToast(u"Arquivos de campanha com trechos não entendidos"_s, u"linha 2"_s,
                            ToastDuration::TOAST_SUPER_LONG);
        QPointer<AvisoToast> aviso = CamadaAvisos::instancia().avisoAtual();
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(aviso);
        QCOMPARE(a->role(), QAccessible::Notification);
        QCOMPARE(a->text(QAccessible::Name), u"Arquivos de campanha com trechos não entendidos"_s);
        QCOMPARE(a->text(QAccessible::Description), u"linha 2"_s);

        QEnterEvent entrar(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(aviso, &entrar);
        QVERIFY(!aviso->contando());
        QEvent sair(QEvent::Leave);
        QCoreApplication::sendEvent(aviso, &sair);
        QVERIFY(aviso->contando());

        QTest::mouseClick(aviso, Qt::LeftButton);
        QTRY_VERIFY(!aviso);
        QVERIFY(!CamadaAvisos::instancia().avisoAtual());
        QTest::keyClick(m_raiz.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QString titulo;
        QCOMPARE(avisoAtual(&titulo), u"linha 2"_s);
        QCOMPARE(titulo, u"Arquivos de campanha com trechos não entendidos"_s);
        QCOMPARE(CamadaAvisos::instancia().avisoAtual()->duracaoMs(), 14000);
    }

    // Under the wait indicator Tab stays on it: it used to reach the controls it covers.
    void esperaPrendeOTeclado()
    {
        CamadaAvisos::instancia().mostrarEspera();
        QWidget *espera = QApplication::focusWidget();
        QCOMPARE(espera->objectName(), u"indicadorEspera"_s);
        QTest::keyClick(espera, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), espera);
        CamadaAvisos::instancia().removerEspera();
    }
};

QTEST_MAIN(TstAcessibilidade)
#include "tst_acessibilidade.moc"
