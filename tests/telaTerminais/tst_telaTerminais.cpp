// The terminals screen offscreen: the three states, the empty hint, a new terminal shown at
// once, the shop filter, forgetting with confirmation; and the firmware screen's counts.
#include "AmbienteTeste.h"

#include "db/AtualizacaoDisponivel.h"
#include "db/TerminalRegistrado.h"
#include "db/iniciarTabelas.h"
#include "screens/atualizacao/AtualizacaoWidget.h"
#include "screens/terminais/TelaTerminais.h"
#include "screens/terminais/TerminalLinha.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "terminais/RegistroTerminais.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// In milliseconds and 64 bits wide, so an age such as `3 * 60 * kMinuto` (10,800,000) is computed
// in qint64.
constexpr qint64 kMinuto = 60'000;

// The table too: the screen reads it back while no server of its own runs.
void esquecerTodos()
{
    RegistroTerminais &registro = RegistroTerminais::instancia();
    for (const TerminalRegistrado &t : registro.terminais())
        registro.esquecerChave(t.chave);
    // In a helper, a failed QVERIFY marks the running test as failed but returns only from here;
    // the caller goes on.
    QVERIFY(registro.gravarEsperando());
}

// Registers a terminal as last seen `haMs` milliseconds ago: 0 means now, a larger value an older
// contact. The tests choose a terminal's state and its place in the list through this age.
void ver(const QString &nome, const QString &loja, const QString &mac, const QString &firmware, qint64 haMs)
{
    RegistroTerminais::instancia().registrar(
        IdentificacaoTerminal::de(nome, loja, mac, firmware, u"10.0.0.9"_s), {},
        QDateTime::currentMSecsSinceEpoch() - haMs);
}

// Presses a button of the modal dialog once it is open.
void responderDialogo(const char *botao, QString *mensagem)
{
    // Call it before the click that opens the dialog: that click returns only once the modal
    // dialog is closed, so the answer has to come from a timer running in the dialog's own event
    // loop. Until a dialog is visible the function arms itself again, with no limit, and
    // `mensagem` must live until the answer is given.
    QTimer::singleShot(10, [botao, mensagem] {
        QWidget *dialogo = QApplication::activeModalWidget();
        if (!dialogo || !dialogo->isVisible())
            return responderDialogo(botao, mensagem);
        *mensagem = dialogo->findChild<QLabel *>(u"mensagemDialogo"_s)->text();
        // Clicked last, since the answer closes the dialog whose label was just read.
        dialogo->findChild<QPushButton *>(QString::fromLatin1(botao))->click();
    });
}
} // namespace

