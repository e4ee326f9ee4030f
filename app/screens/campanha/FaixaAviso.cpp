/*
 * Builds a notice strip as one horizontal row: the icon, a text that takes the spare width, then
 * the buttons in the order they are added. The line mode given at construction decides which label
 * class is made, and setting the text relies on that choice. Painting covers only the background,
 * over which the child widgets draw themselves.
 */
#include "screens/campanha/FaixaAviso.h"

#include "screens/campanha/RotuloElidido.h"
#include "screens/campanha/estiloCampanha.h"
#include "widgedsUteis/IconeMaterial.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
constexpr int kBarra = 5;
constexpr qreal kRaio = 8;
} // namespace

FaixaAviso::FaixaAviso(ColorsUteis cor, const QString &icone, bool umaLinha, QWidget *pai)
    : QWidget(pai)
    , m_cor(cor)
    , m_umaLinha(umaLinha)
{
    m_layout = new QHBoxLayout(this);
    // The left margin is 5 + 8 = 13, so the icon stays clear of the accent bar, which is painted
    // and unknown to the layout.
    m_layout->setContentsMargins(kBarra + 8, 5, 8, 5);
    m_layout->setSpacing(8);
    m_layout->addWidget(IconeMaterial::rotulo(icone, corForte(cor), 20, this), 0, Qt::AlignVCenter);
    if (umaLinha) {
        m_rotulo = new RotuloElidido(QString(), this);
    } else {
        m_rotulo = new QLabel(this);
        m_rotulo->setWordWrap(true);
        m_rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_rotulo->setObjectName(QStringLiteral("textoAviso"));
    EstiloCampanha::definirCorTexto(m_rotulo, Qt::black);
    m_layout->addWidget(m_rotulo, 1);
}

void FaixaAviso::definirTexto(const QString &texto)
{
    m_texto = texto;
    if (m_umaLinha) {
        // The cast holds only because the constructor makes a RotuloElidido exactly when
        // m_umaLinha is true, so neither may change afterwards.
        static_cast<RotuloElidido *>(m_rotulo)->definirTexto(texto);
        setToolTip(texto);
    } else {
        m_rotulo->setText(texto);
    }
}

QPushButton *FaixaAviso::adicionarBotao(const QString &texto, const QString &nome)
{
    auto *botao = new QPushButton(texto, this);
    botao->setObjectName(nome);
    m_layout->addWidget(botao, 0, Qt::AlignVCenter);
    return botao;
}

void FaixaAviso::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    QPainterPath forma;
    forma.addRoundedRect(QRectF(rect()), kRaio, kRaio);
    // The clip rounds the left corners of the accent bar too; the bar is a plain rectangle,
    // narrower (5) than the corner radius (8).
    pintor.setClipPath(forma);
    pintor.fillRect(rect(), corClara(m_cor));
    pintor.fillRect(QRect(0, 0, kBarra, height()), corForte(m_cor));
}
