/*
 * Shows the update catalogue and hands the user's actions to it. The constructor builds the fixed
 * widgets, connects the catalogue's notification to redesenhar, and only then reloads the
 * catalogue, so the first notification already fills the list. The handlers for choosing a file
 * and downloading do not touch the list: what they change comes back through the same
 * notification. The server line works apart from this: hostConfigurado reads the stored parameter,
 * and mostrarHost shows it when the line is built and again after each edit.
 */
#include "screens/atualizacao/TelaAtualizacaoKVN42.h"

#include "atualizacao/ControleAtualizacaoException.h"
#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "base/Excecao.h"
#include "logs/loggers.h"
#include "screens/atualizacao/AtualizacaoWidget.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "widgedsUteis/DecoracaoContainerS.h"
#include "widgedsUteis/FolgaAvisos.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/seletores_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kCorIcone(0x37, 0x47, 0x4F);

QPushButton *botaoElevado(const QString &icone, const QString &rotulo, const QString &nome, QWidget *pai)
{
    auto *botao = new QPushButton(IconeMaterial::icone(icone, kCorIcone), rotulo, pai);
    botao->setObjectName(nome);
    botao->setProperty("elevado", true);
    botao->setCursor(Qt::PointingHandCursor);
    return botao;
}

QLabel *dica(const QString &texto, const QString &nome, QWidget *pai)
{
    auto *rotulo = new QLabel(texto, pai);
    rotulo->setObjectName(nome);
    rotulo->setAlignment(Qt::AlignCenter);
    rotulo->setWordWrap(true);
    QFont f = rotulo->font();
    f.setPixelSize(16);
    rotulo->setFont(f);
    rotulo->setStyleSheet(QStringLiteral("color: #616161; background: transparent;"));
    return rotulo;
}

// Reads the stored host for both the label and the edit dialog. A failed read is logged and
// returned as nullopt, so the callers treat it like a host that was never set and the screen still
// opens.
std::optional<QString> hostConfigurado()
{
    try {
        return ControleAtualizacaoKVN42::parametroHost().getParametro();
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao ler o servidor de atualização. - ") + textoDaFalha(falha));
    }
    return std::nullopt;
}

} // namespace

