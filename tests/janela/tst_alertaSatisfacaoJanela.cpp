// The satisfaction alert in the window: the notice naming the terminal and its figures, the mark
// on the satisfaction tile while it lasts, and the terminals screen's row.
#include "AvisosTeste.h"
#include "JanelaTeste.h"

#include "satisfacao/AlertaSatisfacao.h"
#include "screens/BotaoLateral.h"
#include "screens/TelaPrincipal.h"
#include "screens/terminais/TelaTerminais.h"
#include "screens/terminais/TerminalLinha.h"
#include "terminais/RegistroTerminais.h"

#include <QDateTime>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

// init() resets the singletons that hold votes, rule and terminals, so neither test sees the alert
// of the other. Votes go in through votar(), and the tests read back the notice, the tile's mark
// and the label in a row.
class TstAlertaSatisfacaoJanela : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;

    // Casts equal votes stamped with the present time, so they fall inside the alert's window. A
    // call with 3 just reaches the minimum that init() sets.
    static void votar(const QString &terminal, const QString &mac, int nota, int quantidade)
    {
        for (int i = 0; i < quantidade; ++i)
            AlertaSatisfacao::instancia().registrarVoto(terminal, mac, nota,
                                                        QDateTime::currentMSecsSinceEpoch());
    }

private slots:
    void initTestCase()
    {
        m_ambiente = std::make_unique<JanelaTeste>(QSize(1024, 700));
        TelaPrincipal::definirFonteIsAllSaved([] { return true; });
    }

    // QtTest runs this before each test. The notice is cleared too, so avisoAtual() can't return
    // one left by an earlier test.
    void init()
    {
        limparAviso();
        AlertaSatisfacao::instancia().reiniciar();
        // Only the minimum is changed. The expected texts below rest on the rule's other defaults:
        // a window of 60 minutes and a limit of 0.
        RegraAlerta regra;
        regra.minimoVotos = 3;
        AlertaSatisfacao::instancia().definirRegra(regra);
        RegistroTerminais::instancia().reiniciarParaTestes();
    }

    void avisoEMarcaNoBotao()
    {
        TelaPrincipal tela(u"Lumivox"_s, JanelasTela::configuracao, m_ambiente->janela());
        tela.show();
        BotaoLateral *satisfacao = tela.botao(JanelasTela::relatorioSatisfacao);
        QVERIFY(!satisfacao->marcadorPendente());
        // Good votes elsewhere keep the whole above the limit: only the terminal alerts.
        votar(u"Caixa 9"_s, QString(), 5, 3);
        // These votes must come after the good ones: cast first, three votes of 1 would pull the
        // whole down as far as the terminal.
        votar(u"Caixa 1"_s, u"00:00:00:00:00:01"_s, 1, 3);
        QString titulo;
        // The index is written with the minus sign U+2212, so an ASCII hyphen in the text would
        // fail here.
        QCOMPARE(avisoAtual(&titulo),
                 u"Satisfação em queda para o terminal Caixa 1: índice \u2212100 nos últimos 60 minutos "
                 "(3 votos; limite 0)."_s);
        QCOMPARE(titulo, u"Alerta de satisfação"_s);
        QVERIFY(satisfacao->marcadorPendente());
        QVERIFY(!tela.botao(JanelasTela::campanhaMarket)->marcadorPendente());
        // A tile drawn later (another screen chosen) keeps the mark.
        tela.selecionar(JanelasTela::terminais);
        QVERIFY(tela.botao(JanelasTela::relatorioSatisfacao)->marcadorPendente());

        // Once the bad votes leave the window, the mark goes.
        AlertaSatisfacao::instancia().verificar(QDateTime::currentMSecsSinceEpoch() + 2 * 60 * 60 * 1000);
        // The check was given a time two hours ahead (7,200,000 ms), past the 60-minute window, so
        // the test needs no real wait.
        QVERIFY(!tela.botao(JanelasTela::relatorioSatisfacao)->marcadorPendente());
    }

    void linhaDoRegistro()
    {
        const qint64 agora = QDateTime::currentMSecsSinceEpoch();
        RegistroTerminais::instancia().registrar(IdentificacaoTerminal::de(u"Caixa 1"_s, u"Centro"_s,
                                                                           u"00:00:00:00:00:01"_s, u"1.2.3"_s,
                                                                           u"10.0.0.1"_s),
                                                 {}, agora);
        RegistroTerminais::instancia().registrar(IdentificacaoTerminal::de(u"Caixa 2"_s, u"Centro"_s,
                                                                           u"00:00:00:00:00:02"_s, u"1.2.3"_s,
                                                                           u"10.0.0.2"_s),
                                                 {}, agora);
        // Caixa 9 votes but is never registered, so it gets no row.
        votar(u"Caixa 9"_s, QString(), 5, 3);
        votar(u"Caixa 1"_s, u"00:00:00:00:00:01"_s, 1, 3);
        TelaTerminais tela;
        tela.resize(800, 500);
        tela.show();
        tela.atualizar();
        int comAlerta = 0;
        for (TerminalLinha *linha : tela.linhas()) {
            auto *rotulo = linha->findChild<QLabel *>(u"alertaSatisfacao"_s);
            QVERIFY(rotulo);
            if (linha->textos().nome == u"Caixa 1"_s) {
                // isVisibleTo() asks about the label within its row, so the answer does not depend
                // on whether the row itself is on screen.
                QVERIFY2(rotulo->isVisibleTo(linha),
                         qPrintable(rotulo->text() + u" | "_s + linha->textos().alertaSatisfacao));
                QCOMPARE(rotulo->text(), u"Satisfação em alerta: índice \u2212100 em 60 min (3 votos)"_s);
                ++comAlerta;
            } else {
                QVERIFY(!rotulo->isVisibleTo(linha));
            }
        }
        // Without this count the loop would also pass on a screen with no row for Caixa 1.
        QCOMPARE(comAlerta, 1);

        // A terminal entering the alert while the screen is open shows without waiting for the
        // screen's periodic redraw (5 s).
        votar(u"Caixa 2"_s, u"00:00:00:00:00:02"_s, 1, 3);
        // Asks for the rows afresh on each poll, so it holds no pointer to a row that an update
        // may have replaced.
        const auto alertaVisivel = [&tela](const QString &nome) {
            for (TerminalLinha *linha : tela.linhas()) {
                auto *rotulo = linha->findChild<QLabel *>(u"alertaSatisfacao"_s);
                if (linha->textos().nome == nome)
                    return rotulo && rotulo->isVisibleTo(linha);
            }
            return false;
        };
        // The 2 s limit is shorter than the 5 s redraw, so passing shows that the alert itself
        // updated the row.
        QTRY_VERIFY_WITH_TIMEOUT(alertaVisivel(u"Caixa 2"_s), 2000);
    }
};

QTEST_MAIN(TstAlertaSatisfacaoJanela)
#include "tst_alertaSatisfacaoJanela.moc"
