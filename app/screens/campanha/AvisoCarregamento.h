#pragma once

#include "screens/campanha/FaixaAviso.h"

class QPushButton;

// The campaign screen's strip for a list that was not read from the campaign files: why, a
// button to load them again and, for a file saved in the Windows code page, one to convert it
// (after showing the result). Hidden while the list is the files' complete reading.
class AvisoCarregamento : public FaixaAviso
{
    Q_OBJECT
public:
    explicit AvisoCarregamento(QWidget *pai = nullptr);

    // The screen is shown: the state again (the data folder may have changed meanwhile) and a
    // warning notice with what the last load did not understand, before a save can drop it.
    void aoMostrarTela();
    void mostrarEstado();
    // Loads the campaign files again; asks first when edits are pending.
    void recarregar();
    // Shows the first campaign file that is not UTF-8 as read in Windows-1252 and, once the
    // operator confirms, writes it in UTF-8 and loads the campaigns again.
    void converterWindows1252();

    QPushButton *botaoRecarregar() const { return m_recarregar; }
    QPushButton *botaoConverter() const { return m_converter; }

private:
    QPushButton *m_recarregar;
    QPushButton *m_converter;
};
