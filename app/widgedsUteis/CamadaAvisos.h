#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class BannerUtil;

// One notice on screen: a banner that closes on a click or when its time is up.
class AvisoToast : public QWidget
{
    Q_OBJECT
public:
    AvisoToast(BannerUtil *banner, int segundos, QWidget *pai);
    int duracaoMs() const { return m_duracaoMs; }
    BannerUtil *banner() const { return m_banner; }

protected:
    void mousePressEvent(QMouseEvent *evento) override;

private:
    BannerUtil *m_banner;
    int m_duracaoMs;
};

// The notice and wait-indicator layer of the window, installed by the application root. Notices
// sit at the bottom centre, one at a time; the wait indicator covers the window and takes all
// input until it is removed.
class CamadaAvisos : public QObject
{
    Q_OBJECT
public:
    static CamadaAvisos &instancia();

    // The widget that notices and the wait indicator cover (the root of the window).
    void instalar(QWidget *janela);
    QWidget *janela() const;

    void mostrarAviso(BannerUtil *banner, int segundos);
    AvisoToast *avisoAtual() const { return m_aviso; }
    // Where the notice on screen is, in the coordinates of janela(); empty when there is none.
    QRect areaAviso() const;

    void mostrarEspera();
    // Removes every wait indicator on screen; notices stay.
    void removerEspera();
    bool esperaVisivel() const { return !m_esperas.isEmpty(); }

signals:
    // A notice appeared, moved or went away.
    void avisoMudou();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void posicionar();

    QPointer<QWidget> m_janela;
    QPointer<AvisoToast> m_aviso;
    QList<QPointer<QWidget>> m_esperas;
};
