// The configuration screen's card of the chain's central database, offscreen: what it stores and
// refuses, that every control can be reached and named, and the feed's state as it changes. The
// feed is the real one; its failures here are real libpq failures against a socket nobody serves.
#include "AjudaDialogos.h"
#include "AvisosTeste.h"
#include "JanelaTeste.h"

#include "central/AlimentadorCentral.h"
#include "central/ConfiguracaoCentral.h"
#include "satisfacao/atualizarSatisfacaoEvento.h"
#include "screens/TelaConfiguracao.h"
#include "screens/central/SecaoCentral.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;

// The cases share one card and run in the order they are declared. The early ones expect a central
// that is not configured, so the case that stores a configuration comes last and empties it again.
class TstSecaoCentral : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;
    // Declared after the window it is a child of, so it would also be destroyed first if
    // cleanupTestCase() did not run.
    std::unique_ptr<SecaoCentral> m_secao;

    template <typename T> T *filho(const char *nome) const
    {
        return m_secao->findChild<T *>(QString::fromLatin1(nome));
    }
    QString texto(const char *nome) const { return filho<QLabel>(nome)->text(); }

    // Fills the two fields without storing anything; a click on "centralSalvar" has to follow.
    void preencher(const QString &conexao, const QString &loja)
    {
        filho<QLineEdit>("centralConexao")->setText(conexao);
        filho<QLineEdit>("centralLoja")->setText(loja);
    }

