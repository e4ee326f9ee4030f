/*
 * Shows a title line, a time estimate and a bar that glides to each new percentage. atualizar()
 * stores the snapshot, refreshes both texts and starts the animation when the target differs from
 * the fill. Each animation step writes m_preenchimento and repaints Barra, which reads the fill
 * back from its owner. The labels therefore change at once while the bar catches up.
 */
#include "widgedsUteis/LoadingBarUtil.h"

#include "utils/progresso/tempoEstimado.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

class LoadingBarUtil::Barra : public QWidget
{
public:
    explicit Barra(LoadingBarUtil *dono)
        : QWidget(dono)
        , m_dono(dono)
    {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF fundo(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB8, 0xC7, 0xCB));
        p.drawRoundedRect(fundo, 5, 5);
        const double fracao = qBound(0.0, m_dono->preenchimento(), 1.0);
        if (fracao <= 0)
            return;
        QPainterPath trilho;
        trilho.addRoundedRect(fundo, 5, 5);
        // A fill narrower than the corner radius has tighter corners than the track and would
        // stick out of its rounded left end. The clip cuts it to the track's shape.
        p.setClipPath(trilho);
        p.setBrush(QColor(0x43, 0xA0, 0x47));
        p.drawRoundedRect(QRectF(0, 0, fundo.width() * fracao, fundo.height()), 5, 5);
    }

private:
    LoadingBarUtil *m_dono;
};

LoadingBarUtil::LoadingBarUtil(const Dados &dados, QWidget *pai)
    : QWidget(pai)
    , m_animacao(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("loadingBarUtil"));
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 16, 0, 0);
    coluna->setSpacing(0);
    auto *linha = new QHBoxLayout();
    linha->setContentsMargins(0, 0, 0, 8);
    m_linha = new QLabel(this);
    m_linha->setObjectName(QStringLiteral("linhaProgresso"));
    m_linha->setTextFormat(Qt::RichText);
    m_estimativa = new QLabel(this);
    m_estimativa->setObjectName(QStringLiteral("estimativaProgresso"));
    linha->addWidget(m_linha, 1);
    linha->addWidget(m_estimativa, 0, Qt::AlignRight);
    coluna->addLayout(linha);
    coluna->addSpacing(2);
    m_barra = new Barra(this);
    coluna->addWidget(m_barra);
    coluna->addSpacing(8);

    m_animacao->setDuration(500);
    connect(m_animacao, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_preenchimento = v.toDouble();
        m_barra->update();
    });
    // Set before atualizar() so that target and fill are already equal: a bar made at 0.4 appears
    // at 0.4 instead of growing from 0.
    m_preenchimento = qBound(0.0, dados.percentual, 1.0);
    atualizar(dados);
}

QString LoadingBarUtil::textoDaLinhaHtml(const Dados &dados)
{
    // The label is set to rich text, so title and description must be escaped: "a<b" goes in as
    // "a&lt;b", or the rest could be read as a tag.
    QString html = QStringLiteral("<b>") + dados.titulo.toHtmlEscaped() + QStringLiteral("</b>");
    if (dados.descricao)
        html += QStringLiteral("<b>: </b>") + dados.descricao->toHtmlEscaped();
    else
        html += QStringLiteral("<b>...</b>");
    return html;
}

void LoadingBarUtil::atualizar(const Dados &dados)
{
    m_dados = dados;
    m_linha->setText(textoDaLinhaHtml(dados));
    m_estimativa->setVisible(estimativaVisivel());
    m_estimativa->setText(textoEstimativa());
    const double alvo = qBound(0.0, dados.percentual, 1.0);
    // qFuzzyCompare is relative and does not work when one side is 0. Adding 1 to both sides makes
    // the comparison usable over the whole range 0 to 1.
    if (!qFuzzyCompare(1.0 + alvo, 1.0 + m_preenchimento)) {
        m_animacao->stop();
        // Starts from the fill on screen, not from the previous target. If 0.8 arrives while the
        // bar is at 0.3 on its way to 0.5, it runs from 0.3 to 0.8 without a jump.
        m_animacao->setStartValue(m_preenchimento);
        m_animacao->setEndValue(alvo);
        m_animacao->start();
    }
}

QString LoadingBarUtil::textoLinha() const
{
    return m_dados.titulo +
           (m_dados.descricao ? QStringLiteral(": ") + *m_dados.descricao : QStringLiteral("..."));
}

bool LoadingBarUtil::estimativaVisivel() const
{
    // A missing estimate, zero and negative values all hide the label, and textoEstimativa() then
    // answers an empty text.
    return m_dados.tempoEstimado && *m_dados.tempoEstimado > 0;
}

QString LoadingBarUtil::textoEstimativa() const
{
    return estimativaVisivel() ? calculateTempoEstimado(*m_dados.tempoEstimado) : QString();
}
