#pragma once

#include <QFrame>

#include <functional>
#include <optional>

class QPushButton;

// A rounded box with the button "Selecionar Pasta" that opens the folder picker.
class SeletorPastaFP : public QFrame
{
    Q_OBJECT
public:
    SeletorPastaFP(std::optional<QString> pastaAtual, QString pastaInicial,
                   std::function<void(const QString &)> aoSelecionar, QWidget *pai = nullptr);
    QPushButton *botao() const { return m_botao; }
    void _onClickSelecionar();

private:
    std::optional<QString> m_pastaAtual;
    QString m_pastaInicial;
    std::function<void(const QString &)> m_aoSelecionar;
    QPushButton *m_botao;
};
