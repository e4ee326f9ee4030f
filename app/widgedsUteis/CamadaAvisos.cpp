/*
 * Keeps the window's overlays: at most one current notice, and any number of stacked wait covers.
 * Both are children of the widget that janela() finds, and posicionar places them again whenever
 * the installed root is resized. Overlays are hidden first and deleted later by the event loop, so
 * the layer holds them through QPointer and has to expect null entries. Each change to the notice
 * is announced with avisoMudou.
 */
#include "widgedsUteis/CamadaAvisos.h"

#include "base/fioPrincipal.h"
#include "widgedsUteis/acessibilidade.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int kEspacoAbaixo = 22;

// A dimmed cover with a turning arc; it swallows mouse and keyboard input.
class IndicadorEspera : public QWidget
{
public:
    explicit IndicadorEspera(QWidget *pai)
        : QWidget(pai)
    {
        setObjectName(QStringLiteral("indicadorEspera"));
        setFocusPolicy(Qt::StrongFocus);
        setProperty("semAnelFoco", true);
        Acessibilidade::definirPapel(this, QAccessible::Animation);
        setAccessibleName(QStringLiteral("Aguarde"));
        // Keeps mouse events that the cover does not handle itself, such as the wheel, from
        // passing to the window below.
        setAttribute(Qt::WA_NoMousePropagation);
        auto *giro = new QVariantAnimation(this);
        giro->setStartValue(0);
        giro->setEndValue(360);
        giro->setDuration(1000);
        // Repeats without end, one turn a second, until the cover that owns the animation is
        // deleted.
        giro->setLoopCount(-1);
        connect(giro, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angulo = v.toInt();
            update();
        });
        giro->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0, 0, 0, 90));
        const QRectF arco(width() / 2.0 - 22, height() / 2.0 - 22, 44, 44);
        p.setPen(QPen(QColor(0x60, 0x7D, 0x8B), 5, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and grow counter-clockwise, so the minus sign turns
        // the arc clockwise. It spans 270 degrees; with m_angulo at 90 it starts at -1440.
        p.drawArc(arco, -m_angulo * 16, 270 * 16);
    }
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void keyPressEvent(QKeyEvent *) override {}
    // Tab would otherwise reach the controls under the cover.
    bool focusNextPrevChild(bool) override { return true; }

private:
    int m_angulo = 0;
};

} // namespace

