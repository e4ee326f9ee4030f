/*
 * Drives the dialogs, date and time pickers, toasts, folder picker and log view on a test window,
 * and checks what they show and return. A dialog call returns only once the dialog is closed, so a
 * test first gives quandoAbrirDialogo() a lambda that inspects and answers the dialog, then makes
 * the call, and afterwards compares what the lambda recorded. Functions ending in _data fill the
 * rows that the test of the same name fetches. The window is shared by the whole run, so a test
 * that resizes it or replaces the folder picker undoes that before it ends.
 */
#include "AjudaDialogos.h"
#include "AmbienteTeste.h"
#include "JanelaTeste.h"

#include "screens/KVNRetaguarda.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CalendarioIntervalo.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/LogViewTV.h"
#include "widgedsUteis/SeletorPastaFP.h"
#include "widgedsUteis/TweenIconUtil.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/seletores_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QAbstractFileIconProvider>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>

#include <QCoro/QCoroTimer>

#include <memory>

// QtTest takes the private slots as tests and runs them in the order declared. abrirLog() sits in
// a plain private section so that it is not run as one.
class TstDialogos : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;

private slots:
    void initTestCase()
    {
        // dialogoCresceParaCaber() shrinks the window and puts this same size back, so the two
        // places must change together.
        m_ambiente = std::make_unique<JanelaTeste>(QSize(1000, 700), JanelaTeste::Tabelas::nao);
    }

    // Qt's own dialogs speak Portuguese, including the file-type words its catalogue lacks.
    void idiomaDosDialogosDoQt()
    {
        // The default QLocale is global to the process, so the language stays installed for the
        // tests that follow.
        KVNRetaguarda::instalarIdioma();
        QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
        // The type name is asked for a folder, the path that an empty name gives in the test
        // environment.
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(m_ambiente->caminho(QString()))),
                 QStringLiteral("Pasta"));
        // Qt looks up the standard button texts in the QPlatformTheme context, so this shows that
        // its own catalogue is loaded, not just the application's texts.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    }

    // Each row names the button to click by its object name, then gives the expected return value
    // and how many times each callback must run.
    void dialogoDeAcao_data()
    {
        QTest::addColumn<bool>("umBotao");
        QTest::addColumn<QByteArray>("clicar");
        QTest::addColumn<bool>("esperado");
        QTest::addColumn<int>("positivas");
        QTest::addColumn<int>("negativas");
        QTest::newRow("positivo") << false << QByteArray("botaoPositivo") << true << 1 << 0;
        QTest::newRow("negativo") << false << QByteArray("botaoNegativo") << false << 0 << 1;
        QTest::newRow("um botao") << true << QByteArray("botaoPositivo") << true << 1 << 0;
    }

    void dialogoDeAcao()
    {
        QFETCH(bool, umBotao);
        QFETCH(QByteArray, clicar);
        QFETCH(bool, esperado);
        QFETCH(int, positivas);
        QFETCH(int, negativas);
        int contPositivas = 0;
        int contNegativas = 0;
        QStringList rotulos;
        QString titulo;
        // Title and labels are copied out here because the dialog is gone by the time the call
        // returns.
        quandoAbrirDialogo([&](QWidget *d) {
            titulo = d->windowTitle();
            // A bold label gets an asterisk, so one string carries both text and weight:
            // "Continuar" in bold is noted as "Continuar*".
            for (QPushButton *b : d->findChildren<QPushButton *>())
                rotulos << b->text() + (b->font().bold() ? QStringLiteral("*") : QString());
            // The click closes the dialog, so it must come after everything that is read from it.
            botaoDoDialogo(d, clicar.constData())->click();
        });
        const bool resultado = displayActionDialog(
            m_ambiente->janela(), QStringLiteral("Importar Dados"), QStringLiteral("Deseja continuar?"),
            [&] { ++contPositivas; }, QStringLiteral("Continuar"), QStringLiteral("Cancelar"),
            [&] { ++contNegativas; }, umBotao);
        QCOMPARE(resultado, esperado);
        // Counting the calls, instead of setting a flag, also catches a callback that runs twice
        // for one click.
        QCOMPARE(contPositivas, positivas);
        QCOMPARE(contNegativas, negativas);
        QCOMPARE(titulo, QStringLiteral("Importar Dados"));
        // Sorting makes the comparison independent of the order in which the buttons were created;
        // "Cancelar" then comes before "Continuar*".
        rotulos.sort();
        // The positive button is the bold one; the one-button form has no negative button.
        const QStringList esperados =
            umBotao ? QStringList{QStringLiteral("Continuar*")}
                    : QStringList{QStringLiteral("Cancelar"), QStringLiteral("Continuar*")};
        QCOMPARE(rotulos, esperados);
    }

    // The safe answer holds the first focus and is the one Enter gives ("Descartar", "Apagar",
    // "Esquecer" used to take no key at all); Escape cancels; the one-button form confirms.
    void dialogoDeAcaoPeloTeclado_data()
    {
        QTest::addColumn<bool>("umBotao");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("Enter dá Cancelar") << false << int(Qt::Key_Return) << false;
        QTest::newRow("Escape cancela") << false << int(Qt::Key_Escape) << false;
        QTest::newRow("um botão: Enter dá OK") << true << int(Qt::Key_Return) << true;
    }

    void dialogoDeAcaoPeloTeclado()
    {
        QFETCH(bool, umBotao);
        QFETCH(int, tecla);
        QFETCH(bool, esperado);
        QString focoInicial;
        quandoAbrirDialogo([&](QWidget *d) {
            // A window's focusWidget() gives the child that holds its focus even while the window
            // is not active, so the test does not depend on the desktop's activation.
            QWidget *foco = d->focusWidget();
            focoInicial = foco ? foco->objectName() : QString();
            // The key goes to the focused widget, as from a real keyboard. With no focus it goes
            // to the dialog, and the focus comparison at the end then fails on an empty name.
            QTest::keyClick(foco ? foco : d, Qt::Key(tecla));
        });
        // Both callbacks are empty here, so these rows also show that the dialog can be confirmed
        // or cancelled with nothing to call.
        const bool resultado =
            displayActionDialog(m_ambiente->janela(), QStringLiteral("Apagar campanha"),
                                QStringLiteral("Deseja apagar a campanha 'Natal'?"), {}, QStringLiteral("OK"),
                                QStringLiteral("Cancelar"), {}, umBotao);
        QCOMPARE(resultado, esperado);
        QCOMPARE(focoInicial, umBotao ? QStringLiteral("botaoPositivo") : QStringLiteral("botaoNegativo"));
    }

    void dialogoDeUmBotaoRotuloPadrao()
    {
        QString rotulo;
        quandoAbrirDialogo([&](QWidget *d) {
            QCOMPARE(d->findChildren<QPushButton *>().size(), 1);
            rotulo = botaoDoDialogo(d, "botaoPositivo")->text();
            botaoDoDialogo(d, "botaoPositivo")->click();
        });
        // The negative label and callback are given only to reach the last argument. The count of
        // one button above shows that no negative button is made from them.
        QVERIFY(displayActionDialog(m_ambiente->janela(), QStringLiteral("Informações de Rede"), QString(),
                                    {}, QStringLiteral("OK"), QStringLiteral("Cancelar"), {}, true));
        QCOMPARE(rotulo, QStringLiteral("OK"));
    }

    void filtroDeNome()
    {
        QLineEdit campo;
        campo.setValidator(getFiltroPadraoNome(&campo));
        campo.show();
        // The keys arrive one at a time; the space and the exclamation mark are dropped and the
        // rest stays, so the field never holds a refused character.
        QTest::keyClicks(&campo, QStringLiteral("Promo 2024!"));
        QCOMPARE(campo.text(), QStringLiteral("Promo2024"));
        // Pasting goes through the same filter; accented letters are dropped too.
        campo.clear();
        // An insert is checked as a whole, so a validator that merely refused would leave the
        // field empty. This one rewrites the text: from "Ação-Já 1" the ç, ã, hyphen, á and space
        // go, leaving A, o, J and 1.
        campo.insert(QStringLiteral("Ação-Já 1"));
        QCOMPARE(campo.text(), QStringLiteral("AoJ1"));
    }

    void dialogoDeTexto()
    {
        QStringList salvos;
        int validacoes = 0;
        // The validator answers with the message to show, or nullopt when the text is good. The
        // counter tells when the dialog calls it.
        auto validador = [&](const QString &t) -> std::optional<QString> {
            ++validacoes;
            if (t.isEmpty())
                return QStringLiteral("O nome do grupo precisa ser informado.");
            return std::nullopt;
        };
        QString erroVisto;
        bool abertoAposErro = false;
        quandoAbrirDialogo([&](QWidget *d) {
            auto *campo = d->findChild<QLineEdit *>(QStringLiteral("campoTexto"));
            // The initial text passes through the name filter too: "a b c" was given and "abc" is
            // shown.
            QCOMPARE(campo->text(), QStringLiteral("abc"));
            campo->clear();
            // Typing alone does not validate.
            QTest::keyClicks(campo, QStringLiteral("x"));
            // The field is emptied again so that the first confirmation meets the validator's
            // error case.
            campo->clear();
            QCOMPARE(validacoes, 0);
            // With an empty field this click must show the error and leave the dialog open; the
            // error text and the visibility are recorded before the second attempt.
            botaoDoDialogo(d, "botaoPositivo")->click();
            erroVisto = d->findChild<QLabel *>(QStringLiteral("erroValidacao"))->text();
            abertoAposErro = d->isVisible();
            QTest::keyClicks(campo, QStringLiteral("Promo 2024!"));
            // The field now holds "Promo2024", which the validator accepts, so this second click
            // saves and closes.
            botaoDoDialogo(d, "botaoPositivo")->click();
        });
        displayTextInputDialog(
            m_ambiente->janela(), QStringLiteral("Qual o nome do grupo?"),
            QStringLiteral("Informe o nome do grupo"), [&](const QString &t) { salvos << t; }, validador,
            QStringLiteral("a b c"));
        QCOMPARE(erroVisto, QStringLiteral("O nome do grupo precisa ser informado."));
        QVERIFY(abertoAposErro);
        // One entry only: the refused attempt did not call the save callback, and the saved text
        // is the filtered one.
        QCOMPARE(salvos, QStringList{QStringLiteral("Promo2024")});

        // "Cancelar" never saves, even with a valid text in the field.
        quandoAbrirDialogo([&](QWidget *d) {
            // No initial text was passed this time, so the field starts empty and holds just what
            // is typed here.
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("campoTexto")),
                             QStringLiteral("Valido"));
            botaoDoDialogo(d, "botaoNegativo")->click();
        });
        displayTextInputDialog(
            m_ambiente->janela(), QStringLiteral("T"), QStringLiteral("R"),
            [&](const QString &t) { salvos << t; }, validador);
        // The list still has the single entry from the first dialog.
        QCOMPARE(salvos.size(), 1);
    }

    // In a window of the minimum size, a wrapped title or message is never cut: the dialog grows
    // when the validation error appears (it used to keep its size and clip both title lines).
    void dialogoCresceParaCaber_data()
    {
        QTest::addColumn<bool>("texto");
        QTest::newRow("texto apos erro") << true;
        QTest::newRow("acao com textos longos") << false;
    }

    void dialogoCresceParaCaber()
    {
        QFETCH(bool, texto);
        m_ambiente->janela()->resize(800, 600);
        // A failing QCOMPARE or QVERIFY returns from the test at once, so the size is restored by
        // a guard and not by a last line that might be skipped.
        const auto restaurar = qScopeGuard([this] { m_ambiente->janela()->resize(1000, 700); });
        QStringList cortados;
        QWidget *foco = nullptr;
        QString selecionado;
        // Gathers the text of each visible label that is cut, so that a failure names them all
        // instead of stopping at the first.
        auto verificar = [&](QWidget *d) {
            QTest::qWait(50); // the layout request after the change
            // A label set as the widget of a scroll area has the viewport as its parent and the
            // scroll area as its grandparent; the cast below relies on that.
            for (QLabel *rotulo : d->findChildren<QLabel *>()) {
                // The message box of the action dialog scrolls; the labels outside it must fit.
                if (!rotulo->isVisible() ||
                    qobject_cast<QScrollArea *>(rotulo->parentWidget()->parentWidget()))
                    continue;
                // A label's own coordinates start at its corner, so its area is mapped to the
                // dialog before it is compared with the dialog's rectangle.
                const QRect area(rotulo->mapTo(d, QPoint(0, 0)), rotulo->size());
                // Two ways to be cut: the label is lower than its wrapped text needs at the
                // present width, or part of it lies outside the dialog.
                if (rotulo->height() < rotulo->heightForWidth(rotulo->width()) || !d->rect().contains(area))
                    cortados << rotulo->text();
            }
        };
        const QString titulo = QStringLiteral("Qual o nome da campanha?");
        if (texto) {
            quandoAbrirDialogo([&](QWidget *d) {
                auto *campo = d->findChild<QLineEdit *>(QStringLiteral("campoTexto"));
                // The text is acceptable to the name filter, so the error comes from the validator
                // below, which refuses everything.
                campo->setText(QStringLiteral("NATAL"));
                // Clicked with the mouse, the button takes the focus.
                QTest::mouseClick(botaoDoDialogo(d, "botaoPositivo"), Qt::LeftButton);
                // Checked after the click, as it is the error text that makes the dialog need more
                // height.
                verificar(d);
                foco = d->focusWidget();
                selecionado = campo->selectedText();
                // The validator never accepts, so cancelling is the only way to close this dialog.
                botaoDoDialogo(d, "botaoNegativo")->click();
            });
            displayTextInputDialog(m_ambiente->janela(), titulo, QStringLiteral("Informe o nome da campanha"),
                                   {}, [](const QString &) -> std::optional<QString> {
                                       return QStringLiteral(
                                           "Já existe uma campanha com esse nome. Escolha outro nome para a "
                                           "campanha e tente de novo.");
                                   });
            // After a refusal the focus goes back from the clicked button to the field, with its
            // text selected, so the next key replaces the name.
            QCOMPARE(foco ? foco->objectName() : QString(), QStringLiteral("campoTexto"));
            QCOMPARE(selecionado, QStringLiteral("NATAL"));
        } else {
            quandoAbrirDialogo([&](QWidget *d) {
                verificar(d);
                botaoDoDialogo(d, "botaoPositivo")->click();
            });
            // The title is repeated 4 times to make it wrap and the message 60 times to overfill
            // its box; only the message may scroll.
            displayActionDialog(m_ambiente->janela(), titulo.repeated(4),
                                QStringLiteral("Arquivo 'a.mp4'. ").repeated(60), {});
        }
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('|'))));
    }

    void calendarioEmIntervalo()
    {
        CalendarioIntervalo c;
        // The first pick sets only the start; the end stays an invalid date until a second day is
        // picked.
        c.escolher(QDate(2024, 3, 10));
        QCOMPARE(c.inicio(), QDate(2024, 3, 10));
        QVERIFY(!c.fim().isValid());
        c.escolher(QDate(2024, 3, 15));
        QCOMPARE(c.fim(), QDate(2024, 3, 15));
        // 12 March was not clicked but lies between the 10th and the 15th, so its background shows
        // that the days inside the range are painted as well.
        QVERIFY(c.dateTextFormat(QDate(2024, 3, 12)).background() != QBrush());
        // A third click starts a new range and clears the old highlight.
        c.escolher(QDate(2024, 3, 20));
        QCOMPARE(c.inicio(), QDate(2024, 3, 20));
        QVERIFY(!c.fim().isValid());
        QCOMPARE(c.dateTextFormat(QDate(2024, 3, 12)).background(), QBrush());
        // A day before the start starts anew.
        c.escolher(QDate(2024, 3, 1));
        // The range held 20 March as its start and no end. Picking 1 March replaces that start
        // instead of making a range that runs backwards.
        QCOMPARE(c.inicio(), QDate(2024, 3, 1));
    }

    void seletorDeIntervalo()
    {
        QDate minimo, maximo;
        QString nomeMes;
        quandoAbrirDialogo([&](QWidget *d) {
            auto *c = d->findChild<CalendarioIntervalo *>();
            // The limits and the month name belong to the calendar, so they are read before the
            // click that closes the dialog.
            minimo = c->minimumDate();
            maximo = c->maximumDate();
            nomeMes = c->locale().monthName(3);
            c->escolher(QDate(2024, 3, 5));
            botaoDoDialogo(d, "botaoPositivo")->click();
        });
        // With no start, end or maximum given, the limits compared below are the picker's
        // defaults.
        const auto um = showDateRangePickerDialog(m_ambiente->janela(), std::nullopt, std::nullopt);
        QVERIFY(um.has_value());
        // One day picked: that day twice.
        QCOMPARE(um->first, QDate(2024, 3, 5));
        QCOMPARE(um->second, QDate(2024, 3, 5));
        QCOMPARE(minimo, QDate(1970, 1, 1));
        // The default maximum is 1 January fifty years ahead; run in 2024 it would be 1 January
        // 2074. It is computed here so that the test does not age.
        QCOMPARE(maximo, QDate(QDate::currentDate().year() + 50, 1, 1));
        QCOMPARE(nomeMes, QStringLiteral("março"));

        quandoAbrirDialogo([&](QWidget *d) {
            auto *c = d->findChild<CalendarioIntervalo *>();
            maximo = c->maximumDate();
            // The start and end passed in are already selected when the dialog opens.
            QCOMPARE(c->inicio(), QDate(2024, 1, 2));
            QCOMPARE(c->fim(), QDate(2024, 1, 9));
            botaoDoDialogo(d, "botaoNegativo")->click();
        });
        // Cancelling gives no value even though a whole range was selected, so a caller can tell
        // it from confirming the same dates.
        QVERIFY(!showDateRangePickerDialog(m_ambiente->janela(), QDate(2024, 1, 2), QDate(2024, 1, 9),
                                           QDate(2030, 6, 1)));
        QCOMPARE(maximo, QDate(2030, 6, 1));

        // Confirmed with no day selected.
        quandoAbrirDialogo([&](QWidget *d) { botaoDoDialogo(d, "botaoPositivo")->click(); });
        // Confirming with no day gives no value either, the same answer as cancelling.
        QVERIFY(!showDateRangePickerDialog(m_ambiente->janela(), std::nullopt, std::nullopt));
    }

    // A window titled and known to the window tree (it was a popup with no title). Enter and
    // Space pick the day under the cursor, Tab reaches the buttons.
    void seletorDeIntervaloPeloTeclado()
    {
        QString titulo;
        // Starts as true so that the last check fails if the lambda never gets to read the window
        // type.
        bool popup = true;
        quandoAbrirDialogo([&](QWidget *d) {
            titulo = d->windowTitle();
            popup = d->windowType() == Qt::Popup;
            // The days hold the first focus, so the keys below work with no Tab or click before
            // them.
            QWidget *dias = d->focusWidget();
            // The range passed in, 10 to 10 March, is already complete, so this pick begins a new
            // one.
            QTest::keyClick(dias, Qt::Key_Return); // 10/03 starts the range
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(dias, Qt::Key_Right);
            QTest::keyClick(dias, Qt::Key_Space); // 13/03 ends it
            QTest::keyClick(dias, Qt::Key_Tab);
            QCOMPARE(d->focusWidget()->objectName(), QStringLiteral("botaoNegativo"));
            // The second Tab moves from the negative button to the positive one, and Space then
            // presses it. A press on the wrong button would return no value.
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            QTest::keyClick(d->focusWidget(), Qt::Key_Space);
        });
        const auto escolhido =
            showDateRangePickerDialog(m_ambiente->janela(), QDate(2024, 3, 10), QDate(2024, 3, 10));
        QCOMPARE(escolhido,
                 std::optional<IntervaloDatas>(IntervaloDatas{QDate(2024, 3, 10), QDate(2024, 3, 13)}));
        QCOMPARE(titulo, QStringLiteral("Selecionar período"));
        QVERIFY(!popup);
    }

    // Enter takes the time in the field.
    void seletorDeHoraPeloTeclado()
    {
        quandoAbrirDialogo([&](QWidget *d) {
            QWidget *campo = d->focusWidget();
            // The hour is the section selected at first, so one step up turns 08:00 into 09:00.
            // With the minutes selected the result would be 08:01.
            QTest::keyClick(campo, Qt::Key_Up); // the hour
            QTest::keyClick(campo, Qt::Key_Return);
        });
        const auto hora =
            showTimePickerDialog(m_ambiente->janela(), QTime(8, 0), QStringLiteral("Hora inicial"),
                                 QStringLiteral("Cancelar"), QStringLiteral("Confirmar"));
        QCOMPARE(hora, std::optional<QTime>(QTime(9, 0)));
    }

    // Qt's file dialogs wrote "Data de modificação" in the system's locale (English month names
    // on a machine without one), in a column narrower than its header.
    void datasDosSeletoresDeArquivoEmPortugues()
    {
        // Installed here as well, so that this test can also be run alone.
        KVNRetaguarda::instalarIdioma();
        const QString pasta = m_ambiente->caminho(QStringLiteral("seletor"));
        escreverArquivo(pasta + QStringLiteral("/a.csv"), "x");
        // setFileTime() works only on an open file, and ReadWrite opens it without emptying it.
        // The fixed time makes the expected date text exact.
        QFile arquivo(pasta + QStringLiteral("/a.csv"));
        QVERIFY(arquivo.open(QIODevice::ReadWrite));
        QVERIFY(arquivo.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30)),
                                    QFileDevice::FileModificationTime));
        arquivo.close();
        QFileDialog dialogo(m_ambiente->janela(), QStringLiteral("Selecionar"), pasta);
        // A native dialog has no Qt widgets inside, so the tree view looked up below would not be
        // found.
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        dialogo.setViewMode(QFileDialog::Detail);
        dialogo.show();
        auto *arvore = dialogo.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(arvore);
        // The file model reads the folder in the background, so the single row is waited for
        // before its cells are read.
        QTRY_COMPARE(arvore->model()->rowCount(arvore->rootIndex()), 1);
        // Column 3 of Qt's file model is the modification date, after name, size and type.
        QCOMPARE(arvore->model()->index(0, 3, arvore->rootIndex()).data().toString(),
                 QStringLiteral("05/03/2024 14:30"));
        QCOMPARE(arvore->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("Data de modificação"));
        // A section narrower than its hint would cut the header's text.
        QVERIFY(arvore->header()->sectionSize(3) >= arvore->header()->sectionSizeHint(3));
    }

    void seletorDeHora()
    {
        QString ajuda, cancelar, confirmar, formato;
        quandoAbrirDialogo([&](QWidget *d) {
            ajuda = d->findChild<QLabel *>(QStringLiteral("textoAjuda"))->text();
            cancelar = botaoDoDialogo(d, "botaoNegativo")->text();
            confirmar = botaoDoDialogo(d, "botaoPositivo")->text();
            auto *hora = d->findChild<QTimeEdit *>();
            formato = hora->displayFormat();
            // Set directly on the editor, since the keyboard path has its own test. The start
            // value was 08:00, so the result must come from the field.
            hora->setTime(QTime(18, 45));
            botaoDoDialogo(d, "botaoPositivo")->click();
        });
        const auto hora =
            showTimePickerDialog(m_ambiente->janela(), QTime(8, 0), QStringLiteral("Hora inicial"),
                                 QStringLiteral("Cancelar"), QStringLiteral("Confirmar"));
        QCOMPARE(hora, std::optional<QTime>(QTime(18, 45)));
        QCOMPARE(ajuda, QStringLiteral("Hora inicial"));
        QCOMPARE(cancelar, QStringLiteral("Cancelar"));
        QCOMPARE(confirmar, QStringLiteral("Confirmar"));
        // Two-digit hours on the 24-hour clock, with no seconds.
        QCOMPARE(formato, QStringLiteral("HH:mm"));
    }

    void avisosUmDeCadaVez()
    {
        displaySuccessToast(QStringLiteral("Dados exportados com sucesso."));
        // A QPointer turns null when its widget is deleted, which is how this test sees a toast go
        // away.
        QPointer<AvisoToast> primeiro = CamadaAvisos::instancia().avisoAtual();
        QVERIFY(primeiro);
        QCOMPARE(primeiro->banner()->textoTitulo(), QStringLiteral("Sucesso"));
        // The length when none is given; the long one below lasts 6000 ms.
        QCOMPARE(primeiro->duracaoMs(), 4000);
        displayErrorToast(QStringLiteral("Falha ao exportar os dados."), ToastDuration::TOAST_LONG);
        AvisoToast *segundo = CamadaAvisos::instancia().avisoAtual();
        // The new toast becomes the current one at once, while the old one may still exist for a
        // moment. That is why its deletion is polled next.
        QVERIFY(segundo != primeiro);
        QTRY_VERIFY(!primeiro);
        const auto naTela = m_ambiente->janela()->findChildren<AvisoToast *>();
        QCOMPARE(naTela.size(), 1);
        QCOMPARE(segundo->banner()->textoTitulo(), QStringLiteral("Erro"));
        QCOMPARE(segundo->banner()->textoMensagem(), QStringLiteral("Falha ao exportar os dados."));
        QCOMPARE(segundo->duracaoMs(), 6000);
        QCOMPARE(segundo->banner()->config().corFundo, QColor(0xFF, 0xCD, 0xD2));
        QCOMPARE(segundo->banner()->config().corDestaque, QColor(0xC6, 0x28, 0x28));
        // Bottom centre, 22 units above the bottom edge.
        QVERIFY(qAbs(segundo->geometry().center().x() - m_ambiente->janela()->width() / 2) <= 1);
        // QRect::bottom() is one less than y plus height, hence the added 1. In a window 700 high
        // the lower edge is at 678.
        QCOMPARE(segundo->geometry().bottom() + 1, m_ambiente->janela()->height() - 22);
        auto *icone = segundo->findChild<TweenIconUtil *>();
        QVERIFY(icone);
        QTRY_VERIFY(icone->animando());
        // A click closes it at once.
        QPointer<AvisoToast> vigiado = segundo;
        // The toast would otherwise stay for 6000 ms, longer than the default 5 s of QTRY_VERIFY,
        // so its deletion here comes from the click.
        QTest::mouseClick(segundo, Qt::LeftButton);
        QTRY_VERIFY(!vigiado);
        // The layer must forget the closed toast too, and not go on giving out a deleted widget.
        QVERIFY(!CamadaAvisos::instancia().avisoAtual());
    }

    void avisoSomeNoFimDoTempo()
    {
        displayInfoToast(QStringLiteral("Atualização de Dados Automática"), QStringLiteral("x"),
                         ToastDuration::TOAST_SUPER_SHORT);
        QPointer<AvisoToast> aviso = CamadaAvisos::instancia().avisoAtual();
        QCOMPARE(aviso->duracaoMs(), 3000);
        QCOMPARE(aviso->banner()->config().corDestaque, QColor(0x15, 0x65, 0xC0));
        // 2.5 s is short of the 3 s duration, so the toast must still be there. The further 2 s
        // leave room for the rest of its time and its closing.
        QTest::qWait(2500);
        QVERIFY(aviso);
        QTRY_VERIFY_WITH_TIMEOUT(!aviso, 2000);
    }

    void animacaoDoIcone()
    {
        // v runs from -0.75 to 0.5: 6 units below to 4 units above, and back.
        QCOMPARE(TweenIconUtil::deslocamentoNoCiclo(0.0), 6.0);
        // The offset is v times -8, with positive meaning down: -0.75 gives 6 and 0.5 gives -4.
        // The top is reached halfway through the cycle.
        QCOMPARE(TweenIconUtil::deslocamentoNoCiclo(0.5), -4.0);
        // The end of the cycle equals its start, so the repeated animation does not jump.
        QCOMPARE(TweenIconUtil::deslocamentoNoCiclo(1.0), 6.0);
        QVERIFY(TweenIconUtil::deslocamentoNoCiclo(0.25) > 0); // ease-in: still low at the middle
    }

    void esperaBloqueiaEPassaAFalha()
    {
        bool vistoDuranteTarefa = false;
        auto tarefa = [&]() -> QCoro::Task<void> {
            // Read as the task's first step, so it shows that the wait was already on screen when
            // the task began.
            vistoDuranteTarefa = CamadaAvisos::instancia().esperaVisivel();
            QTimer t;
            t.start(20);
            // Suspending for 20 ms makes the failure arrive later, from the event loop, and not
            // during the first call.
            co_await t;
            throw std::runtime_error("falhou");
        };
        bool falhou = false;
        bool terminou = false;
        // Both lambdas have names because a coroutine made from a lambda uses the captures of the
        // lambda object, which must live until the coroutine ends.
        auto chamador = [&]() -> QCoro::Task<void> {
            try {
                co_await loadingBlock(tarefa);
            } catch (const std::runtime_error &) {
                // True only if the exception reached the caller and the wait had been taken down
                // before that, so an error dialog would not open under it.
                falhou = !CamadaAvisos::instancia().esperaVisivel();
            }
            terminou = true;
        };
        // The task starts running here and stops at its first wait; QTRY_VERIFY then runs the
        // event loop that lets it finish.
        auto t = chamador();
        QTRY_VERIFY(terminou);
        QVERIFY(vistoDuranteTarefa);
        QVERIFY(falhou);
    }

    void seletorDePasta()
    {
        QString inicioPedido;
        // The answer of the replaced picker, shared by both clicks: first a folder, later reset to
        // nothing to act as a cancelled choice.
        std::optional<QString> resposta = QStringLiteral("/dados/loja");
        QString tituloPedido;
        // Puts a function in the place of the system's folder dialog, so that a click is answered
        // at once and its arguments can be checked.
        substituirSeletorPasta([&](const QString &titulo, const QString &inicio) -> std::optional<QString> {
            tituloPedido = titulo;
            inicioPedido = inicio;
            return resposta;
        });
        QStringList escolhidas;
        // With no current folder, the picker is opened at the default "./".
        SeletorPastaFP semPasta(std::nullopt, QStringLiteral("./"),
                                [&](const QString &p) { escolhidas << p; });
        QCOMPARE(semPasta.botao()->text(), QStringLiteral("Selecionar Pasta"));
        semPasta.botao()->click();
        QCOMPARE(inicioPedido, QStringLiteral("./"));
        QCOMPARE(tituloPedido, QStringLiteral("Selecionar Pasta"));
        SeletorPastaFP comPasta(QStringLiteral("/atual"), QStringLiteral("./"),
                                [&](const QString &p) { escolhidas << p; });
        resposta.reset();
        comPasta.botao()->click();
        // A current folder takes the place of the default as the starting point.
        QCOMPARE(inicioPedido, QStringLiteral("/atual"));
        // The list has one entry after two clicks: the cancelled choice did not call the callback.
        QCOMPARE(escolhidas, QStringList{QStringLiteral("/dados/loja")});
        // The function holds references to locals of this test, so it is taken out of use before
        // they end.
        substituirSeletorPasta({});
        const QByteArray log = lerArquivo(m_ambiente->caminho(QStringLiteral("app.log")));
        QVERIFY(log.contains("Clicado para selecionar pasta"));
        QVERIFY(log.contains("Pasta escolhida foi [/dados/loja]."));
        QVERIFY(log.contains("Nenhuma pasta escolhida."));
    }

    // The view shows a log's newest part, read off the event loop: the access log gains a line
    // per terminal request and reaches hundreds of MB.
    void visaoDeLog()
    {
        escreverArquivo(m_ambiente->caminho(QStringLiteral("vazio.log")), QByteArray());
        escreverArquivo(m_ambiente->caminho(QStringLiteral("cheio.log")), QByteArray("linha 1\nlinha 2\n"));
        auto vazio = abrirLog(QStringLiteral("vazio.log"));
        // An empty log and a missing one look different: the empty file gives this text, the
        // missing one gives an empty box with a placeholder.
        QCOMPARE(vazio->toPlainText(), QStringLiteral("Sem logs."));
        // A log not made yet: an empty box that says what will come there.
        auto faltando = abrirLog(QStringLiteral("faltando.log"));
        QCOMPARE(faltando->toPlainText(), QString());
        QCOMPARE(faltando->caixaTexto()->placeholderText(), LogViewTV::textoSemArquivo());
        QVERIFY(vazio->caixaTexto()->placeholderText().isEmpty());
        auto cheio = abrirLog(QStringLiteral("cheio.log"));
        QCOMPARE(cheio->toPlainText(), QStringLiteral("linha 1\nlinha 2\n"));
        QVERIFY(cheio->caixaTexto()->isReadOnly());
        // Both files were shown whole, so the line about older entries must stay hidden.
        for (LogViewTV *v : {vazio.get(), cheio.get()})
            QVERIFY(v->avisoLinhasAntigas()->isHidden());
    }

    void visaoDeLogGrandeMostraOFim()
    {
        // 30,000 lines of about 120 bytes: 3.6 MB, past both limits.
        QByteArray conteudo;
        // The number is padded to six digits, so "[loja-000001]" can match the first line only.
        // The accented letters take two bytes each, which makes bytes and characters differ.
        for (int i = 1; i <= 30'000; ++i)
            conteudo += QStringLiteral("2026-05-10T10:00:00.000000|info|Solicitação de pacote geral do "
                                       "equipamento [loja-%1], baixado arquivo de [v].\n")
                            .arg(i, 6, 10, QLatin1Char('0'))
                            .toUtf8();
        const QString nome = QStringLiteral("servidorAcesso.log");
        escreverArquivo(m_ambiente->caminho(nome), conteudo);
        // A view closed while it reads (Voltar at once) gets nothing, and nothing fails.
        delete new LogViewTV(m_ambiente->caminho(nome), m_ambiente->janela());
        auto log = abrirLog(nome);
        const QString texto = log->toPlainText();
        // The limit is in bytes, so the text is turned back into UTF-8 before it is measured.
        QVERIFY(texto.toUtf8().size() <= LogViewTV::kMaxBytes);
        // The closing line break would otherwise count as one more, empty line.
        const QStringList linhas = texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(linhas.size() <= LogViewTV::kMaxLinhas);
        QVERIFY(linhas.first().startsWith(QStringLiteral("2026-05-10T"))); // a whole line
        QVERIFY(linhas.last().contains(QStringLiteral("[loja-030000]")));
        QVERIFY(!texto.contains(QStringLiteral("[loja-000001]")));
        // Scrolled to the end, under a grey line that says where the older lines are.
        QPlainTextEdit *caixa = log->caixaTexto();
        // The cursor stands after the last character, and the checks below show that the view has
        // really scrolled to it.
        QCOMPARE(caixa->textCursor().position(), texto.size());
        QTRY_VERIFY(caixa->viewport()->rect().contains(caixa->cursorRect()));
        QVERIFY(caixa->verticalScrollBar()->value() > 0);
        QVERIFY(log->avisoLinhasAntigas()->isVisible());
        const QString aviso = log->avisoLinhasAntigas()->text();
        QVERIFY2(aviso.contains(QFileInfo(m_ambiente->caminho(nome)).absoluteFilePath()), qPrintable(aviso));
        // The notice gives the number of lines shown, written the Brazilian way: 1234 would read
        // "1.234".
        QVERIFY2(aviso.contains(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(linhas.size())),
                 qPrintable(aviso));
    }

    void fimDoLog_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("maxLinhas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<bool>("cortado");
        // The closing break does not open a fourth line, so three lines fit a limit of 3 and
        // nothing is cut.
        QTest::newRow("inteiro") << QByteArray("a\nb\nc\n") << 100 << 3 << QStringLiteral("a\nb\nc\n")
                                 << false;
        QTest::newRow("ultimas linhas")
            << QByteArray("a\nb\nc\n") << 100 << 2 << QStringLiteral("b\nc\n") << true;
        // A last line without a break counts as a line like the others, so "b" and "c" fill the
        // limit of 2.
        QTest::newRow("sem quebra no fim")
            << QByteArray("a\nb\nc") << 100 << 2 << QStringLiteral("b\nc") << true;
        // The last 5 of the 11 bytes are "b\ncc\n". They begin inside the line "bb", so the stray
        // "b" is dropped up to its break and "cc\n" is left.
        QTest::newRow("bytes cortam no meio de uma linha")
            << QByteArray("aaaa\nbb\ncc\n") << 5 << 10 << QStringLiteral("cc\n") << true;
        // The last 7 bytes are "\nbb\ncc\n". The first break only ends the line before, so it goes
        // and both whole lines stay.
        QTest::newRow("bytes cortam numa quebra")
            << QByteArray("aaaa\nbb\ncc\n") << 7 << 10 << QStringLiteral("bb\ncc\n") << true;
        // One line longer than the limit: its end, from a whole character.
        QTest::newRow("linha maior que o limite")
            << QStringLiteral("ééééé").toUtf8() << 5 << 10 << QStringLiteral("éé") << true;
    }

    // In the row of five é, ten bytes in all, the last 5 bytes begin in the middle of a character.
    // There is no line break to cut at, so only that half character is dropped and "éé" remains.
    void fimDoLog()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(int, maxBytes);
        QFETCH(int, maxLinhas);
        QFETCH(QString, esperado);
        QFETCH(bool, cortado);
        const QString arquivo = m_ambiente->caminho(QStringLiteral("pequeno.log"));
        escreverArquivo(arquivo, conteudo);
        // lerFim() is called without a view, so small limits can be tried in place of the view's
        // own.
        const LogViewTV::Trecho trecho = LogViewTV::lerFim(arquivo, maxBytes, maxLinhas);
        QCOMPARE(trecho.texto, esperado);
        QCOMPARE(trecho.cortado, cortado);
        // The size reported is that of the whole file, even when only its end was read.
        QCOMPARE(trecho.tamanhoArquivo, conteudo.size());
    }

private:
    // A log view on the test window, once its content is there.
    std::unique_ptr<LogViewTV> abrirLog(const QString &nome)
    {
        // The view has the window as its parent but belongs to the returned pointer. Deleting it
        // takes it off the window, so it must go before the window does, as the tests' locals do.
        auto view = std::make_unique<LogViewTV>(m_ambiente->caminho(nome), m_ambiente->janela());
        view->resize(800, 400);
        view->show();
        // The content arrives through the event loop, which this wait keeps running. QVERIFY can't
        // be used in a function that returns a value, so a timeout only warns and the caller's own
        // comparisons then fail.
        if (!QTest::qWaitFor([&] { return view->carregado(); }))
            qWarning("log view never loaded");
        return view;
    }
};

QTEST_MAIN(TstDialogos)
#include "tst_dialogos.moc"
