/*
 * Builds the program's small modal dialogs: a question, a text field, a date range and a time.
 * Each function creates its dialog through novoDialogo, fills a column with its widgets and a row
 * of buttons, and blocks in exec() until the user answers. The dialog is held by a unique_ptr and
 * is only hidden when it closes, so results can still be read from its widgets before the function
 * returns and destroys it. The shared window class resizes itself when its content grows and can
 * cancel when another window is activated.
 */
#include "widgedsUteis/dialogs_uteis.h"

#include "widgedsUteis/CalendarioIntervalo.h"
#include "widgedsUteis/FiltroPadraoNome.h"
#include "widgedsUteis/navegacaoTeclado.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton *botaoTexto(const QString &texto, bool negrito, QWidget *pai)
{
    auto *botao = new QPushButton(texto, pai);
    botao->setFlat(true);
    // With auto-default off, moving the focus among the buttons does not change which one Enter
    // presses; each dialog chooses it with setDefault.
    botao->setAutoDefault(false);
    botao->setCursor(Qt::PointingHandCursor);
    QFont f = botao->font();
    f.setBold(negrito);
    botao->setFont(f);
    botao->setStyleSheet(
        QStringLiteral("QPushButton { color: #37474F; padding: 6px 14px; border: none; }"
                       "QPushButton:hover { background: rgba(96,125,139,40); border-radius: 4px; }"));
    return botao;
}

// Buttons spread evenly along the bottom of a dialog.
QHBoxLayout *linhaBotoes(const QList<QPushButton *> &botoes)
{
    auto *linha = new QHBoxLayout();
    // One stretch before the first button and one after each: two buttons get three equal gaps,
    // and a single button ends up centred.
    linha->addStretch(1);
    for (QPushButton *b : botoes) {
        linha->addWidget(b);
        linha->addStretch(1);
    }
    return linha;
}

// A dialog that grows to fit its content whenever the content changes (a validation error, a
// longer text). Qt leaves a window's height alone when its layout has wrapped texts (height for
// width), so the wrapped title used to be cut when the error line appeared.
class DialogoAjustavel : public QDialog
{
public:
    using QDialog::QDialog;

    // A click in another window cancels it, as a popup would (the period calendar).
    void cancelarAoPerderFoco() { m_cancelarAoPerderFoco = true; }

protected:
    bool event(QEvent *evento) override
    {
        // The base class handles the event first; the steps below then act on the updated window.
        const bool tratado = QDialog::event(evento);
        if (evento->type() == QEvent::LayoutRequest)
            crescerParaCaber();
        // Losing activation counts only after the window has been active once, so a deactivation
        // that comes while it is still opening does not cancel it.
        if (m_cancelarAoPerderFoco && evento->type() == QEvent::WindowActivate)
            m_ativado = true;
        // Not the deactivation its own closing causes (Qt deactivates a window while it still
        // counts as visible): that one turned every "OK" into a cancel.
        if (m_cancelarAoPerderFoco && m_ativado && !m_fechando &&
            evento->type() == QEvent::WindowDeactivate && isVisible()) {
            // Null when no window of this application is active, as when the user goes to another
            // program; that cancels too.
            QWidget *ativa = QApplication::activeWindow();
            if (!ativa || (ativa != this && !isAncestorOf(ativa)))
                reject();
        }
        return tratado;
    }
    // Qt calls this for Tab and Shift+Tab, with proximo false for the latter.
    bool focusNextPrevChild(bool proximo) override { return moverFocoPorLayout(this, proximo); }
    // Both accept() and reject() end here, so the flag is up before QDialog hides the window and
    // the deactivation follows.
    void done(int resultado) override
    {
        m_fechando = true;
        QDialog::done(resultado);
    }

private:
    // Runs on each layout request and never shrinks the window. At 320 x 180, content that needs
    // 230 at that width gives 320 x 230; when the error line goes away again, the height stays
    // 230.
    void crescerParaCaber()
    {
        QLayout *l = layout();
        if (!l || !isVisible())
            return;
        // The width is settled first because the height of wrapped text depends on it.
        const int largura = qMax(width(), l->totalMinimumSize().width());
        int altura = l->totalMinimumSize().height();
        if (l->hasHeightForWidth())
            altura = qMax(altura, l->totalHeightForWidth(largura));
        if (largura > width() || altura > height())
            resize(largura, qMax(altura, height()));
    }

