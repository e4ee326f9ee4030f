#pragma once

#include <QWidget>

// The ring that shows which control holds the keyboard focus, drawn over the control's own edge
// in the theme's colours (a dark band with a light line inside it), so that it shows on the blue
// tiles, the white cards and the dark media box alike. A child of the control: it moves and
// clips with it and never takes a click.
class AnelFoco : public QWidget
{
    Q_OBJECT
public:
    explicit AnelFoco(QWidget *alvo);

    static QColor corExterna();
    static QColor corInterna();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;
};