TelaAtualizacaoKVN42::TelaAtualizacaoKVN42(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(QStringLiteral("telaAtualizacaoKVN42"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *container = new ContainerPadrao(this);
    raiz->addWidget(container);
    QVBoxLayout *c = container->conteudo();

    auto *botoes = new QHBoxLayout();
    m_botaoArquivo =
        botaoElevado(QStringLiteral("system_update"), QStringLiteral("Escolher arquivo de atualização"),
                     QStringLiteral("botaoArquivo"), container);
    m_botaoDownload =
        botaoElevado(QStringLiteral("file_download"), QStringLiteral("Baixar última atualização do servidor"),
                     QStringLiteral("botaoDownload"), container);
    botoes->addWidget(m_botaoArquivo);
    botoes->addStretch(1);
    botoes->addWidget(m_botaoDownload);
    c->addLayout(botoes);
    c->addLayout(montarLinhaHost(container));
    c->addSpacing(16);

    // The rows scroll when the catalogue is long; the free space below them stays inside.
    auto *rolagem = new QScrollArea(container);
    rolagem->setObjectName(QStringLiteral("rolagemAtualizacoes"));
    // Lets the content follow the width of the viewport. With the horizontal bar switched off,
    // anything wider than the view could not be reached.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    rolagem->viewport()->setAutoFillBackground(false);
    // Created without a parent: setWidget below hands it to the scroll area, which then owns it.
    auto *conteudo = new QWidget();
    conteudo->setObjectName(QStringLiteral("listaAtualizacoes"));
    conteudo->setStyleSheet(QStringLiteral("QWidget#listaAtualizacoes { background: transparent; }"));
    auto *colunaLista = new QVBoxLayout(conteudo);
    colunaLista->setContentsMargins(0, 0, 0, 0);
    colunaLista->setSpacing(0);
    // The rows get a layout of their own inside colunaLista. The empty-list hint and the final
    // stretch stay outside it, so redesenhar can drop and add rows without caring about positions,
    // and new rows land above the hint.
    m_lista = new QVBoxLayout();
    m_lista->setContentsMargins(0, 0, 0, 0);
    m_lista->setSpacing(8);
    colunaLista->addLayout(m_lista);
    m_dicaVazia = dica(QStringLiteral("Escolha um arquivo .sig ou baixe do servidor."),
                       QStringLiteral("dicaListaVazia"), conteudo);
    colunaLista->addSpacing(8);
    colunaLista->addWidget(m_dicaVazia);
    colunaLista->addStretch(1);
    rolagem->setWidget(conteudo);
    new FolgaAvisos(rolagem, colunaLista);
    c->addWidget(rolagem, 1);

    m_dicaSelecao = dica(QStringLiteral("Por favor, selecione o arquivo de atualização."),
                         QStringLiteral("dicaSelecao"), container);
    c->addWidget(m_dicaSelecao);

    connect(m_botaoArquivo, &QPushButton::clicked, this, &TelaAtualizacaoKVN42::escolherArquivoAtualizacao);
    connect(m_botaoDownload, &QPushButton::clicked, this, &TelaAtualizacaoKVN42::baixarAtualizacao);
    // Connected with this screen as context: a screen that was left hears nothing more.
    ControleAtualizacaoKVN42 &catalogo = ControleAtualizacaoKVN42::instancia();
    // Has to come before atualizar below: a notification sent while nothing is connected would be
    // lost, and the list would stay blank until the next change.
    connect(&catalogo, &ControleAtualizacaoKVN42::alterado, this, &TelaAtualizacaoKVN42::redesenhar);

    // Showing the screen reloads the catalogue, whose notification draws it.
    try {
        catalogo.atualizar();
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao carregar as atualizações. - ") + textoDaFalha(falha));
        // The reload failed, so its notification cannot be counted on. Drawing directly still
        // gives the download button and the two hints a state that matches what the catalogue
        // holds.
        redesenhar();
    }
}

// Brings the whole screen in line with the catalogue: first the download button, then the rows,
// then the hints. The rows are not compared with the previous ones; all of them are replaced each
// time, so a pointer taken from entradas() is good only until the next notification.
void TelaAtualizacaoKVN42::redesenhar()
{
    ControleAtualizacaoKVN42 &catalogo = ControleAtualizacaoKVN42::instancia();

    // A running download offers no second one; the press handler checks as well.
    m_botaoDownload->setEnabled(!catalogo.baixando());
    if (catalogo.baixando()) {
        m_botaoDownload->setText(QStringLiteral("Baixando atualizacão, Aguarde."));
    } else {
        // Taking the pending result clears it: it shows until the button is drawn again.
        const auto status = catalogo.getUltimoStatusDownload();
        m_botaoDownload->setText(status ? status->mensagem
                                        : QStringLiteral("Baixar última atualização do servidor"));
        // "Falha no Download" alone does not say what to do about it.
        if (status && status->motivo)
            displayErrorToast(*status->motivo, ToastDuration::TOAST_LONG);
    }

    // The old rows may be the sender of this notification (a check box or delete press).
    for (AtualizacaoWidget *antiga : std::as_const(m_entradas)) {
        // removeWidget only takes the row out of the layout; it stays a visible child of the list.
        // hide makes it disappear at once, and deleteLater puts off its destruction until control
        // is back in the event loop. A plain delete could destroy a row whose own aoSelecionar or
        // aoDeletar is still running further up the call stack.
        m_lista->removeWidget(antiga);
        antiga->hide();
        antiga->deleteLater();
    }
    m_entradas.clear();
    const auto &lista = catalogo.listaAtualizacoes();
    const auto &selecionada = catalogo.atualizacaoSelecionada();
    for (const AtualizacaoDisponivel &atualizacao : lista) {
        // m_lista is nested in the layout of the scrolled widget, so parentWidget() gives that
        // widget and the row becomes its child.
        auto *linha = new AtualizacaoWidget(atualizacao, selecionada, m_lista->parentWidget());
        m_lista->addWidget(linha);
        m_entradas << linha;
    }
    m_dicaVazia->setVisible(lista.isEmpty());
    // At most one hint shows. An empty list shows only m_dicaVazia; three entries with no active
    // id show only this one; three entries with an active id show neither. A selection without an
    // id counts as none, the same rule the rows use for their check box.
    m_dicaSelecao->setVisible(!lista.isEmpty() && !(selecionada && selecionada->id));
}

void TelaAtualizacaoKVN42::escolherArquivoAtualizacao()
{
    const std::optional<QString> arquivo =
        escolherArquivo(this, QStringLiteral("Selecionar arquivo Sig do KVN42"), QStringLiteral("./"),
                        QStringLiteral("Arquivo Sig (*.sig)"));
    // A cancelled dialog or an empty path ends here without a message and leaves the catalogue as
    // it was.
    if (!arquivo || arquivo->isEmpty())
        return;
    try {
        ControleAtualizacaoKVN42::instancia().AtualizarArquivoUpdate(*arquivo);
    } catch (const ControleAtualizacaoException &falha) {
        // The catalogue's own exception carries a text fit for the user, so it goes to the toast
        // as it is. Other exceptions go to the log.
        displayErrorToast(falha.texto());
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao cadastrar pacote de ataulização"), textoDaFalha(falha));
    }
}

// Starts a download unless one is already running. The button's text, its enabled state and the
// outcome are not set here: redesenhar works them out from the catalogue.
void TelaAtualizacaoKVN42::baixarAtualizacao()
{
    ControleAtualizacaoKVN42 &catalogo = ControleAtualizacaoKVN42::instancia();
    if (catalogo.baixando())
        return;
    try {
        catalogo.BaixarAtualizacaoServidor();
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao baixar Atualização [") + textoDaFalha(falha) +
                   QStringLiteral("]"));
    }
}

// Builds the line with the server's name and its edit button. The returned layout has no parent
// yet and the caller must add it to its own layout, which takes ownership; the widgets already
// belong to pai. mostrarHost comes last because it writes to m_host.
QLayout *TelaAtualizacaoKVN42::montarLinhaHost(QWidget *pai)
{
    auto *linha = new QHBoxLayout();
    linha->setContentsMargins(0, 4, 0, 0);
    linha->setSpacing(2);
    linha->addStretch(1);
    m_host = dica(QString(), QStringLiteral("rotuloHost"), pai);
    // dica gives 16 pixel text that wraps. Here the size is reduced to 13 and wrapping is turned
    // off, so the host stays on one line beside its edit button.
    QFont f = m_host->font();
    f.setPixelSize(13);
    m_host->setFont(f);
    m_host->setWordWrap(false);
    m_host->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linha->addWidget(m_host);
    m_editarHost = new QToolButton(pai);
    m_editarHost->setObjectName(QStringLiteral("editarHost"));
    m_editarHost->setIcon(IconeMaterial::icone(QStringLiteral("edit"), QColor(0x75, 0x75, 0x75), 18));
    m_editarHost->setAutoRaise(true);
    m_editarHost->setCursor(Qt::PointingHandCursor);
    m_editarHost->setToolTip(QStringLiteral("Alterar o servidor de atualização"));
    connect(m_editarHost, &QToolButton::clicked, this, &TelaAtualizacaoKVN42::editarHost);
    linha->addWidget(m_editarHost);
    mostrarHost();
    return linha;
}

void TelaAtualizacaoKVN42::mostrarHost()
{
    const std::optional<QString> host = hostConfigurado();
    // A host that is unset, empty or could not be read leads to the same invitation to configure
    // it.
    m_host->setText(host && !host->isEmpty() ? QStringLiteral("Servidor de atualização: ") + *host
                                             : QStringLiteral("Configure o servidor de atualização"));
}

std::optional<QString> TelaAtualizacaoKVN42::validarHostDigitado(const QString &digitado)
{
    const QString host = digitado.trimmed();
    if (host.isEmpty())
        return QStringLiteral("O endereço do servidor precisa ser informado.");
    // Said rather than dropped while typing: "http://x:80/a" used to become "httpx80a", which
    // was accepted as a host name.
    if (host.contains(QLatin1Char(':')) || host.contains(QLatin1Char('/')))
        return QStringLiteral("Informe só o nome ou o endereço IPv4 do servidor, sem \"http://\", porta "
                              "(\":\") ou caminho (\"/\").");
    // The star would accept an empty text, and the dollar sign also matches before a final line
    // break; the trimming and the empty check above rule out both. Static, so the pattern is built
    // once.
    static const QRegularExpression permitidos(QStringLiteral("^[A-Za-z0-9.-]*$"));
    if (!permitidos.match(host).hasMatch())
        return QStringLiteral("O endereço só pode ter letras sem acento, números, pontos e hífens.");
    return ControleAtualizacaoKVN42::validarHost(host);
}

void TelaAtualizacaoKVN42::editarHost()
{
    // Anything may be typed: a wrong character is refused with a reason on "OK", never dropped.
    static const QRegularExpression qualquer(QStringLiteral(".{0,1000}"));
    displayTextInputDialog(
        this, QStringLiteral("Qual o servidor de atualização?"),
        QStringLiteral("Informe o nome ou o endereço IPv4 do servidor"),
        [this](const QString &host) {
            // Exceptions are dealt with inside the callback, because it is called from the
            // dialog's code and must not throw into it.
            try {
                ControleAtualizacaoKVN42::definirHost(host);
            } catch (const ControleAtualizacaoException &falha) {
                displayErrorToast(falha.texto());
            } catch (const std::exception &falha) {
                logger().e(QStringLiteral("Falha ao gravar o servidor de atualização. - ") +
                           textoDaFalha(falha));
                displayErrorToast(QStringLiteral("Falha ao gravar o servidor de atualização."));
            }
            // Runs after success and failure alike and reads the stored value again, so the label
            // shows the host in force and not merely what was typed.
            mostrarHost();
        },
        [](const QString &host) { return validarHostDigitado(host); }, hostConfigurado(),
        new QRegularExpressionValidator(qualquer));
}
