/*
 * Builds and drives the form that configures the link to the central database. Saving writes the
 * fields and then tells AlimentadorCentral that the configuration changed; testing uses the fields
 * as typed, saved or not, on the feeder's thread pool. The state labels are redrawn from the
 * feeder's state, on its signal, on a timer and after the actions that touch it. Outcomes of
 * saving and testing go to a separate result label, so a state redraw does not erase them.
 */
#include "screens/central/SecaoCentral.h"

#include "base/Excecao.h"
#include "central/AlimentadorCentral.h"
#include "central/ConexaoCentral.h"
#include "central/ConfiguracaoCentral.h"
#include "central/esquemaCentral.h"
#include "logs/loggers.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/toast_uteis.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

const QColor kCorIcone(0x37, 0x47, 0x4F);
// Milliseconds: the recorded state is read again every 30 seconds.
constexpr int kReleituraMs = 30000;

QPushButton *botao(const QString &icone, const QString &rotulo, const QString &nomeAcessivel, QWidget *pai)
{
    auto *b = new QPushButton(IconeMaterial::icone(icone, kCorIcone), rotulo, pai);
    b->setProperty("elevado", true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(nomeAcessivel);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QLineEdit *campo(const QString &nomeAcessivel, const QString &exemplo, QWidget *pai)
{
    auto *c = new QLineEdit(pai);
    c->setAccessibleName(nomeAcessivel);
    c->setPlaceholderText(exemplo);
    c->setFocusPolicy(Qt::StrongFocus);
    return c;
}

// Carries a test's outcome back to the interface thread: the text to show, and whether it is shown
// as success or in the failure colour.
struct ResultadoTeste
{
    bool ok = false;
    QString texto;
};

// Runs on the feed's worker: connecting may take seconds.
ResultadoTeste testarConexao(const QString &conexao, const QString &loja)
{
    try {
        ConexaoCentral central(conexao, u"Lumivox loja "_s + loja);
        const int versao = versaoEsquemaCentral(central);
        QString texto = u"Conectado: PostgreSQL "_s + central.versaoServidor() + u"; "_s;
        // A version below 1 means the server answered but the tables are not there. The text still
        // begins with the server version, yet the test counts as failed because nothing could be
        // sent.
        if (versao < 1)
            return {false, texto +
                               u"a central ainda não tem as tabelas do Lumivox (execute \"Lumivox central "
                               u"preparar\")."_s};
        return {true, texto + u"esquema versão %1."_s.arg(versao)};
    } catch (const std::exception &falha) {
        // Failures become an ordinary result, so the continuation in testar() runs and enables the
        // button again.
        return {false, textoDaFalha(falha)};
    }
}

} // namespace

// Creates all widgets first, then fixes the tab order, connects the signals and starts the timer.
// carregar() comes last because it writes to the fields and redraws the labels and the send
// button, which must exist by then.
SecaoCentral::SecaoCentral(QWidget *pai)
    : DecoracaoContainerS(pai)
{
    setObjectName(u"secaoCentral"_s);
    QVBoxLayout *c = conteudo();
    auto *titulo = new QLabel(u"Central da Rede (PostgreSQL)"_s, this);
    QFont f = titulo->font();
    f.setPixelSize(16);
    f.setBold(true);
    titulo->setFont(f);
    titulo->setStyleSheet(u"color: %1;"_s.arg(Tema::primaria().name()));
    c->addWidget(titulo);
    c->addSpacing(4);
    auto *explicacao = new QLabel(
        u"Envia os votos e os terminais desta loja ao banco central da rede enquanto o servidor estiver "
        u"ligado. A senha não fica no Lumivox: o PostgreSQL a lê do arquivo de senhas (~/.pgpass ou "
        u"PGPASSFILE) ou de um arquivo de serviço (PGSERVICEFILE)."_s,
        this);
    explicacao->setWordWrap(true);
    c->addWidget(explicacao);
    c->addSpacing(6);

    auto *form = new QFormLayout();
    m_conexao = campo(u"Conexão com a central"_s, u"host=central.rede dbname=lumivox user=loja"_s, this);
    m_conexao->setObjectName(u"centralConexao"_s);
    m_loja = campo(u"Código da loja"_s, u"SP-012"_s, this);
    m_loja->setObjectName(u"centralLoja"_s);
    // The default shop name is only a placeholder here: a field left blank still reads as empty
    // text in salvar().
    m_nome = campo(u"Nome da loja"_s, nomeLojaPadrao(), this);
    m_nome->setObjectName(u"centralNome"_s);
    m_intervalo = new QSpinBox(this);
    m_intervalo->setObjectName(u"centralIntervalo"_s);
    // The spin box keeps values within this range, so salvar() cannot pick up zero or a negative
    // interval, and a stored value outside it is shown clamped.
    m_intervalo->setRange(1, ConfiguracaoCentral::kIntervaloMaximoMinutos);
    m_intervalo->setSuffix(u" min"_s);
    m_intervalo->setAccessibleName(u"Intervalo de envio em minutos"_s);
    m_intervalo->setFocusPolicy(Qt::StrongFocus);
    // The labels name their fields, so a screen reader and Alt+letter reach them.
    const QList<QPair<QString, QWidget *>> linhas{{u"Co&nexão:"_s, m_conexao},
                                                  {u"&Código da loja:"_s, m_loja},
                                                  {u"N&ome da loja:"_s, m_nome},
                                                  {u"&Intervalo:"_s, m_intervalo}};
    for (const auto &[rotulo, widget] : linhas) {
        auto *l = new QLabel(rotulo, this);
        l->setBuddy(widget);
        form->addRow(l, widget);
    }
    c->addLayout(form);
    c->addSpacing(8);

    auto *botoes = new QHBoxLayout();
    m_salvar = botao(u"save"_s, u"Salvar"_s, u"Salvar a configuração da central"_s, this);
    m_salvar->setObjectName(u"centralSalvar"_s);
    m_testar = botao(u"lan"_s, u"Testar Conexão"_s, u"Testar a conexão com a central"_s, this);
    m_testar->setObjectName(u"centralTestar"_s);
    m_enviar = botao(u"cloud_upload"_s, u"Enviar Agora"_s, u"Enviar agora os votos à central"_s, this);
    m_enviar->setObjectName(u"centralEnviar"_s);
    botoes->addWidget(m_salvar);
    botoes->addStretch(1);
    botoes->addWidget(m_testar);
    botoes->addStretch(1);
    botoes->addWidget(m_enviar);
    c->addLayout(botoes);
    c->addSpacing(8);

    m_estado = new QLabel(this);
    m_estado->setObjectName(u"centralEstado"_s);
    m_estado->setAccessibleName(u"Estado do envio à central"_s);
    // Selectable by mouse and keyboard, so the state can be copied; with tab focus it is also
    // reachable without a mouse.
    m_estado->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_estado->setFocusPolicy(Qt::TabFocus);
    c->addWidget(m_estado);
    m_detalhe = new QLabel(this);
    m_detalhe->setObjectName(u"centralDetalhe"_s);
    m_detalhe->setWordWrap(true);
    m_detalhe->setStyleSheet(u"color: #C62828;"_s);
    c->addWidget(m_detalhe);
    m_resultado = new QLabel(this);
    m_resultado->setObjectName(u"centralResultado"_s);
    m_resultado->setWordWrap(true);
    m_resultado->setAccessibleName(u"Resultado da última ação na central"_s);
    c->addWidget(m_resultado);

    // Tab order is set pair by pair, each call continuing from the widget where the previous one
    // ended. A new field has to be inserted into this chain at its place on screen.
    setTabOrder(m_conexao, m_loja);
    setTabOrder(m_loja, m_nome);
    setTabOrder(m_nome, m_intervalo);
    setTabOrder(m_intervalo, m_salvar);
    setTabOrder(m_salvar, m_testar);
    setTabOrder(m_testar, m_enviar);
    setTabOrder(m_enviar, m_estado);

    connect(m_salvar, &QPushButton::clicked, this, &SecaoCentral::salvar);
    connect(m_testar, &QPushButton::clicked, this, &SecaoCentral::testar);
    connect(m_enviar, &QPushButton::clicked, this, &SecaoCentral::enviarAgora);
    // Passing this as receiver ends the connection when the card is destroyed, which matters
    // because the feeder is a single shared instance reached from elsewhere too.
    connect(&AlimentadorCentral::instancia(), &AlimentadorCentral::estadoAlterado, this,
            &SecaoCentral::redesenharEstado);
    // Another process may be the one feeding; its state is read again now and then.
    m_releitura.setInterval(kReleituraMs);
    connect(&m_releitura, &QTimer::timeout, this, [this] {
        AlimentadorCentral::instancia().atualizarEstadoGravado();
        // Redraws even if the state read is unchanged, because the text also depends on the
        // current time passed to textoEstadoCentral().
        redesenharEstado();
    });
    m_releitura.start();
    carregar();
}

// Fills the form from the stored configuration. If reading fails, the error is only logged and the
// fields keep what they had; the feed's state is still refreshed and drawn.
void SecaoCentral::carregar()
{
    try {
        const ConfiguracaoCentral c = ConfiguracaoCentral::ler(true);
        m_conexao->setText(c.conexao);
        m_loja->setText(c.loja);
        m_nome->setText(c.nome);
        m_intervalo->setValue(c.intervaloMinutos);
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao ler a configuração da central."_s, textoDaFalha(falha));
    }
    AlimentadorCentral::instancia().atualizarEstadoGravado();
    redesenharEstado();
}

// Stores the form, or removes the configuration when both connection and shop code are blank. The
// feeder is notified only after the write or removal has succeeded.
void SecaoCentral::salvar()
{
    ConfiguracaoCentral c;
    c.conexao = m_conexao->text();
    c.loja = m_loja->text();
    c.nome = m_nome->text();
    c.intervaloMinutos = m_intervalo->value();
    try {
        // Both must be blank to turn the feed off; the name and interval do not count. Blanks in
        // the connection with no shop code remove the configuration, while an empty connection
        // with "SP-012" goes to gravar().
        if (c.conexao.trimmed().isEmpty() && c.loja.trimmed().isEmpty()) {
            ConfiguracaoCentral::remover();
            mostrarResultado(u"Central desativada: os votos ficam só na loja."_s, false);
        } else {
            c.gravar();
            mostrarResultado(u"Configuração da central salva."_s, false);
        }
        // Repeats the message just written to the result label, so one call serves both branches
        // above.
        displaySuccessToast(m_resultado->text());
    } catch (const std::exception &falha) {
        mostrarResultado(textoDaFalha(falha), true);
        displayErrorToast(u"A configuração da central não foi salva."_s);
        // Leaves before the notification below, since the feeder should not be told of a change
        // that was not stored.
        return;
    }
    AlimentadorCentral::instancia().configuracaoAlterada();
}

// Tries the typed connection in the background and shows the outcome. Nothing is stored, so a
// connection can be tried before it is saved.
void SecaoCentral::testar()
{
    // Disabling the button stops clicks only; this flag also covers direct calls to this public
    // method while a test is running.
    if (m_testando)
        return;
    const QString conexao = m_conexao->text();
    const QString loja = m_loja->text();
    // A problem found in the text itself is shown at once, before the flag is set or the button
    // disabled, so there is nothing to restore on this path.
    if (const QString problema = problemaConexao(conexao); !problema.isEmpty()) {
        mostrarResultado(problema, true);
        return;
    }
    m_testando = true;
    m_testar->setEnabled(false);
    mostrarResultado(u"Testando a conexão…"_s, false);
    // The strings are copied into the worker call, so editing the fields meanwhile does not affect
    // the test. Giving this as context to then() runs the continuation in the widget's thread,
    // where labels may be changed, and keeps it from running on a destroyed card.
    QtConcurrent::run(&AlimentadorCentral::instancia().pool(), testarConexao, conexao, loja)
        .then(this, [this](const ResultadoTeste &r) {
            m_testando = false;
            m_testar->setEnabled(true);
            mostrarResultado(r.texto, !r.ok);
        });
}

void SecaoCentral::enviarAgora()
{
    AlimentadorCentral::instancia().enviarAgora();
    redesenharEstado();
}

// Brings the state label, failure detail and send button in line with the feeder's current state.
// It only reads that state, so it can be called at any time once the widgets exist.
void SecaoCentral::redesenharEstado()
{
    const EstadoAlimentacao &e = AlimentadorCentral::instancia().estado();
    m_estado->setText(textoEstadoCentral(e, QDateTime::currentDateTime()));
    // The order of the tests decides: a running loss of connection shows red even if an earlier
    // send succeeded. Green needs a past success and no current loss; with neither, the default
    // colour returns.
    m_estado->setStyleSheet(e.semConexaoDesde.isValid() ? u"color: #C62828;"_s
                            : e.ultimoSucesso.isValid() ? u"color: #2E7D32;"_s
                                                        : QString());
    m_detalhe->setText(e.ultimaFalha);
    m_detalhe->setVisible(!e.ultimaFalha.isEmpty());
    // Sending is offered only with a configuration in place and no send under way; the next redraw
    // after either changes updates the button.
    m_enviar->setEnabled(e.configurada && !e.enviando);
}

// Sets text and colour together, so a success after a failure also clears the red left by the
// earlier message.
void SecaoCentral::mostrarResultado(const QString &texto, bool falha)
{
    m_resultado->setText(texto);
    m_resultado->setStyleSheet(falha ? u"color: #C62828;"_s : QString());
}
