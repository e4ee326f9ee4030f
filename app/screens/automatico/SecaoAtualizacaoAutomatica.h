#pragma once

#include <QWidget>

class Interruptor;
class QCheckBox;
class QLabel;
class QTimeEdit;
class QTimer;

// Beside "Atualizar" on the configuration screen: the automatic update's switch, its daily
// time and how the last automatic run ended (whichever process ran it).
class SecaoAtualizacaoAutomatica : public QWidget
{
    Q_OBJECT
public:
    explicit SecaoAtualizacaoAutomatica(QWidget *pai = nullptr);

    // Reads the setting and the last run again (another process may have changed them).
    void recarregar();

private:
    void mudarLigada(bool ligada);
    void gravarHorario();

    Interruptor *m_ligada = nullptr;
    QCheckBox *m_usarHorario = nullptr;
    QTimeEdit *m_horario = nullptr;
    QLabel *m_ultima = nullptr;
    QTimer *m_releitura = nullptr;
};
