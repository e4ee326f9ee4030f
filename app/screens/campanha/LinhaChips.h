#pragma once

#include <QScrollArea>

#include <functional>

class QHBoxLayout;

// One line of removable chips that scrolls sideways; it can be dragged with the mouse as well
// as by touch (touches arrive as mouse events).
class LinhaChips : public QScrollArea
{
    Q_OBJECT
public:
    explicit LinhaChips(QWidget *pai = nullptr);
    // A chip with the text and a delete icon "Remover '<texto>'" that runs aoRemover.
    void adicionarChip(const QString &texto, std::function<void()> aoRemover);
    // Removes every chip (deleted later: one of them may be running its delete action).
    void limpar();
    QStringList textos() const;

private:
    QHBoxLayout *m_linha;
};