class TstTelaTerminais : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    // The register is one instance shared by the whole process, so it is reset before each test
    // function.
    void init() { RegistroTerminais::instancia().reiniciarParaTestes(); }

    void vaziaMostraDica()
    {
        TelaTerminais tela;
        tela.resize(800, 500);
        tela.show();
        QVERIFY(tela.dicaListaVazia()->isVisible());
        // 8000 is the port when nobody has set another; dicaNomeiaAPortaDoServidor puts the
        // default back when it ends.
        QVERIFY(tela.dicaListaVazia()->text().contains(u"porta 8000"_s));
        QVERIFY(tela.linhas().isEmpty());
        QVERIFY(!tela.filtroLoja()->isVisible());
    }

    void tresEstadosENovoTerminal()
    {
        // One age per state: three hours, ten minutes and just now. They are registered oldest
        // first, while the list is expected with the latest contact first.
        ver(u"Caixa 1"_s, u"Centro"_s, u"00:00:00:00:00:01"_s, u"1.2.3"_s, 3 * 60 * kMinuto);
        ver(u"<b>Caixa 2</b>"_s, u"Centro"_s, u"00:00:00:00:00:02"_s, u"1.2.3"_s, 10 * kMinuto);
        ver(u"Caixa 3"_s, u"Centro"_s, u"00:00:00:00:00:03"_s, u"1.2.2"_s, 0);
        TelaTerminais tela;
        tela.resize(800, 500);
        tela.show();
        QVERIFY(!tela.dicaListaVazia()->isVisible());
        // A copy of the row pointers, kept to compare identities after the fourth terminal
        // arrives.
        const auto linhas = tela.linhas();
        QCOMPARE(linhas.size(), 3);
        const struct
        {
            QString nome;
            QString estado;
            QColor cor;
        } esperado[] = {{u"Caixa 3"_s, u"online"_s, QColor(0x2E, 0x7D, 0x32)},
                        {u"<b>Caixa 2</b>"_s, u"sem contato"_s, QColor(0xFF, 0x8F, 0x00)},
                        {u"Caixa 1"_s, u"offline"_s, QColor(0xC6, 0x28, 0x28)}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(linhas[i]->textos().nome, esperado[i].nome);
            QCOMPARE(linhas[i]->textos().estado, esperado[i].estado);
            QCOMPARE(linhas[i]->textos().cor, esperado[i].cor);
            QCOMPARE(linhas[i]->textos().dados, u"sem registro de download"_s);
        }
        // A name from the network is shown as typed, never as markup.
        auto *nome = linhas[1]->findChild<QLabel *>(u"nome"_s);
        // The format is checked as well as the text: text() returns the raw string either way, and
        // QLabel's default format would detect the tags and render them bold.
        QCOMPARE(nome->textFormat(), Qt::PlainText);
        QCOMPARE(nome->text(), u"<b>Caixa 2</b>"_s);
        QCOMPARE(linhas[1]->findChild<QLabel *>(u"vistoHa"_s)->text(), u"sem contato · visto há 10 min"_s);
        QCOMPARE(tela.resumo()->text(),
                 u"3 terminais: 1 online, 1 sem contato, 1 offline; 0 com dados atualizados"_s);

        // A terminal seen for the first time shows without waiting for the periodic redraw;
        // the rows already there are kept.
        ver(u"Caixa 4"_s, u"Bairro"_s, u"00:00:00:00:00:04"_s, u"1.2.3"_s, 0);
        QTRY_COMPARE_WITH_TIMEOUT(tela.linhas().size(), 4, 2000);
        QCOMPARE(tela.linhas().first()->textos().nome, u"Caixa 4"_s);
        // Compares pointers, so a rebuilt row would fail even with the same texts. "Caixa 4"
        // enters at the top and pushes the row of "Caixa 2" from index 1 to 2.
        QCOMPARE(tela.linhas()[2], linhas[1]);

        // Two shops: the filter appears and narrows the list.
        QVERIFY(tela.filtroLoja()->isVisible());
        const int bairro = tela.filtroLoja()->findData(u"Bairro"_s);
        // findData() gives -1 for a missing shop; index 0 is refused too, as a shop is expected
        // after the first entry.
        QVERIFY(bairro > 0);
        tela.filtroLoja()->setCurrentIndex(bairro);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test emits it.
        emit tela.filtroLoja()->activated(bairro);
        QCOMPARE(tela.linhas().size(), 1);
        // States with no terminal drop out of the summary, while the count of updated data stays
        // even at 0.
        QCOMPARE(tela.resumo()->text(), u"1 terminal: 1 online; 0 com dados atualizados"_s);
    }

    // Opening the screen on many terminals makes their rows a few per turn of the event loop,
    // in the order of the list.
    void muitasLinhasEmVariasVoltas()
    {
        // Ages fall from 30 s for "Caixa 0" to 1 s for "Caixa 29", so the list must come out in
        // reverse order of registration.
        for (int i = 0; i < 30; ++i)
            ver(u"Caixa %1"_s.arg(i), u"Loja %1"_s.arg(i % 12),
                u"00:00:00:00:01:%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"1.2.3"_s, (30 - i) * 1000);
        TelaTerminais tela;
        tela.resize(800, 500);
        tela.show();
        // Read before the event loop turns again, so only the first batch exists; the QTRY below
        // lets the others be made.
        QCOMPARE(tela.linhas().size(), TelaTerminais::kLinhasPorVolta);
        QTRY_COMPARE(tela.linhas().size(), 30);
        for (int i = 0; i < 30; ++i)
            QCOMPARE(tela.linhas()[i]->textos().nome, u"Caixa %1"_s.arg(29 - i));
        esquecerTodos();
    }

    // The hint names the port the server listens on (it said 8000 whatever the port).
    void dicaNomeiaAPortaDoServidor()
    {
        ServidorKVNRetaguarda &servidor = ServidorKVNRetaguarda::getInstancia();
        // Also runs when a failed check returns early. Declared before the screen, it acts after
        // the screen is destroyed.
        const auto restaurar = qScopeGuard([&servidor] {
            servidor.stopServer();
            servidor.setPorta(ServidorKVNRetaguarda::kPortaPadrao);
        });
        servidor.setPorta(18123);
        TelaTerminais tela;
        tela.show();
        QCOMPARE(
            tela.dicaListaVazia()->text(),
            u"Nenhum terminal ainda. Os terminais aparecem aqui quando contatam o servidor na porta 18123."_s);
        // Port 0 lets the system pick a free port, so the hint has to show the port in use, not
        // the configured one.
        servidor.setPorta(0);
        servidor.startServer();
        QVERIFY(servidor.portaEmUso() != 0);
        // The full stop after the number keeps a longer port with the same leading digits from
        // matching. There is no wait: the hint must be current once startServer() returns.
        QVERIFY(tela.dicaListaVazia()->text().contains(u"porta %1."_s.arg(servidor.portaEmUso())));
    }

    // The details lived only in the row's tooltip, out of reach of the keyboard and of a screen
    // reader: "Detalhes" opens them under the row, and the redraws keep them open.
    void detalhesAbremNaLinha()
    {
        ver(u"Caixa 21"_s, u"Centro"_s, u"00:00:00:00:00:21"_s, u"1.2.3"_s, 0);
        TelaTerminais tela;
        tela.resize(800, 500);
        tela.show();
        TerminalLinha *linha = tela.linhas().first();
        // isHidden() looks at the widget's own state, whereas isVisible() would also be false
        // because of a hidden parent.
        QVERIFY(linha->detalhes()->isHidden());
        QAccessibleInterface *botao = QAccessible::queryAccessibleInterface(linha->botaoDetalhes());
        QCOMPARE(botao->text(QAccessible::Name), u"Detalhes de Caixa 21"_s);
        QVERIFY(!botao->state().checked);
        linha->botaoDetalhes()->setFocus();
        QTest::keyClick(linha->botaoDetalhes(), Qt::Key_Space);
        QVERIFY(linha->detalhes()->isVisible());
        QVERIFY(botao->state().checked);
        QVERIFY(linha->detalhes()->text().contains(u"MAC: 00:00:00:00:00:21"_s));
        QVERIFY(linha->detalhes()->text().contains(u"Primeiro contato: "_s));
        QVERIFY(linha->detalhes()->focusPolicy() & Qt::TabFocus);
        // Only the beginning is compared, because what follows "visto" depends on the time
        // elapsed.
        QVERIFY2(linha->accessibleName().startsWith(u"Caixa 21, Centro: online · visto "_s),
                 qPrintable(linha->accessibleName()));
        QCOMPARE(QAccessible::queryAccessibleInterface(linha->botaoEsquecer())->text(QAccessible::Name),
                 u"Esquecer Caixa 21"_s);
        tela.atualizar();
        // The same pointer is used after the redraw, so the row itself must be kept, not just its
        // open state.
        QVERIFY(linha->detalhes()->isVisible());
        esquecerTodos();
    }

    void esquecerComConfirmacao()
    {
        ver(u"Caixa <i>9</i>"_s, u"Centro"_s, u"00:00:00:00:00:09"_s, u"1.2.3"_s, 0);
        // Puts the terminal in the table first; otherwise the empty table at the end would prove
        // nothing about the deletion.
        QVERIFY(RegistroTerminais::instancia().gravarEsperando());
        TelaTerminais tela;
        tela.resize(800, 500);
        tela.show();
        QCOMPARE(tela.linhas().size(), 1);
        QString mensagem;
        responderDialogo("botaoNegativo", &mensagem);
        tela.linhas().first()->botaoEsquecer()->click();
        // Unlike the row's plain-text label, the dialog's message carries the name escaped, so the
        // tags show as characters.
        QVERIFY(mensagem.contains(u"Caixa &lt;i&gt;9&lt;/i&gt;"_s));
        QCOMPARE(tela.linhas().size(), 1);

        responderDialogo("botaoPositivo", &mensagem);
        tela.linhas().first()->botaoEsquecer()->click();
        QTRY_VERIFY(tela.linhas().isEmpty());
        QVERIFY(tela.dicaListaVazia()->isVisible());
        // Written by the register's worker, off the event loop.
        QTRY_VERIFY(DaoTerminalRegistrado().getList().isEmpty());
    }

    void contagensNaTelaDeFirmware()
    {
        ver(u"A"_s, u"L"_s, u"00:00:00:00:00:11"_s, u"1.2.3"_s, 0);
        ver(u"B"_s, u"L"_s, u"00:00:00:00:00:12"_s, u"1.2.3"_s, 0);
        ver(u"C"_s, u"L"_s, u"00:00:00:00:00:13"_s, u"1.2.2"_s, 0);
        // A version that cannot be read as numbers: it must count neither as this version nor as
        // an earlier one.
        ver(u"D"_s, u"L"_s, u"00:00:00:00:00:14"_s, u"lixo"_s, 0);
        AtualizacaoDisponivel ativa;
        ativa.id = 1;
        ativa.versao = u"1.2.3"_s;
        AtualizacaoDisponivel antiga;
        antiga.id = 2;
        antiga.versao = u"1.2.2"_s;
        AtualizacaoWidget linhaAtiva(ativa, ativa);
        AtualizacaoWidget linhaAntiga(antiga, ativa);
        // Of the four terminals, A and B match 1.2.3 and C is earlier; D is left out.
        QCOMPARE(linhaAtiva.findChild<QLabel *>(u"terminaisNaVersao"_s)->text(),
                 u"2 terminais nesta versão; 1 ainda em versão anterior"_s);
        // The row of a release that is not the active one gives just its own count, here C alone
        // and in the singular.
        QCOMPARE(linhaAntiga.findChild<QLabel *>(u"terminaisNaVersao"_s)->text(),
                 u"1 terminal nesta versão"_s);
    }
};

QTEST_MAIN(TstTelaTerminais)
#include "tst_telaTerminais.moc"
