#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

// The data update run on progressAtualizacaoController: resize changed pictures, rewrite the
// image list, rebuild the four packages. The caller prepares the controller with
// initialSettingsBarraDeProgresso(7, "Atualizando") and hides the bar afterwards.
// Answers the file names of the packages skipped because their folders are missing (already
// logged as a warning). Throws when a stage up to the image list fails, or, after trying all
// four, when a package failed to be written (the message names it).
QCoro::Task<QStringList> adjustAndUpdateTask();
QCoro::Task<QStringList> atualizarDados();
