#pragma once

// Starts reloading the process-wide campaign list from the campaign files without waiting
// for it (used at start-up and after an import). Failures are logged, never thrown.
void recarregarListaCampanhas();
