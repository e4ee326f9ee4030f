/* The window manager's ping, as a probe of a window's event loop: every INTERVAL_MS a
 * _NET_WM_PING is sent to the window; its event loop sends it back to the root window when it
 * gets to it, so each answer's delay is how long the loop was busy with something else.
 *
 * Usage: sondaPing WINDOW_ID INTERVAL_MS
 * Prints one line per answer on standard output: "<sent, ms of CLOCK_MONOTONIC> <delay ms>",
 * and "perdido <sent>" for a ping still unanswered when the probe ends (SIGTERM/SIGINT or the
 * window gone). The clock is the one Python's time.monotonic() reads, so a script can cut the
 * lines into the windows of its actions. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MAX_PENDENTES (1 << 18)

static volatile sig_atomic_t parar = 0;
static void aoSinal(int s)
{
    (void)s;
    parar = 1;
}

static double agoraMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int janelaSumiu = 0;
static int aoErroX(Display *d, XErrorEvent *e)
{
    (void)d;
    if (e->error_code == BadWindow)
        janelaSumiu = 1;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "uso: %s JANELA INTERVALO_MS\n", argv[0]);
        return 2;
    }
    const Window janela = (Window)strtoul(argv[1], NULL, 0);
    const int intervalo = atoi(argv[2]);
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "sem display\n");
        return 1;
    }
    signal(SIGTERM, aoSinal);
    signal(SIGINT, aoSinal);
    XSetErrorHandler(aoErroX);
    const Window raiz = DefaultRootWindow(d);
    /* The answer goes to the root window for the clients that listen there for structure
     * events (Qt sends it with StructureNotify|SubstructureRedirect; the window manager's mask
     * is SubstructureRedirect). Both notify masks hear it and leave redirection to a window
     * manager if there is one. */
    XSelectInput(d, raiz, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocolos = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);

    static double enviado[MAX_PENDENTES];
    static unsigned char respondido[MAX_PENDENTES];
    long proximo = 1;
    double proximoEnvio = agoraMs();
    const int fd = ConnectionNumber(d);
    setvbuf(stdout, NULL, _IOLBF, 0);

    while (!parar && !janelaSumiu && proximo < MAX_PENDENTES) {
        const double agora = agoraMs();
        if (agora >= proximoEnvio) {
            XEvent e;
            memset(&e, 0, sizeof e);
            e.xclient.type = ClientMessage;
            e.xclient.window = janela;
            e.xclient.message_type = protocolos;
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long)ping;
            /* The timestamp slot carries the ping's number; the client sends it back as is. */
            e.xclient.data.l[1] = proximo;
            e.xclient.data.l[2] = (long)janela;
            enviado[proximo] = agora;
            ++proximo;
            XSendEvent(d, janela, False, NoEventMask, &e);
            XFlush(d);
            proximoEnvio += intervalo;
            if (proximoEnvio < agora)
                proximoEnvio = agora + intervalo;
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != ClientMessage || e.xclient.message_type != protocolos ||
                (Atom)e.xclient.data.l[0] != ping)
                continue;
            const long n = e.xclient.data.l[1];
            if (n <= 0 || n >= proximo || respondido[n])
                continue;
            respondido[n] = 1;
            printf("%.3f %.3f\n", enviado[n], agoraMs() - enviado[n]);
        }
        int espera = (int)(proximoEnvio - agoraMs());
        if (espera < 0)
            espera = 0;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, espera) < 0 && errno != EINTR)
            break;
    }
    for (long n = 1; n < proximo; ++n) {
        if (!respondido[n])
            printf("perdido %.3f\n", enviado[n]);
    }
    XCloseDisplay(d);
    return 0;
}
