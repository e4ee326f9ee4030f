/*
 * Runs a virtual X server of its own and acts on its windows through Xlib: it finds them by title,
 * measures, clicks, hashes their pixels and asks them to close. The constructor starts the server
 * and opens the connection that the other methods share, so they need a successful start. Windows
 * are passed around as plain X identifiers.
 */
#include "ServidorX.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

ServidorX::ServidorX()
{
    // -displayfd: Xvfb picks a free display number itself and prints it.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(10000))
        return;
    QByteArray numero;
    QElapsedTimer t;
    t.start();
    // The number may arrive in pieces, so it is complete only once its newline is there.
    while (!numero.contains('\n') && t.elapsed() < 20000) {
        m_xvfb.waitForReadyRead(500);
        numero += m_xvfb.readAllStandardOutput();
    }
    if (!numero.contains('\n'))
        return;
    m_nome = QLatin1Char(':') + QString::fromLatin1(numero.trimmed());
    m_display = XOpenDisplay(m_nome.toLatin1().constData());
}

ServidorX::~ServidorX()
{
    // The connection is closed while the server still runs, since Xlib ends the whole process when
    // it loses its server.
    if (m_display)
        XCloseDisplay(m_display);
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(5000))
        m_xvfb.kill();
    m_xvfb.waitForFinished();
}

std::optional<unsigned long> ServidorX::esperarJanela(const QString &titulo, int limiteMs)
{
    QElapsedTimer t;
    t.start();
    const QByteArray procurado = titulo.toUtf8();
    // The search runs at least once, even with a limit of zero, and looks only at direct children
    // of the root window. A window must be visible and have exactly this title.
    do {
        Window raiz = 0, pai = 0;
        Window *filhas = nullptr;
        unsigned int n = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &raiz, &pai, &filhas, &n)) {
            std::optional<unsigned long> achada;
            for (unsigned int i = 0; i < n && !achada; ++i) {
                XWindowAttributes atributos;
                char *nome = nullptr;
                if (XGetWindowAttributes(m_display, filhas[i], &atributos) &&
                    atributos.map_state == IsViewable && XFetchName(m_display, filhas[i], &nome) && nome) {
                    if (procurado == nome)
                        achada = filhas[i];
                }
                if (nome)
                    XFree(nome);
            }
            if (filhas)
                XFree(filhas);
            if (achada)
                return achada;
        }
        QThread::msleep(100);
    } while (t.elapsed() < limiteMs);
    return std::nullopt;
}

QRect ServidorX::geometria(unsigned long janela)
{
    XWindowAttributes a;
    XGetWindowAttributes(m_display, janela, &a);
    int x = 0, y = 0;
    Window filha = 0;
    // The position in the attributes is relative to the parent, so the window's corner is
    // translated to screen coordinates.
    XTranslateCoordinates(m_display, janela, DefaultRootWindow(m_display), 0, 0, &x, &y, &filha);
    return QRect(x, y, a.width, a.height);
}

void ServidorX::clicar(unsigned long janela, int x, int y)
{
    const QRect g = geometria(janela);
    // Simulated input takes screen coordinates, so the window's corner is added: a click at 10,5
    // in a window at 100,50 goes to 110,55.
    XTestFakeMotionEvent(m_display, -1, g.x() + x, g.y() + y, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, 20);
    XFlush(m_display);
}

QByteArray ServidorX::resumoPixels(unsigned long janela, const QRect &area)
{
    XImage *imagem = XGetImage(m_display, janela, area.x(), area.y(), unsigned(area.width()),
                               unsigned(area.height()), AllPlanes, ZPixmap);
    if (!imagem)
        return {};
    // The hash covers whole rows of image memory, so it tells whether two captures of the same
    // area differ; a failed capture gives an empty array.
    const QByteArray resumo = QCryptographicHash::hash(
        QByteArrayView(imagem->data, qsizetype(imagem->bytes_per_line) * imagem->height),
        QCryptographicHash::Sha1);
    XDestroyImage(imagem);
    return resumo;
}

void ServidorX::pedirFechamento(unsigned long janela)
{
    XEvent e{};
    // The message a window manager sends when the user closes a window, so the program can run its
    // own closing steps.
    e.xclient.type = ClientMessage;
    e.xclient.window = janela;
    e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, janela, False, NoEventMask, &e);
    // Xlib queues requests; without the flush the message could stay in this process.
    XFlush(m_display);
}
