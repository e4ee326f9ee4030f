#pragma once

#include <QObject>

class QBoxLayout;
class QScrollArea;

// Lets a scrolling list scroll past the notice at the bottom of the window. While a notice covers
// the lower part of the list, the list's content gets that much more room at its end, so the
// buttons of its last item can be brought above the notice (a 14-second notice covered the last
// campaign card's buttons in a small window). When the notice goes, the room goes only as far as
// the current scroll position allows, and the rest as the list is scrolled back: nothing under
// the pointer moves.
class FolgaAvisos : public QObject
{
    Q_OBJECT
public:
    // `conteudo` is the layout of the area's widget; its bottom margin is managed from now on.
    FolgaAvisos(QScrollArea *area, QBoxLayout *conteudo);

    int folga() const { return m_folga; }

private:
    void ajustar();

    QScrollArea *m_area;
    QBoxLayout *m_conteudo;
    int m_margemBase;
    int m_folga = 0;
};
