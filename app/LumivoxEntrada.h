#pragma once

// The one interface between the host executable and the application library.
class QWidget;

struct LumivoxHost
{
    int argc;
    char **argv;
    // The top-level window, or nullptr for a headless command run.
    QWidget *janela;
};

// Answers the exit code to end with, or kLumivoxContinuar to run the event loop.
using LumivoxEntradaFn = int (*)(LumivoxHost *host);
inline constexpr const char *kLumivoxEntrada = "lumivoxEntrada";
inline constexpr int kLumivoxContinuar = -1;
