#include "screens/terminais/TerminalLinha.h"

#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/Tema.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
const QColor kTexto(0x26, 0x32, 0x38);
const QColor kTextoSecundario(0x54, 0x6E, 0x7A);

void definirCor(QWidget *w, const QColor &cor)
{
    QPalette paleta = w->palette();
    paleta.setColor(QPalette::WindowText, cor);
    w->setPalette(paleta);
}

QLabel *texto(const QString &nome, QWidget *pai, const QColor &cor = kTexto)
{
    auto *rotulo = new QLabel(pai);
    rotulo->setObjectName(nome);
    // Names come from the network: never read as rich text.
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Columns take their share of the row, not their text's width: a long name wraps instead
    // of pushing the action out of the window.
    rotulo->setWordWrap(true);
    rotulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    definirCor(rotulo, cor);
    return rotulo;
}

QPixmap ponto(const QColor &cor)
{
    const qreal escala = 2;
    QPixmap p(QSize(14, 14) * escala);
    p.setDevicePixelRatio(escala);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(cor);
    pintor.drawEllipse(QRectF(1, 1, 12, 12));
    return p;
}

void definir(QLabel *rotulo, const QString &valor)
{
    if (rotulo->text() != valor)
        rotulo->setText(valor);
}

QToolButton *botaoComTexto(const QString &nome, const QString &icone, const QColor &cor,
                           const QString &rotulo, QWidget *pai)
{
    auto *botao = new QToolButton(pai);
    botao->setObjectName(nome);
    botao->setAutoRaise(true);
    botao->setCursor(Qt::PointingHandCursor);
    botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    botao->setIcon(IconeMaterial::icone(icone, cor, 20));
    botao->setText(rotulo);
    return botao;
}
} // namespace

TerminalLinha::TerminalLinha(QWidget *pai)
    : QFrame(pai)
{
    setObjectName(u"terminalLinha"_s);
    auto *grade = new QGridLayout(this);
    grade->setContentsMargins(10, 6, 6, 6);
    grade->setHorizontalSpacing(12);
    grade->setVerticalSpacing(2);

    m_ponto = new QLabel(this);
    m_ponto->setObjectName(u"pontoEstado"_s);
    m_ponto->setFixedSize(14, 14);
    grade->addWidget(m_ponto, 0, 0, 2, 1, Qt::AlignVCenter);

    m_nome = texto(u"nome"_s, this);
    QFont negrito = m_nome->font();
    negrito.setBold(true);
    m_nome->setFont(negrito);
    m_loja = texto(u"loja"_s, this, kTextoSecundario);
    grade->addWidget(m_nome, 0, 1);
    grade->addWidget(m_loja, 1, 1);

    m_firmware = texto(u"firmware"_s, this);
    m_ip = texto(u"ip"_s, this, kTextoSecundario);
    grade->addWidget(m_firmware, 0, 2);
    grade->addWidget(m_ip, 1, 2);

    m_visto = texto(u"vistoHa"_s, this);
    m_dados = texto(u"dados"_s, this);
    grade->addWidget(m_visto, 0, 3);
    grade->addWidget(m_dados, 1, 3);
    m_alerta = texto(u"alertaSatisfacao"_s, this);
    definirCor(m_alerta, QColor(0xC6, 0x28, 0x28));
    m_alerta->setStyleSheet(u"font-weight: bold;"_s);
    m_alerta->hide();
    grade->addWidget(m_alerta, 2, 1, 1, 3);

    m_botaoDetalhes =
        botaoComTexto(u"botaoDetalhes"_s, u"expand_more"_s, QColor(0x37, 0x47, 0x4F), u"Detalhes"_s, this);
    m_botaoDetalhes->setCheckable(true);
    grade->addWidget(m_botaoDetalhes, 0, 4, 2, 1, Qt::AlignVCenter);
    m_esquecer =
        botaoComTexto(u"botaoEsquecer"_s, u"delete"_s, QColor(0xC6, 0x28, 0x28), u"Esquecer"_s, this);
    grade->addWidget(m_esquecer, 0, 5, 2, 1, Qt::AlignVCenter);

    m_detalhes = texto(u"detalhes"_s, this);
    m_detalhes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_detalhes->setFocusPolicy(Qt::StrongFocus);
    m_detalhes->hide();
    grade->addWidget(m_detalhes, 3, 1, 1, 3);

    grade->setColumnStretch(1, 3);
    grade->setColumnStretch(2, 2);
    grade->setColumnStretch(3, 3);

    connect(m_esquecer, &QToolButton::clicked, this,
            [this] { emit esquecerPedido(m_textos.chave, m_textos.nome); });
    connect(m_botaoDetalhes, &QToolButton::toggled, this, &TerminalLinha::abrirDetalhes);
}

void TerminalLinha::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    QColor tinta = Tema::primaria();
    tinta.setAlpha(28);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(tinta);
    pintor.drawRoundedRect(QRectF(rect()), 8, 8);
}

void TerminalLinha::abrirDetalhes(bool aberto)
{
    m_detalhes->setVisible(aberto);
    m_botaoDetalhes->setIcon(
        IconeMaterial::icone(aberto ? u"expand_less"_s : u"expand_more"_s, QColor(0x37, 0x47, 0x4F), 20));
}

QString TerminalLinha::resumoAcessivel() const
{
    QString resumo =
        m_nome->text() + u", "_s + m_loja->text() + u": "_s + m_visto->text() + u"; "_s + m_dados->text();
    if (!m_textos.alertaSatisfacao.isEmpty())
        resumo += u"; "_s + m_textos.alertaSatisfacao;
    return resumo;
}

void TerminalLinha::mostrar(const Textos &t)
{
    if (t.cor != m_textos.cor || m_ponto->pixmap().isNull())
        m_ponto->setPixmap(ponto(t.cor));
    if (t.estado != m_textos.estado)
        m_ponto->setToolTip(t.estado);
    definir(m_nome, t.nome.isEmpty() ? u"(sem nome)"_s : t.nome);
    definir(m_loja, t.loja.isEmpty() ? u"(sem loja)"_s : t.loja);
    definir(m_firmware, t.firmware);
    definir(m_ip, t.ip);
    definir(m_visto, t.estado + u" · visto "_s + t.vistoHa);
    definir(m_dados, t.dados);
    if (t.dadosEmDia != m_textos.dadosEmDia || m_textos.chave.isEmpty())
        definirCor(m_dados, t.dadosEmDia ? QColor(0x2E, 0x7D, 0x32) : QColor(0xBF, 0x36, 0x0C));
    definir(m_alerta, t.alertaSatisfacao);
    m_alerta->setVisible(!t.alertaSatisfacao.isEmpty());
    if (t.detalhes != m_textos.detalhes) {
        setToolTip(u"<p style='white-space:pre'>"_s + t.detalhes.toHtmlEscaped() + u"</p>"_s);
        definir(m_detalhes, t.detalhes);
    }
    const QString nomeTerminal = m_nome->text();
    if (m_textos.nome != t.nome || m_textos.chave.isEmpty()) {
        m_botaoDetalhes->setAccessibleName(u"Detalhes de "_s + nomeTerminal);
        m_esquecer->setAccessibleName(u"Esquecer "_s + nomeTerminal);
    }
    m_textos = t;
    const QString resumo = resumoAcessivel();
    if (accessibleName() != resumo)
        setAccessibleName(resumo);
}