AvisoToast::AvisoToast(BannerUtil *banner, int segundos, QWidget *pai)
    : QWidget(pai)
    , m_banner(banner)
    , m_duracaoMs(segundos * 1000)
{
    setObjectName(QStringLiteral("avisoToast"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    Acessibilidade::definirPapel(this, QAccessible::Notification);
    setAccessibleName(banner->config().titulo);
    setAccessibleDescription(banner->config().mensagem);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The toast takes ownership: the banner is destroyed together with it.
    banner->setParent(this);
    layout->addWidget(banner);
    m_tempo.setSingleShot(true);
    connect(&m_tempo, &QTimer::timeout, this, &QWidget::deleteLater);
    m_tempo.start(m_duracaoMs);
}

void AvisoToast::mousePressEvent(QMouseEvent *)
{
    // Hidden at once, because deleteLater only acts when control is back in the event loop.
    hide();
    deleteLater();
}

void AvisoToast::enterEvent(QEnterEvent *)
{
    if (m_tempo.isActive()) {
        // Read before stop(), since a stopped timer no longer reports the time left.
        m_restanteMs = m_tempo.remainingTime();
        m_tempo.stop();
    }
}

// The countdown resumes where it stood, but with at least 1.5 seconds: 400 ms left become 1500,
// while 5000 ms stay 5000.
void AvisoToast::leaveEvent(QEvent *)
{
    // Time to read the end once the pointer leaves.
    if (!m_tempo.isActive() && m_restanteMs > 0)
        m_tempo.start(std::max(m_restanteMs, 1500));
}

CamadaAvisos &CamadaAvisos::instancia()
{
    AFIRMAR_FIO_PRINCIPAL();
    static CamadaAvisos camada;
    return camada;
}

void CamadaAvisos::instalar(QWidget *janela)
{
    AFIRMAR_FIO_PRINCIPAL();
    // The former root must stop reporting its resizes before the new one takes over.
    if (m_janela)
        m_janela->removeEventFilter(this);
    m_janela = janela;
    if (janela)
        janela->installEventFilter(this);
}

QWidget *CamadaAvisos::janela() const
{
    if (m_janela)
        return m_janela;
    // Without an installed root, the active window still gets the notices.
    if (QWidget *ativa = QApplication::activeWindow())
        return ativa;
    // Last resort: the first visible top-level window. A null result means there is nowhere to
    // show anything, and callers check for it.
    const auto topos = QApplication::topLevelWidgets();
    for (QWidget *w : topos) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

void CamadaAvisos::mostrarAviso(BannerUtil *banner, int segundos)
{
    AFIRMAR_FIO_PRINCIPAL();
    QWidget *alvo = janela();
    if (m_aviso) {
        m_aviso->hide();
        m_aviso->deleteLater();
    }
    if (!alvo) {
        // The banner belongs to this method from the call on, so it is deleted when no window can
        // take it. The remembered notice is left as it was.
        delete banner;
        return;
    }
    // The configuration is copied because the banner dies with its toast, and mostrarUltimoAviso
    // builds a fresh one from this copy.
    m_ultimo = std::pair{banner->config(), segundos};
    // The width limits come first, as the toast's size and position are derived from them.
    banner->ajustarLargura(alvo->width());
    m_aviso = new AvisoToast(banner, segundos, alvo);
    // Told once the notice is really gone (it is deleted later, on a click or at its time).
    connect(m_aviso, &QObject::destroyed, this, &CamadaAvisos::avisoMudou, Qt::QueuedConnection);
    m_aviso->adjustSize();
    posicionar();
    m_aviso->show();
    m_aviso->raise();
    emit avisoMudou();
}

bool CamadaAvisos::mostrarUltimoAviso()
{
    if (!m_ultimo)
        return false;
    const auto [config, segundos] = *m_ultimo;
    mostrarAviso(new BannerUtil(config), segundos);
    return true;
}

QRect CamadaAvisos::areaAviso() const
{
    // A dismissed notice is hidden for a moment before it is deleted, so a non-null pointer alone
    // does not mean it is on screen.
    if (!m_aviso || m_aviso->isHidden())
        return QRect();
    return m_aviso->geometry();
}

void CamadaAvisos::posicionar()
{
    QWidget *alvo = janela();
    if (!alvo)
        return;
    if (m_aviso) {
        m_aviso->adjustSize();
        const QSize tamanho = m_aviso->size();
        // Centred across and 22 above the bottom: a 400x80 notice in a 1000x700 window goes to x
        // 300, y 598.
        m_aviso->move((alvo->width() - tamanho.width()) / 2,
                      alvo->height() - tamanho.height() - kEspacoAbaixo);
        emit avisoMudou();
    }
    for (const QPointer<QWidget> &espera : std::as_const(m_esperas)) {
        if (espera)
            espera->setGeometry(alvo->rect());
    }
}

// Every call adds another cover, and calls are not counted in pairs: a single removerEspera takes
// them all away. Without a window nothing is added, so esperaVisivel does not change.
void CamadaAvisos::mostrarEspera()
{
    AFIRMAR_FIO_PRINCIPAL();
    QWidget *alvo = janela();
    if (!alvo)
        return;
    auto *espera = new IndicadorEspera(alvo);
    espera->setGeometry(alvo->rect());
    espera->show();
    espera->raise();
    // Takes the focus from the control underneath, so that key presses land on the cover and are
    // dropped there.
    espera->setFocus();
    m_esperas.append(espera);
    // The new cover was raised over everything, so the notice is lifted again to stay readable and
    // clickable.
    if (m_aviso)
        m_aviso->raise();
}

void CamadaAvisos::removerEspera()
{
    AFIRMAR_FIO_PRINCIPAL();
    for (const QPointer<QWidget> &espera : std::as_const(m_esperas)) {
        if (espera) {
            espera->hide();
            espera->deleteLater();
        }
    }
    // Emptied right away, so esperaVisivel is false even before the covers are deleted.
    m_esperas.clear();
}

bool CamadaAvisos::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_janela && evento->type() == QEvent::Resize)
        posicionar();
    return QObject::eventFilter(objeto, evento);
}
