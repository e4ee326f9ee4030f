#pragma once

// The start-up order of the program. Each step is guarded on its own; only a database
// failure stops the start.
namespace Inicializacao {
// Before any step, on the main thread: makes the process-wide objects that only the event loop
// may touch, in a fixed order (each after those its constructor uses), so none is made by
// whichever thread asks first. Cheap: no file, database or network is touched. Called by the
// library's entry for the window and the command line alike.
void criarObjetosDoLaco();
// Step 1.
void passoLog();
// Step 2; on failure logs the three lines, flushes the log and answers false.
bool passoTabelas();
// Loads the firmware catalogue and its active update.
void passoCatalogoAtualizacao();
// Step 3: start the device server when the parameter asks for it.
void passoServidor();
// The feed to the chain's central database follows the device server: it runs while this
// process serves the terminals. Call before the server may start.
void passoCentral();
// The automatic data update follows the device server too (when the operator turned it on).
// Call before the server may start.
void passoAtualizacaoAutomatica();
// Step 4: adopt the sample folder "Exemplo" when no data folder is set.
void passoPastaDefault();
// Step 5: start reloading the campaign list without waiting for it.
void passoRecarregarCampanhas();
} // namespace Inicializacao

// Steps 1 to 5 of the desktop start-up; answers the exit code to end with, or 0 to go on.
int lumivoxMain();
