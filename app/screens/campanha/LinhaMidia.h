#pragma once

#include "model/campanha/Multimidia.h"

#include <QWidget>

#include <functional>

class AvisoTooltipUtil;
class QHBoxLayout;
class QToolButton;
class RotuloElidido;

// One line of a card's media box: the warning icon, the file name and its delete icon.
class LinhaMidia : public QWidget
{
    Q_OBJECT
public:
    LinhaMidia(const Multimidia &midia, std::function<void(const Multimidia &)> aoRemover, QWidget *pai);

    const Multimidia &midia() const { return m_midia; }
    AvisoTooltipUtil *aviso() const { return m_aviso; }
    // Shows the entry's latest check; the warning icon is replaced only when its state changed.
    void definirMidia(const Multimidia &midia);

private:
    Multimidia m_midia;
    QHBoxLayout *m_linha;
    AvisoTooltipUtil *m_aviso;
};