    // Off unless the dialog asks for it; only the period calendar does.
    bool m_cancelarAoPerderFoco = false;
    bool m_ativado = false;
    bool m_fechando = false;
};

DialogoAjustavel *novoDialogo(QWidget *contexto, const QString &titulo)
{
    // Parented to the whole window rather than to the widget that asked; with no context the
    // dialog has no parent.
    auto *dialogo = new DialogoAjustavel(contexto ? contexto->window() : nullptr);
    // The callers hold the dialog in a unique_ptr; if closing deleted it as well, it would be
    // destroyed twice and its widgets could not be read after exec().
    dialogo->setAttribute(Qt::WA_DeleteOnClose, false);
    dialogo->setWindowTitle(titulo);
    dialogo->setModal(true);
    // Child widgets without a locale of their own inherit this one.
    dialogo->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return dialogo;
}

QLabel *tituloDialogo(const QString &titulo, QWidget *pai)
{
    auto *rotulo = new QLabel(titulo, pai);
    rotulo->setObjectName(QStringLiteral("tituloDialogo"));
    QFont f = rotulo->font();
    f.setPixelSize(20);
    rotulo->setFont(f);
    // A wrapped title makes the layout's height depend on its width, the case crescerParaCaber
    // measures.
    rotulo->setWordWrap(true);
    return rotulo;
}

} // namespace

// The chosen action runs inside the click, before the dialog closes, so it is finished or started
// by the time this returns. Escape and the window's close button answer false without calling
// negativeOnPressed, which belongs to the negative button alone.
bool displayActionDialog(QWidget *contexto, const QString &titulo, const QString &mensagem,
                         std::function<void()> acaoPositiva, const QString &positiveLabel,
                         const QString &negativeLabel, std::function<void()> negativeOnPressed,
                         bool onlyOneButton)
{
    std::unique_ptr<QDialog> dialogo(novoDialogo(contexto, titulo));
    dialogo->setObjectName(QStringLiteral("displayActionDialog"));
    dialogo->setMinimumWidth(320);
    auto *coluna = new QVBoxLayout(dialogo.get());
    coluna->setContentsMargins(24, 20, 24, 12);
    coluna->addWidget(tituloDialogo(titulo, dialogo.get()));

    // Made without a parent because setWidget below hands it to the scroll area.
    auto *texto = new QLabel(mensagem);
    texto->setObjectName(QStringLiteral("mensagemDialogo"));
    texto->setWordWrap(true);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texto->setMaximumWidth(460);
    auto *rolagem = new QScrollArea(dialogo.get());
    rolagem->setWidget(texto);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    // The text wraps to the width of the area, so only vertical scrolling is needed.
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setMaximumHeight(200);
    // As wide as the text up to 460: a hint of 300 gives 304, and one of 700 gives 460.
    rolagem->setMinimumWidth(qMin(460, texto->sizeHint().width() + 4));
    texto->adjustSize();
    // The height the wrapped text needs at that width, plus 4. A text of 120 gives a minimum of
    // 124 and no scrolling; one of 350 gives 354, so the area stops at 200 and takes the focus by
    // Tab.
    const int alturaTexto = texto->heightForWidth(rolagem->minimumWidth()) + 4;
    rolagem->setMinimumHeight(qMin(200, alturaTexto));
    // Reached by Tab only when there is something to scroll.
    rolagem->setFocusPolicy(alturaTexto > 200 ? Qt::TabFocus : Qt::NoFocus);
    rolagem->setAccessibleName(QStringLiteral("Mensagem"));
    coluna->addWidget(rolagem);

    QList<QPushButton *> botoes;
    // With one button only the positive one exists; being first in the list, it also becomes the
    // default and gets the focus.
    if (!onlyOneButton) {
        auto *negativo = botaoTexto(negativeLabel, false, dialogo.get());
        negativo->setObjectName(QStringLiteral("botaoNegativo"));
        // Capturing the unique_ptr by reference works because exec() keeps this function, and so
        // the variable, alive for as long as the button can be clicked.
        QObject::connect(negativo, &QPushButton::clicked, dialogo.get(), [&dialogo, negativeOnPressed] {
            if (negativeOnPressed)
                negativeOnPressed();
            dialogo->reject();
        });
        botoes << negativo;
    }
    auto *positivo = botaoTexto(positiveLabel, true, dialogo.get());
    positivo->setObjectName(QStringLiteral("botaoPositivo"));
    QObject::connect(positivo, &QPushButton::clicked, dialogo.get(), [&dialogo, acaoPositiva] {
        if (acaoPositiva)
            acaoPositiva();
        dialogo->accept();
    });
    botoes << positivo;
    coluna->addLayout(linhaBotoes(botoes));
    // The safe answer is the one Enter gives and the one the focus starts on: a question about
    // discarding, deleting or forgetting is never confirmed by a stray Enter. Escape cancels.
    QPushButton *seguro = botoes.first();
    seguro->setDefault(true);
    seguro->setFocus();
    return dialogo->exec() == QDialog::Accepted;
}

