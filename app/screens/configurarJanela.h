#pragma once

class QWidget;

// Once the first screen has been drawn: minimum size and size 800 by 600, centred in the work
// area of its screen, titled "Lumivox", shown and raised.
void configurarJanela(QWidget *janela);
