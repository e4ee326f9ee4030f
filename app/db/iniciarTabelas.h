#pragma once

// Opens the database and creates or upgrades the tables, once per run.
void iniciarTabelas();

// Forgets that the tables were set up and closes the database (tests start a new run).
void reiniciarBancoParaTestes();