// The validator belongs to the given parent; with none, the caller has to delete it or give it
// one.
QValidator *getFiltroPadraoNome(QObject *pai)
{
    return new FiltroPadraoNome(pai);
}

// Two checks work at different times: the filter acts on what is typed into the field, while
// validador sees the whole text only when "OK" is pressed. aoSalvar is called at most once, and
// only with a text validador let through.
void displayTextInputDialog(QWidget *contexto, const QString &titulo, const QString &rotulo,
                            std::function<void(const QString &)> aoSalvar,
                            std::function<std::optional<QString>(const QString &)> validador,
                            std::optional<QString> initialValue, QValidator *filtro)
{
    std::unique_ptr<QDialog> dialogo(novoDialogo(contexto, titulo));
    dialogo->setObjectName(QStringLiteral("displayTextInputDialog"));
    auto *coluna = new QVBoxLayout(dialogo.get());
    coluna->setContentsMargins(24, 20, 24, 12);
    coluna->addWidget(tituloDialogo(titulo, dialogo.get()));

    auto *legenda = new QLabel(rotulo, dialogo.get());
    auto *campo = new QLineEdit(dialogo.get());
    campo->setObjectName(QStringLiteral("campoTexto"));
    campo->setMinimumWidth(280);
    if (filtro)
        filtro->setParent(campo);
    else
        filtro = getFiltroPadraoNome(campo);
    campo->setValidator(filtro);
    if (initialValue) {
        // Worked on as a copy because validate() takes a modifiable string and position, and the
        // filter may rewrite the text.
        QString inicial = *initialValue;
        int posicao = 0;
        // setText does not apply the validator, so a start value the filter finds invalid is
        // dropped here and the field opens empty. An intermediate value is kept.
        if (filtro->validate(inicial, posicao) == QValidator::Invalid)
            inicial.clear();
        campo->setText(inicial);
    }
    auto *erro = new QLabel(dialogo.get());
    erro->setObjectName(QStringLiteral("erroValidacao"));
    erro->setWordWrap(true);
    erro->setStyleSheet(QStringLiteral("color: #C62828;"));
    // Room for about three lines, so a long message cannot stretch the dialog without limit: a
    // line spacing of 16 gives 50 pixels.
    erro->setMaximumHeight(erro->fontMetrics().lineSpacing() * 3 + 2);
    erro->hide();
    legenda->setBuddy(campo);
    coluna->addWidget(legenda);
    coluna->addWidget(campo);
    coluna->addWidget(erro);
    campo->setFocus();

    auto *cancelar = botaoTexto(QStringLiteral("Cancelar"), false, dialogo.get());
    cancelar->setObjectName(QStringLiteral("botaoNegativo"));
    auto *ok = botaoTexto(QStringLiteral("OK"), true, dialogo.get());
    ok->setObjectName(QStringLiteral("botaoPositivo"));
    // Enter in the field presses "OK".
    ok->setDefault(true);
    QObject::connect(cancelar, &QPushButton::clicked, dialogo.get(), &QDialog::reject);
    // The references captured here stay good because the slot can run only while exec() below
    // holds this function.
    QObject::connect(ok, &QPushButton::clicked, dialogo.get(), [&] {
        const QString texto = campo->text();
        // Without a validador any text passes.
        const std::optional<QString> falha = validador ? validador(texto) : std::nullopt;
        if (falha) {
            erro->setText(*falha);
            // Showing the line changes the layout, and the request that follows makes the dialog
            // grow to fit it.
            erro->show();
            // Typing corrects the text at once.
            campo->setFocus();
            campo->selectAll();
            // Leaves the dialog open with nothing saved; the user can correct the text and press
            // "OK" again.
            return;
        }
        erro->hide();
        if (aoSalvar)
            aoSalvar(texto);
        dialogo->accept();
    });
    coluna->addLayout(linhaBotoes({cancelar, ok}));
    // The result is not needed: saving has already happened in the "OK" slot.
    dialogo->exec();
}

