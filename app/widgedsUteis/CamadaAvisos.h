#pragma once

#include "widgedsUteis/BannerUtil.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

// One notice on screen: a banner that closes on a click or when its time is up. A screen reader
// hears it as a notification (title and message) as soon as it shows; its time stands still while
// the pointer rests on it.
class AvisoToast : public QWidget
{
    Q_OBJECT
public:
    AvisoToast(BannerUtil *banner, int segundos, QWidget *pai);
    int duracaoMs() const { return m_duracaoMs; }
    BannerUtil *banner() const { return m_banner; }
    bool contando() const { return m_tempo.isActive(); }

protected:
    void mousePressEvent(QMouseEvent *evento) override;
    void enterEvent(QEnterEvent *evento) override;
    void leaveEvent(QEvent *evento) override;

private:
    BannerUtil *m_banner;
    int m_duracaoMs;
    QTimer m_tempo;
    int m_restanteMs = 0;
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
    // Shows the last notice again, for its whole time (Ctrl+Shift+A in the window); false when
    // there was none.
    bool mostrarUltimoAviso();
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
    std::optional<std::pair<BannerUtil::Config, int>> m_ultimo;
    QList<QPointer<QWidget>> m_esperas;
};
