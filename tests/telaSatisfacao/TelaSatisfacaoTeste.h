#pragma once

// What the satisfaction screen's tests share: a vote stored as a terminal's would be, the wait
// for the screen's counting on its worker, and the screen opened on the week of 6 to 12 May 2024.

#include "JanelaTeste.h"

#include "db/DbCore.h"
#include "screens/satisfacao/TelaSatisfacao.h"

#include <QTest>
#include <QVariant>

#include <memory>

// `codigo`: a null QVariant for a vote without a product.
inline void gravarVoto(const QString &data, const QVariant &codigo, int nota, const QString &terminal)
{
    DbCore::instance().getDB().execute(
        QStringLiteral("INSERT INTO satisfacaoEvento(codigoBarra, notaAvaliada, "
                       "dataEmitida, horaCheia, terminalEmitida) "
                       "VALUES (?, ?, ?, 10, ?)"),
        {codigo, nota, data, terminal});
}

inline bool esperarCalculo(TelaSatisfacao *tela)
{
    return QTest::qWaitFor([tela] { return !tela->calculando(); }, 60000);
}

inline std::unique_ptr<TelaSatisfacao> abrirTelaNaSemana(JanelaTeste &ambiente)
{
    auto tela = std::make_unique<TelaSatisfacao>(ambiente.janela());
    tela->resize(ambiente.janela()->size());
    tela->show();
    esperarCalculo(tela.get());
    tela->configFilter(QDateTime(QDate(2024, 5, 6), QTime(0, 0)), QDateTime(QDate(2024, 5, 12), QTime(0, 0)));
    esperarCalculo(tela.get());
    return tela;
}
