/*
 * Builds the widgets of one terminal row once and afterwards only updates their contents. The
 * constructor lays out a two-line grid of labels with a state dot, a button and a hidden alert
 * line, and mostrar copies a Textos into them. The Textos kept from the previous call is what
 * mostrar compares against, and also what the button reports when clicked.
 */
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
QLabel *texto(const QString &nome, QWidget *pai)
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
    return rotulo;
}

// Draws at twice the size for sharp edges on dense screens: 28x28 pixels shown as 14x14. With the
// ratio set before the painter opens, drawing uses the 14x14 coordinates, and the 1-unit margin
// keeps the smoothed edge from being cut.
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
} // namespace

TerminalLinha::TerminalLinha(QWidget *pai)
    : QFrame(pai)
{
    setObjectName(u"terminalLinha"_s);
    QColor tinta = Tema::primaria();
    tinta.setAlpha(28);
    // The selector needs the object name set above and keeps the background off child widgets.
    // HexArgb carries the alpha of 28, which the default colour name would drop.
    setStyleSheet(u"QFrame#terminalLinha { background: %1; border-radius: 8px; }"
                  u"QLabel { background: transparent; color: #263238; }"_s.arg(tinta.name(QColor::HexArgb)));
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
    m_loja = texto(u"loja"_s, this);
    m_loja->setStyleSheet(u"color: #546E7A;"_s);
    grade->addWidget(m_nome, 0, 1);
    grade->addWidget(m_loja, 1, 1);

    m_firmware = texto(u"firmware"_s, this);
    m_ip = texto(u"ip"_s, this);
    m_ip->setStyleSheet(u"color: #546E7A;"_s);
    grade->addWidget(m_firmware, 0, 2);
    grade->addWidget(m_ip, 1, 2);

    m_visto = texto(u"vistoHa"_s, this);
    m_dados = texto(u"dados"_s, this);
    grade->addWidget(m_visto, 0, 3);
    grade->addWidget(m_dados, 1, 3);
    m_alerta = texto(u"alertaSatisfacao"_s, this);
    m_alerta->setStyleSheet(u"color: #C62828; font-weight: bold;"_s);
    m_alerta->hide();
    grade->addWidget(m_alerta, 2, 1, 1, 3);

    m_esquecer = new QToolButton(this);
    m_esquecer->setObjectName(u"botaoEsquecer"_s);
    m_esquecer->setAutoRaise(true);
    m_esquecer->setCursor(Qt::PointingHandCursor);
    m_esquecer->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_esquecer->setIcon(IconeMaterial::icone(u"delete"_s, QColor(0xC6, 0x28, 0x28), 20));
    m_esquecer->setText(u"Esquecer"_s);
    grade->addWidget(m_esquecer, 0, 4, 2, 1, Qt::AlignVCenter);

    // The labels ignore their text width, so these factors alone divide what the dot and the
    // button leave: 800 free pixels become 300, 200 and 300.
    grade->setColumnStretch(1, 3);
    grade->setColumnStretch(2, 2);
    grade->setColumnStretch(3, 3);

    // Reads m_textos at click time, so the signal carries the terminal shown last. The name is the
    // raw one, empty where the row shows "(sem nome)".
    connect(m_esquecer, &QToolButton::clicked, this,
            [this] { emit esquecerPedido(m_textos.chave, m_textos.nome); });
}

void TerminalLinha::mostrar(const Textos &t)
{
    // The null check covers the first call, when the new colour may equal the default one and no
    // dot is drawn yet.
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
    // dadosEmDia starts as false, so a first false value would look unchanged; the empty style
    // sheet forces that first colour.
    if (t.dadosEmDia != m_textos.dadosEmDia || m_dados->styleSheet().isEmpty())
        m_dados->setStyleSheet(t.dadosEmDia ? u"color: #2E7D32;"_s : u"color: #BF360C;"_s);
    definir(m_alerta, t.alertaSatisfacao);
    m_alerta->setVisible(!t.alertaSatisfacao.isEmpty());
    // The markup keeps the line breaks of the details, and escaping makes any markup inside the
    // values appear as literal text.
    if (t.detalhes != m_textos.detalhes)
        setToolTip(u"<p style='white-space:pre'>"_s + t.detalhes.toHtmlEscaped() + u"</p>"_s);
    // Must stay last: the comparisons above need the previous values.
    m_textos = t;
}
