#pragma once

#include "db/AtualizacaoDisponivel.h"

#include <QFrame>

#include <optional>

class QToolButton;

// One registered firmware file on the update screen: a tinted box with the active-update check
// box, version, id, file and a delete button, and the file's hash on a second line.
class AtualizacaoWidget : public QFrame
{
    Q_OBJECT
public:
    AtualizacaoWidget(const AtualizacaoDisponivel &atualizacao,
                      const std::optional<AtualizacaoDisponivel> &selecionada, QWidget *pai = nullptr);

    const AtualizacaoDisponivel &atualizacao() const { return m_atualizacao; }
    // True when the catalogue's active entry has an id and it is this entry's id.
    bool estaSelecionado() const { return m_selecionado; }
    static bool estaSelecionado(const AtualizacaoDisponivel &atualizacao,
                                const std::optional<AtualizacaoDisponivel> &selecionada);

    QToolButton *botaoSelecionar() const { return m_selecionar; }
    QToolButton *botaoDeletar() const { return m_deletar; }

private:
    void aoSelecionar();
    void aoDeletar();

    AtualizacaoDisponivel m_atualizacao;
    bool m_selecionado;
    QToolButton *m_selecionar = nullptr;
    QToolButton *m_deletar = nullptr;
};