private slots:
    void initTestCase()
    {
        m_ambiente = std::make_unique<JanelaTeste>(QSize(900, 700));
        m_secao = std::make_unique<SecaoCentral>(m_ambiente->janela());
        m_secao->resize(800, 400);
        // The visibility and focus checks of later cases need a card that is on show.
        m_secao->show();
    }

    void cleanupTestCase()
    {
        // The card goes before the feed is shut down, so it is not there to follow the feed's last
        // changes.
        m_secao.reset();
        AlimentadorCentral::instancia().encerrar(0);
    }

    // The other cases use a card made on its own; this one checks that the full screen contains
    // one too.
    void naTelaDeConfiguracao()
    {
        estadoInicialTelaConfiguracao(std::nullopt);
        std::unique_ptr<TelaConfiguracao> tela(abrirTelaConfiguracao(m_ambiente->janela()));
        QVERIFY(tela);
        QVERIFY(tela->findChild<SecaoCentral *>());
    }

    void semConfiguracao()
    {
        QCOMPARE(texto("centralEstado"), u"Central: não configurada"_s);
        QVERIFY(!filho<QPushButton>("centralEnviar")->isEnabled());
        QCOMPARE(filho<QSpinBox>("centralIntervalo")->value(), 5);
        // The default store name is offered as a placeholder, not as a typed value.
        QCOMPARE(filho<QLineEdit>("centralNome")->placeholderText(), nomeLojaPadrao());
    }

    void todosOsControlesAlcancaveisENomeados()
    {
        // The expected Tab order, used both for the name and focus checks and for the walk below.
        const QList<QWidget *> ordem{filho<QLineEdit>("centralConexao"),  filho<QLineEdit>("centralLoja"),
                                     filho<QLineEdit>("centralNome"),     filho<QSpinBox>("centralIntervalo"),
                                     filho<QPushButton>("centralSalvar"), filho<QPushButton>("centralTestar"),
                                     filho<QPushButton>("centralEnviar")};
        for (QWidget *w : ordem) {
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            // A bit test, so a StrongFocus or WheelFocus widget passes as well, while a ClickFocus
            // one, which Tab skips, fails.
            QVERIFY2(w->focusPolicy() & Qt::TabFocus, qPrintable(w->objectName()));
        }
        // Tab walks them in reading order (a spin box's focus may rest on its inner editor; the
        // send button, disabled until a central is configured, is enabled for the walk).
        filho<QPushButton>("centralEnviar")->setEnabled(true);
        // focusWidget() is null until a window of the application is active, so the walk has to
        // wait for the activation.
        m_ambiente->janela()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_ambiente->janela()));
        const auto em = [](QWidget *w) {
            QWidget *f = QApplication::focusWidget();
            return f && (f == w || w->isAncestorOf(f));
        };
        ordem.first()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(em(ordem.first()));
        // The first control got its focus directly, so seven controls take six presses. Each key
        // goes to whatever has the focus at that moment, which may be the spin box's inner editor.
        for (qsizetype i = 1; i < ordem.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(em(ordem[i]), qPrintable(ordem[i]->objectName()));
        }
        // Puts back the state that belongs to a central not yet configured; the last case checks
        // that saving enables the button.
        filho<QPushButton>("centralEnviar")->setEnabled(false);
        // The labels carry the fields' names for Alt+letter.
        int comParceiro = 0;
        for (QLabel *l : m_secao->findChildren<QLabel *>())
            comParceiro += l->buddy() != nullptr;
        // Four controls take a value, three line edits and one spin box, and each needs a label as
        // its partner.
        QCOMPARE(comParceiro, 4);
    }

    void senhaRecusadaNadaGuardado()
    {
        preencher(u"host=central dbname=rede user=loja password=segredo"_s, u"SP-1"_s);
        QTest::mouseClick(filho<QPushButton>("centralSalvar"), Qt::LeftButton);
        // The refusal points to PGPASSFILE, the environment variable through which libpq finds a
        // password file, as the place for the password.
        QVERIFY2(texto("centralResultado").contains(u"PGPASSFILE"_s), qPrintable(texto("centralResultado")));
        QCOMPARE(avisoAtual(), u"A configuração da central não foi salva."_s);
        QVERIFY(!ConfiguracaoCentral::ler(true).configurada());
        // Testing refuses it too, without trying.
        QTest::mouseClick(filho<QPushButton>("centralTestar"), Qt::LeftButton);
        QVERIFY(texto("centralResultado").contains(u"senha"_s));
    }

    void guardadaTestadaEEnviadaSemServidor()
    {
        // A socket folder where nobody listens: every try fails at once, as with a stopped server.
        const QString conexao = u"host=%1 dbname=rede user=loja"_s.arg(m_ambiente->caminho(u"ninguem"_s));
        preencher(conexao, u"SP-1"_s);
        filho<QLineEdit>("centralNome")->setText(u"Loja do Centro"_s);
        filho<QSpinBox>("centralIntervalo")->setValue(10);
        QTest::mouseClick(filho<QPushButton>("centralSalvar"), Qt::LeftButton);
        QCOMPARE(texto("centralResultado"), u"Configuração da central salva."_s);
        // Read back from the stored configuration rather than from the fields, which would show
        // the typed values even if nothing had been saved.
        const ConfiguracaoCentral lida = ConfiguracaoCentral::ler(true);
        QCOMPARE(lida.conexao, conexao);
        QCOMPARE(lida.loja, u"SP-1"_s);
        QCOMPARE(lida.nome, u"Loja do Centro"_s);
        QCOMPARE(lida.intervaloMinutos, 10);

        QTest::mouseClick(filho<QPushButton>("centralTestar"), Qt::LeftButton);
        // The attempt ends after the click has returned, so its failure is awaited.
        QTRY_VERIFY_WITH_TIMEOUT(texto("centralResultado").startsWith(u"Sem conexão com a central"_s), 30000);

        // Two events are recorded with no server to take them, which gives the count of 2 in the
        // states checked below.
        atualizarSatisfacaoEvento(u"1"_s, 5, u"2024-05-06 10:00:00"_s, 10, u"Caixa"_s);
        atualizarSatisfacaoEvento(u"2"_s, 4, u"2024-05-06 10:01:00"_s, 10, u"Caixa"_s);
        QVERIFY(filho<QPushButton>("centralEnviar")->isEnabled());
        QTest::mouseClick(filho<QPushButton>("centralEnviar"), Qt::LeftButton);
        // The state changes as the attempt goes on, so its ending is awaited first and the whole
        // text is matched afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(texto("centralEstado").endsWith(u", 2 votos aguardando"_s), 30000);
        // The time of the failure cannot be known ahead, so any two digits, a colon and two digits
        // are accepted, such as "14:05".
        static const QRegularExpression forma(
            u"^Central: sem conexão desde \\d\\d:\\d\\d, 2 votos aguardando$"_s);
        QVERIFY2(forma.match(texto("centralEstado")).hasMatch(), qPrintable(texto("centralEstado")));
        QVERIFY(texto("centralDetalhe").startsWith(u"Sem conexão com a central"_s));
        QVERIFY(filho<QLabel>("centralDetalhe")->isVisible());

        // Emptied, the feed is off.
        preencher(QString(), QString());
        QTest::mouseClick(filho<QPushButton>("centralSalvar"), Qt::LeftButton);
        // The name and the interval are still filled in; emptying the connection and the store is
        // enough for the central to count as not configured.
        QVERIFY(!ConfiguracaoCentral::ler(true).configurada());
        QCOMPARE(texto("centralEstado"), u"Central: não configurada"_s);
    }
};

QTEST_MAIN(TstSecaoCentral)
#include "tst_secaoCentral.moc"
