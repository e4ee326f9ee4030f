#pragma once

#include "AmbienteTeste.h"
#include "db/iniciarTabelas.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/acessibilidade.h"

#include <QSize>
#include <QWidget>

#include <memory>

// The set-up the screen tests share: the test's own folders, the tables (unless asked not to)
// and a shown top-level window of the given size carrying the notice overlay, with the
// accessibility rules the program's root installs. Create it in
// initTestCase, before anything logs.
class JanelaTeste : public AmbienteTeste
{
public:
    enum class Tabelas { iniciar, nao };

    explicit JanelaTeste(QSize tamanho, Tabelas tabelas = Tabelas::iniciar)
    {
        if (tabelas == Tabelas::iniciar)
            iniciarTabelas();
        m_janela = std::make_unique<QWidget>();
        m_janela->resize(tamanho);
        m_janela->show();
        CamadaAvisos::instancia().instalar(m_janela.get());
        Acessibilidade::instalar();
    }

    QWidget *janela() const { return m_janela.get(); }

private:
    std::unique_ptr<QWidget> m_janela;
};