// Answers absent for a cancel and also for "OK" with no start day. The given dates only preset the
// calendar.
std::optional<IntervaloDatas> showDateRangePickerDialog(QWidget *contexto, std::optional<QDate> inicio,
                                                        std::optional<QDate> fim,
                                                        std::optional<QDate> lastDate)
{
    // Held by its own type, not as QDialog, to reach cancelarAoPerderFoco.
    std::unique_ptr<DialogoAjustavel> dialogo(novoDialogo(contexto, QStringLiteral("Selecionar período")));
    dialogo->setObjectName(QStringLiteral("showDateRangePickerDialog"));
    // A window of its own, not a popup: a screen reader finds popups nowhere in the window tree.
    // A click in another window still cancels it, as it did the popup.
    dialogo->cancelarAoPerderFoco();
    dialogo->setStyleSheet(QStringLiteral("QDialog#showDateRangePickerDialog { background: #FAFAFA; }"));
    // The centring further down relies on this same size.
    dialogo->resize(325, 400);
    auto *coluna = new QVBoxLayout(dialogo.get());
    coluna->setContentsMargins(12, 12, 12, 8);

    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    auto *resumo = new QLabel(dialogo.get());
    resumo->setObjectName(QStringLiteral("resumoIntervalo"));
    QFont f = resumo->font();
    f.setPixelSize(18);
    resumo->setFont(f);
    auto *calendario = new CalendarioIntervalo(dialogo.get());
    calendario->setObjectName(QStringLiteral("calendarioIntervalo"));
    calendario->setLocale(ptBR);
    calendario->setMinimumDate(QDate(1970, 1, 1));
    // Without a limit from the caller, the calendar ends on 1 January fifty years ahead: in 2030,
    // on 01/01/2080.
    calendario->setMaximumDate(lastDate ? *lastDate : QDate(QDate::currentDate().year() + 50, 1, 1));
    // An invalid QDate stands for an end that is not chosen.
    calendario->definirIntervalo(inicio.value_or(QDate()), fim.value_or(QDate()));
    // Captures copies of the pointers and the locale, as the connection below keeps the function.
    // With only the start picked it shows, for example, "05/03/2030 – --/--/----".
    auto atualizarResumo = [=] {
        const QString de = calendario->inicio().isValid()
                               ? ptBR.toString(calendario->inicio(), QStringLiteral("dd/MM/yyyy"))
                               : QStringLiteral("--/--/----");
        const QString ate = calendario->fim().isValid()
                                ? ptBR.toString(calendario->fim(), QStringLiteral("dd/MM/yyyy"))
                                : QStringLiteral("--/--/----");
        resumo->setText(de + QStringLiteral(" – ") + ate);
        // What is chosen so far, read with the calendar.
        calendario->setAccessibleDescription(QStringLiteral("Período escolhido: ") + resumo->text());
    };
    // The initial range was set before the signal is connected, so the first text has to be
    // written by hand.
    atualizarResumo();
    QObject::connect(calendario, &CalendarioIntervalo::intervaloMudou, dialogo.get(), atualizarResumo);
    coluna->addWidget(resumo);
    coluna->addWidget(calendario, 1);

    auto *cancelar = botaoTexto(QStringLiteral("Cancelar"), false, dialogo.get());
    cancelar->setObjectName(QStringLiteral("botaoNegativo"));
    auto *ok = botaoTexto(QStringLiteral("OK"), true, dialogo.get());
    ok->setObjectName(QStringLiteral("botaoPositivo"));
    QObject::connect(cancelar, &QPushButton::clicked, dialogo.get(), &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialogo.get(), &QDialog::accept);
    coluna->addLayout(linhaBotoes({cancelar, ok}));
    // Enter on a day picks it (the calendar takes it); anywhere else it confirms.
    ok->setDefault(true);
    calendario->setFocus();

    // Moves the top-left corner back by half the size, 162 and 200: a window centred on (800, 500)
    // puts the dialog at (638, 300). Without a context, the placement is left to Qt.
    if (QWidget *janela = contexto ? contexto->window() : nullptr)
        dialogo->move(janela->geometry().center() - QPoint(325 / 2, 400 / 2));
    if (dialogo->exec() != QDialog::Accepted || !calendario->inicio().isValid())
        return std::nullopt;
    const QDate de = calendario->inicio();
    // A start without an end means a single day, given as both ends of the range.
    return IntervaloDatas{de, calendario->fim().isValid() ? calendario->fim() : de};
}

