#pragma once

#include "screens/TelaConfiguracao.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs the step on the dialog as soon as it is open (a modal dialog or a popup), from inside
// the dialog's own event loop.
inline void quandoAbrirDialogo(std::function<void(QWidget *)> passo,
                               QDeadlineTimer prazo = QDeadlineTimer(30000))
{
    // A time limit, not a count of tries: on a loaded machine the dialog may take seconds to open.
    QTimer::singleShot(10, [passo, prazo] {
        QWidget *dialogo = QApplication::activeModalWidget();
        if (!dialogo)
            dialogo = QApplication::activePopupWidget();
        if (dialogo && dialogo->isVisible())
            passo(dialogo);
        else if (!prazo.hasExpired())
            quandoAbrirDialogo(passo, prazo);
    });
}

inline QPushButton *botaoDoDialogo(QWidget *dialogo, const char *nome)
{
    return dialogo->findChild<QPushButton *>(QString::fromLatin1(nome));
}

// A configuration screen filling the window, once its settings are loaded; null if they never are.
inline TelaConfiguracao *abrirTelaConfiguracao(QWidget *janela)
{
    auto *tela = new TelaConfiguracao(janela);
    tela->resize(janela->size());
    tela->show();
    if (!QTest::qWaitFor([tela] { return tela->carregada(); }))
        return nullptr;
    return tela;
}
