#pragma once

#include "satisfacao/AjustesSatisfacao.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The satisfaction settings: the minimum of votes for a product or terminal to be ranked and the
// alert's rule with the operator's command. "Salvar" validates and stores them (the running
// alert takes the new rule at once); a refused value keeps the dialog open with the reason.
class DialogoAjustesSatisfacao : public QDialog
{
    Q_OBJECT
public:
    explicit DialogoAjustesSatisfacao(QWidget *pai = nullptr);

    // What the fields hold now.
    RegraAlerta regra() const;
    int minimoVotos() const;

    QSpinBox *campoMinimoVotos() const { return m_minimoVotos; }
    QCheckBox *campoLigado() const { return m_ligado; }
    QSpinBox *campoMinutos() const { return m_minutos; }
    QDoubleSpinBox *campoIndice() const { return m_indice; }
    QSpinBox *campoVotos() const { return m_votos; }
    QLineEdit *campoComando() const { return m_comando; }
    QSpinBox *campoLimite() const { return m_limite; }
    QPushButton *botaoSalvar() const { return m_salvar; }
    QLabel *rotuloErro() const { return m_erro; }

private:
    void salvar();

    QSpinBox *m_minimoVotos;
    QCheckBox *m_ligado;
    QSpinBox *m_minutos;
    QDoubleSpinBox *m_indice;
    QSpinBox *m_votos;
    QLineEdit *m_comando;
    QSpinBox *m_limite;
    QLabel *m_erro;
    QPushButton *m_salvar;
};
