#pragma once

#include <QWidget>

class TelaPrincipal;

// The application root: the look, the language and the notice layer of the whole interface,
// holding the main window.
class KVNRetaguarda : public QWidget
{
    Q_OBJECT
public:
    explicit KVNRetaguarda(QWidget *pai = nullptr);
    TelaPrincipal *telaPrincipal() const { return m_principal; }

    // pt_BR as the only locale, with Qt's own texts of standard dialogs in Portuguese.
    static void instalarIdioma();

protected:
    // Tab and Shift+Tab follow the layouts of the screen shown (navegacaoTeclado).
    bool focusNextPrevChild(bool proximo) override;

private:
    TelaPrincipal *m_principal;
};
