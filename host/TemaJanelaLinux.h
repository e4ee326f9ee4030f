#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QPointer>

#include <optional>

class QFileSystemWatcher;
class QWidget;

// The desktop's dark-style preference applied to the window's title bar on Linux/X11: read from
// the settings portal ("color-scheme") when one answers, else from the GTK theme name, and
// handed to the window manager as _GTK_THEME_VARIANT. Applied at creation and again whenever
// the preference changes. Without X11 (Wayland, offscreen) nothing is done.
class TemaJanelaLinux : public QObject
{
    Q_OBJECT
public:
    explicit TemaJanelaLinux(QWidget *janela);

    // Answers true for dark, false for light, absent when the preference cannot be read.
    static std::optional<bool> preferenciaEscura();
    static bool nomeTemaEscuro(const QString &nomeTema);

private slots:
    void aoMudarConfiguracao(const QString &espaco, const QString &chave, const QDBusVariant &valor);

private:
    void aplicar();
    void aplicarVariante(bool escura);

    QPointer<QWidget> m_janela;
    QFileSystemWatcher *m_observador = nullptr;
};
