#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs the step on the dialog as soon as it is open (a modal dialog or a popup), from inside
// the dialog's own event loop.
inline void quandoAbrirDialogo(std::function<void(QWidget *)> passo, int tentativas = 200)
{
    QTimer::singleShot(10, [passo, tentativas] {
        QWidget *dialogo = QApplication::activeModalWidget();
        if (!dialogo)
            dialogo = QApplication::activePopupWidget();
        if (dialogo && dialogo->isVisible())
            passo(dialogo);
        else if (tentativas > 0)
            quandoAbrirDialogo(passo, tentativas - 1);
    });
}

inline QPushButton *botaoDoDialogo(QWidget *dialogo, const char *nome)
{
    return dialogo->findChild<QPushButton *>(QString::fromLatin1(nome));
}
