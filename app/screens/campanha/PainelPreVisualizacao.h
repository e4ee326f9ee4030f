#pragma once

#include <QDialog>

class FaixaAviso;
class LinhaTempoSemana;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QSplitter;
class QTableWidget;
class QTimer;

// The schedule preview of the campaign screen: for a date and time and a group, which campaigns
// play (green "Ativa") or not (grey "Inativa" with the rule that excludes them), and a
// seven-day timeline from that day. It reads the campaigns as they are on screen, pending
// edits included, and follows every change while it is open. A window of its own, not modal,
// so that the cards can be edited beside it.
class PainelPreVisualizacao : public QDialog
{
    Q_OBJECT
public:
    explicit PainelPreVisualizacao(QWidget *pai = nullptr);

    QDateTimeEdit *dataHora() const { return m_dataHora; }
    QComboBox *grupo() const { return m_grupo; }
    QTableWidget *tabela() const { return m_tabela; }
    LinhaTempoSemana *linhaTempo() const { return m_linhaTempo; }
    FaixaAviso *avisoPendente() const { return m_pendente; }
    // The situation text of the campaign in that row ("Ativa", "Inativa — fora do período").
    QString situacao(int linha) const;

    // Campaign colours of the table and the timeline, by position in the list.
    static QColor corDaCampanha(qsizetype indice);

protected:
    void showEvent(QShowEvent *evento) override;
    bool focusNextPrevChild(bool proximo) override;

private:
    // Changes often come in bursts (a weekday box is two edits): one evaluation per loop turn.
    void agendarAtualizacao();
    void atualizar();
    void atualizarGrupos();

    QDateTimeEdit *m_dataHora;
    QComboBox *m_grupo;
    FaixaAviso *m_pendente;
    QTableWidget *m_tabela;
    QSplitter *m_divisao;
    bool m_divisaoAjustada = false;
    QLabel *m_tituloSemana;
    LinhaTempoSemana *m_linhaTempo;
    QTimer *m_atualizacao;
};
