#pragma once

#include "model/campanha/Multimidia.h"

#include <QList>
#include <QScrollArea>

#include <functional>

class LinhaMidia;
class QVBoxLayout;

// The media box of a campaign card: "Sem arquivo carregado", or one line per media entry
// (warning icon, name, delete icon), scrolling when there are many.
class CaixaMidias : public QScrollArea
{
    Q_OBJECT
public:
    CaixaMidias(std::function<void(const Multimidia &)> aoRemover, QWidget *pai);

    // Shows the list. Lines are matched by file name: the lines common at the start and at the
    // end stay (their icons follow the new check results), only those in between are replaced.
    void definirMidias(const QList<Multimidia> &midias);
    const QList<LinhaMidia *> &linhas() const { return m_linhas; }

private:
    std::function<void(const Multimidia &)> m_aoRemover;
    QWidget *m_lista;
    QVBoxLayout *m_layout;
    QWidget *m_semArquivo;
    QList<LinhaMidia *> m_linhas;
};
