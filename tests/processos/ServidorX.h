#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>

#include <optional>

typedef struct _XDisplay Display;

// A private X server (Xvfb) for a test, and what a window manager and a user do to a window:
// find it by title, click into it, look at it, ask it to close (WM_DELETE_WINDOW).
class ServidorX
{
public:
    ServidorX();
    ~ServidorX();

    bool iniciado() const { return m_display != nullptr; }
    QString nomeDisplay() const { return m_nome; }

    // The viewable top-level window with this title, waiting up to limiteMs for it.
    std::optional<unsigned long> esperarJanela(const QString &titulo, int limiteMs);
    QRect geometria(unsigned long janela);
    // Left click at a point of the window.
    void clicar(unsigned long janela, int x, int y);
    // Digest of the pixels of a part of the window, to tell that it changed.
    QByteArray resumoPixels(unsigned long janela, const QRect &area);
    void pedirFechamento(unsigned long janela);

private:
    QProcess m_xvfb;
    QString m_nome;
    Display *m_display = nullptr;
};
