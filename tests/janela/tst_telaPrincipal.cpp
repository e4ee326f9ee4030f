/*
 * Drives the main screen through real widgets: clicks on the side tiles swap the body, recolour
 * the tiles and, when the campaign screen is left with unsaved work, raise a notice. The saved
 * state is read through a callback registered once in initTestCase, so a test changes it by
 * assigning m_tudoSalvo, and init() sets it back to true before each test. Notices go through the
 * shared CamadaAvisos instance, which has to be installed on a window first.
 */
#include "AmbienteTeste.h"

#include "db/iniciarTabelas.h"
#include "screens/BotaoLateral.h"
#include "screens/KVNRetaguarda.h"
#include "screens/TelaConfiguracao.h"
#include "screens/TelaPrincipal.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CamadaAvisos.h"

#include <QLabel>
#include <QTest>

#include <memory>

class TstTelaPrincipal : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;
    bool m_tudoSalvo = true;

private slots:
    void initTestCase()
    {
        m_ambiente = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        // The callback captures this and stays registered after the function returns, so the test
        // object must outlive any TelaPrincipal that may still call it.
        TelaPrincipal::definirFonteIsAllSaved([this] { return m_tudoSalvo; });
    }

    void init() { m_tudoSalvo = true; }

    void inicioNaConfiguracao()
    {
        KVNRetaguarda raiz;
        // At the minimum 800x600 the five tiles fill the column; taller, free space shows.
        raiz.resize(800, 700);
        raiz.show();
        TelaPrincipal *tela = raiz.telaPrincipal();
        QCOMPARE(tela->janela(), JanelasTela::configuracao);
        QVERIFY(qobject_cast<TelaConfiguracao *>(tela->corpo()));
        // Blue marks the tile of the current screen, grey the other four.
        const QColor azul(0x21, 0x96, 0xF3), cinza(0x60, 0x7D, 0x8B);
        QCOMPARE(tela->botao(JanelasTela::configuracao)->corFundo(), azul);
        for (JanelasTela j : {JanelasTela::campanhaMarket, JanelasTela::relatorioSatisfacao,
                              JanelasTela::configAtualizacaoKVN42, JanelasTela::terminais})
            QCOMPARE(tela->botao(j)->corFundo(), cinza);
        QCOMPARE(tela->findChild<QLabel *>(QStringLiteral("tituloPrograma"))->text(),
                 QStringLiteral("Lumivox"));
        auto *versao = tela->findChild<QLabel *>(QStringLiteral("versaoPrograma"));
        QCOMPARE(versao->text(), QStringLiteral("v01.02.00"));
        QCOMPARE(versao->font().pixelSize(), 8);
        auto *logo = tela->findChild<QLabel *>(QStringLiteral("logo"));
        QVERIFY(!logo->pixmap().isNull());
        QCOMPARE(logo->pixmap().height(), 100);
        // Last two tiles sit at the bottom of the column.
        QVERIFY(tela->botao(JanelasTela::configuracao)->geometry().bottom() >
                tela->botao(JanelasTela::relatorioSatisfacao)->geometry().bottom() + 100);

        // The free space of the column and the line between two tiles show the body's
        // background, not a white canvas.
        QTest::qWait(20);
        const QImage imagem = tela->grab().toImage();
        // Colours are read from one picture of the whole screen, so a point given in a child
        // widget's coordinates has to be mapped to the screen's first. Using the result as an
        // image position assumes one image pixel per widget unit.
        const auto ponto = [tela](QWidget *w, int x, int y) { return w->mapTo(tela, QPoint(x, y)); };
        const QRect campanha = tela->botao(JanelasTela::campanhaMarket)->geometry();
        const QRect terminais = tela->botao(JanelasTela::terminais)->geometry();
        QWidget *coluna = tela->botao(JanelasTela::campanhaMarket)->parentWidget();
        const QColor corpo = imagem.pixelColor(ponto(tela->corpo(), 5, 5));
        // White or a neutral grey has equal red and blue and fails here, so the comparisons that
        // follow cannot pass on a blank canvas.
        QVERIFY2(corpo.blue() > corpo.red() + 10, qPrintable(corpo.name())); // the bluish background
        // QRect::bottom() is the last row inside the rectangle: a tile with top 0 and height 100
        // gives 99. The second point is therefore the tile's own last row and the third the first
        // row below it.
        for (const QPoint &p :
             {ponto(coluna, 50, terminais.bottom() + 30), ponto(coluna, 50, campanha.bottom()),
              ponto(coluna, 50, campanha.bottom() + 1)}) {
            const QColor c = imagem.pixelColor(p);
            // Each channel may differ by 2, so a body value of 240 accepts 238 to 242.
            QVERIFY2(qAbs(c.red() - corpo.red()) <= 2 && qAbs(c.green() - corpo.green()) <= 2 &&
                         qAbs(c.blue() - corpo.blue()) <= 2,
                     qPrintable(c.name() + QStringLiteral(" / ") + corpo.name()));
        }
        // Every other screen's body has that same background.
        for (JanelasTela j : {JanelasTela::campanhaMarket, JanelasTela::configAtualizacaoKVN42,
                              JanelasTela::relatorioSatisfacao, JanelasTela::terminais}) {
            tela->botao(j)->click();
            const auto corNoCorpo = [&] {
                // Both the picture and corpo() are fetched anew on each call, because a click
                // replaces the body widget and an earlier pointer or image would describe the old
                // one.
                return tela->grab().toImage().pixelColor(ponto(tela->corpo(), 5, 5));
            };
            const auto mesmaCor = [&](const QColor &c) {
                return qAbs(c.red() - corpo.red()) <= 2 && qAbs(c.green() - corpo.green()) <= 2 &&
                       qAbs(c.blue() - corpo.blue()) <= 2;
            };
            // The condition is evaluated again, with events processed in between, until it holds
            // or the time runs out, so the new body has time to be painted.
            QTRY_VERIFY2(mesmaCor(corNoCorpo()),
                         qPrintable(corNoCorpo().name() + QStringLiteral(" / ") + corpo.name()));
        }
    }

    void rotulosQueEncolhem()
    {
        TelaPrincipal tela;
        BotaoLateral *config = tela.botao(JanelasTela::configuracao);
        QCOMPARE(config->linhas().size(), 1);
        QVERIFY(config->tamanhoFonte() <= 16 && config->tamanhoFonte() >= 2);
        // Measures the label at the size the tile chose: the text must really fit in 90 pixels,
        // not merely have a size within the range.
        QFont f = config->font();
        f.setPixelSize(config->tamanhoFonte());
        QVERIFY(QFontMetrics(f).horizontalAdvance(QStringLiteral("Configurações")) <= 90);
        BotaoLateral *campanha = tela.botao(JanelasTela::campanhaMarket);
        QVERIFY(campanha->linhas().size() <= 2);
        // Joining with a space must give back the full label, so wrapping may break it only
        // between the two words and may lose nothing.
        QCOMPARE(campanha->linhas().join(QLatin1Char(' ')), QStringLiteral("Campanha Marketing"));
    }

    void trocaCriaTelaNova()
    {
        TelaPrincipal tela;
        // QPointer becomes null when its widget is destroyed, which lets the test see the old
        // body's deletion without touching freed memory.
        QPointer<QWidget> primeiraConfig = tela.corpo();
        tela.botao(JanelasTela::configuracao)->click();
        QCOMPARE(tela.corpo(), primeiraConfig.data()); // same screen: nothing changes
        tela.botao(JanelasTela::relatorioSatisfacao)->click();
        QCOMPARE(tela.janela(), JanelasTela::relatorioSatisfacao);
        QCOMPARE(tela.botao(JanelasTela::relatorioSatisfacao)->corFundo(), QColor(0x21, 0x96, 0xF3));
        // Waits with the event loop running, so a deletion deferred to a later turn also counts.
        QTRY_VERIFY(!primeiraConfig);
        tela.botao(JanelasTela::configuracao)->click();
        // Checked by type, not by comparing addresses: the new widget could be allocated where the
        // deleted one was.
        QVERIFY(qobject_cast<TelaConfiguracao *>(tela.corpo()));
    }

    void avisoAoSairComPendencias()
    {
        QWidget janela;
        janela.resize(900, 700);
        // The parent is declared before its child, so the child is destroyed first and leaves the
        // parent's list; in the opposite order the parent would delete an object living on the
        // stack.
        TelaPrincipal tela(QStringLiteral("Lumivox"), JanelasTela::campanhaMarket, &janela);
        janela.show();
        CamadaAvisos::instancia().instalar(&janela);
        // On the campaign screen the tile never shows the marker.
        m_tudoSalvo = false;
        tela.selecionar(JanelasTela::campanhaMarket);
        QVERIFY(!tela.botao(JanelasTela::campanhaMarket)->marcadorPendente());
        // Clears any notice left by the step above, so the one found after the click must come
        // from the click. Deleting null does nothing.
        delete CamadaAvisos::instancia().avisoAtual();

        tela.botao(JanelasTela::relatorioSatisfacao)->click();
        AvisoToast *aviso = CamadaAvisos::instancia().avisoAtual();
        QVERIFY(aviso);
        QCOMPARE(aviso->banner()->textoTitulo(), QStringLiteral("Campanhas pendentes"));
        QCOMPARE(aviso->banner()->textoMensagem(), QStringLiteral("Há campanhas pendentes a serem salvas."));
        QCOMPARE(aviso->banner()->config().corDestaque, QColor(0xFF, 0x8F, 0x00));
        QCOMPARE(aviso->duracaoMs(), 4000);
        // The notice only informs: the change of screen goes ahead, and the marker stays on the
        // tile left behind.
        QCOMPARE(tela.janela(), JanelasTela::relatorioSatisfacao);
        QVERIFY(tela.botao(JanelasTela::campanhaMarket)->marcadorPendente());
        // Removed by hand instead of waiting out its 4000 ms. The next check for no notice needs
        // avisoAtual() to return null once the object is gone.
        delete aviso;

        // Leaving another screen shows no notice.
        tela.botao(JanelasTela::configuracao)->click();
        QVERIFY(!CamadaAvisos::instancia().avisoAtual());
        QVERIFY(tela.botao(JanelasTela::campanhaMarket)->marcadorPendente());

        // Nothing pending: no notice, no marker.
        m_tudoSalvo = true;
        // Enters the campaign screen and leaves it again, so the same exit that raised the notice
        // is repeated with everything saved.
        tela.botao(JanelasTela::campanhaMarket)->click();
        tela.botao(JanelasTela::configuracao)->click();
        QVERIFY(!CamadaAvisos::instancia().avisoAtual());
        QVERIFY(!tela.botao(JanelasTela::campanhaMarket)->marcadorPendente());
        // The shared instance outlives this function while janela does not, so it is detached
        // before the window is destroyed.
        CamadaAvisos::instancia().instalar(nullptr);
    }
};

QTEST_MAIN(TstTelaPrincipal)
#include "tst_telaPrincipal.moc"
