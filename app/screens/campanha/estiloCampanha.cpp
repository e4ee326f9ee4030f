/*
 * Supplies the colours and small widget factories from which campaign cards are assembled. Each
 * factory creates its widget under the parent it is given, so Qt's parent-child ownership deletes
 * it. Colour reaches lines and labels through their palette, while rounded backgrounds paint
 * themselves. A scrolling line takes two calls, one to prepare the scroll area and one to give it
 * content.
 */
#include "screens/campanha/estiloCampanha.h"

#include "widgedsUteis/IconeMaterial.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace {
class FundoArredondado : public QWidget
{
public:
    FundoArredondado(const QColor &cor, qreal raio, QWidget *pai)
        : QWidget(pai)
        , m_cor(cor)
        , m_raio(raio)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter pintor(this);
        pintor.setRenderHint(QPainter::Antialiasing);
        // Without a pen the fill runs to the widget's edge with no outline; antialiasing smooths
        // only the corner curves.
        pintor.setPen(Qt::NoPen);
        pintor.setBrush(m_cor);
        pintor.drawRoundedRect(QRectF(rect()), m_raio, m_raio);
    }

private:
    QColor m_cor;
    qreal m_raio;
};
} // namespace

namespace EstiloCampanha {

QColor corIcone()
{
    return QColor(0x60, 0x7D, 0x8B);
}

QColor corFundoMidias()
{
    return QColor(0x45, 0x5A, 0x64);
}

QColor corIconeMidia()
{
    return QColor(0xCF, 0xD8, 0xDC);
}

QToolButton *botaoIcone(const QString &icone, const QString &dica, const QString &nome, QWidget *pai,
                        const QColor &cor)
{
    auto *botao = new QToolButton(pai);
    botao->setObjectName(nome);
    botao->setAutoRaise(true);
    // Shared by all calls for the life of the process. The key joins icon name and colour, as in
    // "save|#607d8b", so the same icon in another colour gets its own entry.
    static QHash<QString, QIcon> cache;
    const QString chave = icone + QLatin1Char('|') + cor.name();
    auto encontrado = cache.find(chave);
    if (encontrado == cache.end())
        encontrado = cache.insert(chave, IconeMaterial::icone(icone, cor, 22));
    botao->setIcon(*encontrado);
    botao->setIconSize(QSize(22, 22));
    botao->setToolTip(dica);
    return botao;
}

QWidget *fundoArredondado(const QColor &cor, qreal raio, QWidget *pai)
{
    return new FundoArredondado(cor, raio, pai);
}

QFrame *divisor(QFrame::Shape forma, QWidget *pai)
{
    auto *linha = new QFrame(pai);
    linha->setFrameShape(forma);
    linha->setFrameShadow(QFrame::Plain);
    // A plain line is drawn in the foreground colour.
    definirCorTexto(linha, QColor(0xCF, 0xD8, 0xDC));
    return linha;
}

QLabel *textoVazio(const QString &texto, const QString &dica, QWidget *pai)
{
    auto *rotulo = new QLabel(texto, pai);
    rotulo->setObjectName(QStringLiteral("regraVazia"));
    rotulo->setToolTip(dica);
    // A shade darker than the icons: 4.5:1 on the white card.
    definirCorTexto(rotulo, QColor(0x54, 0x6E, 0x7A));
    // font() gives a read-only reference, so a copy is changed and set back, keeping the inherited
    // family and size.
    QFont fonte = rotulo->font();
    fonte.setItalic(true);
    rotulo->setFont(fonte);
    return rotulo;
}

void definirCorTexto(QWidget *widget, const QColor &cor)
{
    // Starts from the widget's current palette so that only the WindowText role changes; QLabel
    // text and plain QFrame lines are both drawn with that role.
    QPalette paleta = widget->palette();
    paleta.setColor(QPalette::WindowText, cor);
    widget->setPalette(paleta);
}

void prepararLinhaLateral(QScrollArea *linha)
{
    linha->setFrameShape(QFrame::NoFrame);
    linha->setWidgetResizable(true);
    linha->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    linha->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    linha->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With the vertical bar off, content taller than this is cut, and a horizontal bar takes its
    // space from the same 46 pixels.
    linha->setFixedHeight(46);
    linha->setBackgroundRole(QPalette::Base);
    linha->viewport()->setAutoFillBackground(false);
}

void definirConteudoLinha(QScrollArea *linha, QWidget *conteudo)
{
    // QScrollArea takes ownership of the content and deletes the widget it held before, so
    // pointers into the old content must not be used after this. Filling is cleared afterwards
    // because setWidget would undo an earlier clearing.
    linha->setWidget(conteudo);
    conteudo->setAutoFillBackground(false);
}

} // namespace EstiloCampanha