// The help text serves both as the window title and as the label above the field.
std::optional<QTime> showTimePickerDialog(QWidget *contexto, QTime inicial, const QString &textoAjuda,
                                          const QString &textoCancelar, const QString &textoConfirmar)
{
    std::unique_ptr<QDialog> dialogo(novoDialogo(contexto, textoAjuda));
    dialogo->setObjectName(QStringLiteral("showTimePickerDialog"));
    auto *coluna = new QVBoxLayout(dialogo.get());
    coluna->setContentsMargins(24, 20, 24, 12);
    auto *ajuda = new QLabel(textoAjuda, dialogo.get());
    ajuda->setObjectName(QStringLiteral("textoAjuda"));
    coluna->addWidget(ajuda);
    // An invalid start time opens at 00:00.
    auto *hora = new QTimeEdit(inicial.isValid() ? inicial : QTime(0, 0), dialogo.get());
    ajuda->setBuddy(hora);
    hora->setObjectName(QStringLiteral("campoHora"));
    // Hours from 00 to 23, whatever format the locale prefers.
    hora->setDisplayFormat(QStringLiteral("HH:mm"));
    QFont f = hora->font();
    f.setPixelSize(32);
    hora->setFont(f);
    hora->setAlignment(Qt::AlignCenter);
    coluna->addWidget(hora);
    auto *cancelar = botaoTexto(textoCancelar, false, dialogo.get());
    cancelar->setObjectName(QStringLiteral("botaoNegativo"));
    auto *ok = botaoTexto(textoConfirmar, true, dialogo.get());
    ok->setObjectName(QStringLiteral("botaoPositivo"));
    QObject::connect(cancelar, &QPushButton::clicked, dialogo.get(), &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialogo.get(), &QDialog::accept);
    coluna->addLayout(linhaBotoes({cancelar, ok}));
    // Type the time, Enter takes it.
    ok->setDefault(true);
    hora->setFocus();
    // Cancel, Escape and closing the window all count as no answer, even if the time was edited.
    if (dialogo->exec() != QDialog::Accepted)
        return std::nullopt;
    return hora->time();
}
