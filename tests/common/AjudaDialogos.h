#pragma once

#include "AvisosTeste.h"

#include "controller/ListaCampanhasController.h"
#include "screens/TelaConfiguracao.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "utils/progresso/PercentBarController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

// Bumped when a test ends: a step still waiting for its dialog then gives up instead of acting
// on the next test's dialog.
inline int &geracaoDosPassos()
{
    static int geracao = 0;
    return geracao;
}

// Runs the step on the dialog as soon as it is open (a modal dialog or a popup), from inside
// the dialog's own event loop.
inline void quandoAbrirDialogo(std::function<void(QWidget *)> passo,
                               QDeadlineTimer prazo = QDeadlineTimer(30000), int geracao = geracaoDosPassos())
{
    // A time limit, not a count of tries: on a loaded machine the dialog may take seconds to open.
    QTimer::singleShot(10, [passo, prazo, geracao] {
        if (geracao != geracaoDosPassos())
            return;
        QWidget *dialogo = QApplication::activeModalWidget();
        if (!dialogo)
            dialogo = QApplication::activePopupWidget();
        if (dialogo && dialogo->isVisible())
            passo(dialogo);
        else if (!prazo.hasExpired())
            quandoAbrirDialogo(passo, prazo, geracao);
    });
}

inline QPushButton *botaoDoDialogo(QWidget *dialogo, const char *nome)
{
    return dialogo->findChild<QPushButton *>(QString::fromLatin1(nome));
}

inline void clicarNoDialogo(QWidget *dialogo, const char *nome)
{
    botaoDoDialogo(dialogo, nome)->click();
}

// What an action dialog showed.
struct DialogoVisto
{
    QString titulo;
    QString mensagem;
    QString positivo;
    QString negativo;
};

// Notes what the next action dialog shows into `visto` and answers it with the named button.
inline void responderDialogoAcao(DialogoVisto &visto, const char *botao)
{
    quandoAbrirDialogo([&visto, botao](QWidget *d) {
        visto.titulo = d->windowTitle();
        visto.mensagem = d->findChild<QLabel *>(QStringLiteral("mensagemDialogo"))->text();
        visto.positivo = botaoDoDialogo(d, "botaoPositivo")->text();
        visto.negativo = botaoDoDialogo(d, "botaoNegativo")->text();
        clicarNoDialogo(d, botao);
    });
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

// Where every configuration screen case starts: no notice, the given data folder, every
// campaign saved, no progress bar.
inline void estadoInicialTelaConfiguracao(const std::optional<QString> &pastaDados)
{
    limparAviso();
    getParametroPastaUnificada().setParametro(pastaDados);
    listaCampanhasController().setIsAllSaved(true);
    progressAtualizacaoController().setShowPercentBar(false);
    progressImportOrExportController().setShowPercentBar(false);
}
