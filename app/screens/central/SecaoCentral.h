#pragma once

#include "widgedsUteis/DecoracaoContainerS.h"

#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The configuration screen's card of the chain's central database: the connection string (no
// password: libpq's password or service file holds it), the shop's code and name, the interval,
// and where the feed stands. The feed itself runs in whichever process serves the terminals;
// here it is only configured, tested, started at once and watched.
class SecaoCentral : public DecoracaoContainerS
{
    Q_OBJECT
public:
    explicit SecaoCentral(QWidget *pai = nullptr);

    // The actions behind the buttons.
    void salvar();
    void testar();
    void enviarAgora();

private:
    void carregar();
    void redesenharEstado();
    void mostrarResultado(const QString &texto, bool falha);

    QLineEdit *m_conexao = nullptr;
    QLineEdit *m_loja = nullptr;
    QLineEdit *m_nome = nullptr;
    QSpinBox *m_intervalo = nullptr;
    QPushButton *m_salvar = nullptr;
    QPushButton *m_testar = nullptr;
    QPushButton *m_enviar = nullptr;
    QLabel *m_estado = nullptr;
    QLabel *m_detalhe = nullptr;
    QLabel *m_resultado = nullptr;
    QTimer m_releitura;
    bool m_testando = false;
};
