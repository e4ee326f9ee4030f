/*
 * Draws a square navigation button with an icon glyph above a wrapped label. The constructor works
 * out the font size and line breaks once, through tamanhoQueCabe, and paintEvent reuses both, so
 * the two results have to stay a pair. Selection is fixed at construction; the pending marker can
 * change later and asks for a repaint.
 */
#include "screens/BotaoLateral.h"

#include "widgedsUteis/IconeMaterial.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kLado = 100;
constexpr int kMargem = 1;
constexpr int kIcone = 28;
constexpr qreal kMarcador = 5.2;

// Greedy wrap of the words into lines no wider than the width.
QStringList quebrar(const QStringList &palavras, const QFontMetrics &fm, int largura)
{
    QStringList linhas;
    QString atual;
    for (const QString &p : palavras) {
        const QString tentativa = atual.isEmpty() ? p : atual + QLatin1Char(' ') + p;
        // The first word of a line is taken even when it is too wide, which avoids an empty line;
        // tamanhoQueCabe checks the widths again for that reason.
        if (atual.isEmpty() || fm.horizontalAdvance(tentativa) <= largura)
            atual = tentativa;
        else {
            linhas << atual;
            atual = p;
        }
    }
    if (!atual.isEmpty())
        linhas << atual;
    return linhas;
}
} // namespace

BotaoLateral::BotaoLateral(JanelasTela janela, const QString &icone, const QString &texto, bool selecionado,
                           bool marcadorPendente, QWidget *pai)
    : QAbstractButton(pai)
    , m_janela(janela)
    , m_icone(icone)
    , m_texto(texto)
    , m_selecionado(selecionado)
    , m_marcador(marcadorPendente)
{
    setFixedSize(kLado, kLado);
    setCursor(Qt::PointingHandCursor);
    setText(texto);
    setToolTip(texto);
    // The box is 100 - 4 - 8 = 88 wide and 100 - 4 - 28 - 8 = 60 high. paintEvent draws the label
    // in a width of 90, so a line that was measured to fit is not cut.
    const QSize caixa(kLado - 4 * kMargem - 8, kLado - 4 * kMargem - kIcone - 8);
    m_tamanhoFonte = tamanhoQueCabe(texto, font(), caixa, &m_linhas);
}

void BotaoLateral::definirMarcadorPendente(bool marcador)
{
    if (marcador == m_marcador)
        return;
    m_marcador = marcador;
    update();
}

QColor BotaoLateral::corFundo() const
{
    return m_selecionado ? QColor(0x21, 0x96, 0xF3) : QColor(0x60, 0x7D, 0x8B);
}

int BotaoLateral::tamanhoQueCabe(const QString &texto, const QFont &base, const QSize &caixa,
                                 QStringList *linhas)
{
    const QStringList palavras = texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // One more than the number of spaces, so "Config Market" may take two lines. Repeated spaces
    // raise this limit but add no words.
    const int maxLinhas = int(texto.count(QLatin1Char(' '))) + 1;
    for (int tamanho = 16; tamanho >= 2; --tamanho) {
        QFont f(base);
        f.setPixelSize(tamanho);
        const QFontMetrics fm(f);
        const QStringList tentativa = quebrar(palavras, fm, caixa.width());
        bool cabe = tentativa.size() <= maxLinhas && fm.lineSpacing() * tentativa.size() <= caixa.height();
        // A single word wider than the box passes the line count, so each line's width is tested
        // too.
        for (const QString &l : tentativa)
            cabe = cabe && fm.horizontalAdvance(l) <= caixa.width();
        // Size 2 is accepted even if the words do not fit, so `linhas` is filled whichever size is
        // returned.
        if (cabe || tamanho == 2) {
            if (linhas)
                *linhas = tentativa;
            return tamanho;
        }
    }
    return 2;
}

void BotaoLateral::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caixa = QRectF(rect()).adjusted(kMargem, kMargem, -kMargem, -kMargem);
    QColor fundo = corFundo();
    if (isDown())
        fundo = fundo.darker(115);
    else if (underMouse())
        fundo = fundo.lighter(110);
    p.fillRect(caixa, fundo);
    // Painted after the background, which would otherwise cover it.
    if (m_marcador)
        p.fillRect(QRectF(caixa.left(), caixa.top(), kMarcador, caixa.height()), QColor(0xFF, 0x8F, 0x00));

    QFont fonteTexto = font();
    fonteTexto.setPixelSize(m_tamanhoFonte);
    const QFontMetrics fm(fonteTexto);
    const int alturaTexto = fm.lineSpacing() * int(m_linhas.size());
    // Icon, a gap of 4 and text are centred as one block: with a text height of 20 the top is 1 +
    // (98 - 28 - 4 - 20) / 2 = 24.
    const qreal topo = caixa.top() + (caixa.height() - kIcone - 4 - alturaTexto) / 2.0;
    p.setPen(Qt::white);
    p.setFont(IconeMaterial::fonte(kIcone));
    p.drawText(QRectF(caixa.left(), topo, caixa.width(), kIcone), Qt::AlignCenter, m_icone);
    p.setFont(fonteTexto);
    p.drawText(QRectF(caixa.left() + 4, topo + kIcone + 4, caixa.width() - 8, alturaTexto),
               Qt::AlignHCenter | Qt::AlignTop, m_linhas.join(QLatin1Char('\n')));
}
