#pragma once

// Qt's own file dialogs write their dates and sizes in the system's locale (English on a
// machine without one), whatever the program's: "Data de modificação" showed English month
// names, in a column too narrow for its own header. Once installed, every file dialog of the
// program shows them in Portuguese (Brazil), in a column as wide as its header and dates.
void adaptarDialogosDeArquivo();
