#pragma once

#include "screens/campanha/FaixaAviso.h"

class QPushButton;

// The campaign screen's strip for what the last load of the campaign files did not understand:
// it stays while those things exist (until the campaigns are saved, which drops them, or loaded
// again from fixed files), so that an operator who missed the notice sees it before saving. The
// cards concerned carry their own line (TileCampanha).
class AvisoTrechosNaoEntendidos : public FaixaAviso
{
    Q_OBJECT
public:
    static constexpr int kMostrados = 3;

    explicit AvisoTrechosNaoEntendidos(QWidget *pai = nullptr);

    void mostrarEstado();
    // Every warning of the last load, in a dialog.
    void verTodos();
    QPushButton *botaoVerTodos() const { return m_verTodos; }

private:
    QPushButton *m_verTodos;
};
