#pragma once

#include "pacote/midias/redimensionarImagem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>

// What an update run that ended leaves for the operator to know.
struct ResultadoAtualizacao
{
    // Package files skipped because their folders are missing (already logged).
    QStringList pacotesIgnorados;
    // Pictures that could not be prepared: no copy, no line in the image list, so in no package
    // (already logged).
    QList<ImagemIgnorada> imagensIgnoradas;
    // Package files written by the run, and those left as they were (inputs unchanged).
    QStringList pacotesGerados;
    QStringList pacotesMantidos;
};

// Which packages a run rebuilds: all four (the button, `atualizar`), or only those whose
// inputs (entry names, sizes, MD5s) changed since they were built (the automatic run,
// `atualizar --so-alterados`): the others keep their file and so their version.
enum class ModoPacotes { todos, soAlterados };

// One data update run, as the window and the `atualizar` command start it once the operation
// is reserved: the clean-up of unused media the caller brings (the window asks the operator,
// the command follows its flag), then the bar of progressAtualizacaoController set to its
// seven stages ("Atualizando") and adjustAndUpdateTask; the bar is hidden at the end. A failure
// is logged ("Falha no processo de atualização - …") and thrown on to the caller.
QCoro::Task<ResultadoAtualizacao> executarAtualizacao(std::function<QCoro::Task<void>()> limpeza,
                                                      ModoPacotes modo = ModoPacotes::todos);

// The data update run on progressAtualizacaoController: resize changed pictures, rewrite the
// image list, rebuild the four packages. The caller prepares the controller with
// initialSettingsBarraDeProgresso(7, "Atualizando") and hides the bar afterwards.
// Throws when a stage up to the image list fails, or, after trying all four, when a package
// failed to be written (the message names it).
QCoro::Task<ResultadoAtualizacao> adjustAndUpdateTask(ModoPacotes modo = ModoPacotes::todos);
// The list and packages part; the named pictures are left out of the image list. Fills the
// package lists of the result.
QCoro::Task<void> atualizarDados(ResultadoAtualizacao &resultado, QStringList imagensForaDaLista = {},
                                 ModoPacotes modo = ModoPacotes::todos);

// Where the pictures a run could not prepare are missing from.
inline const QString kImagensForaDosPacotes = QStringLiteral("fora da lista de imagens e dos pacotes");
inline const QString kImagensForaDaExportacao =
    QStringLiteral("sem cópia reduzida, fora do arquivo exportado");
// The warning for pictures left out of a run, one "name: reason" line each after a first line;
// empty when there are none. At most `maximo` pictures are named, then how many more.
QString textoImagensIgnoradas(const QList<ImagemIgnorada> &ignoradas, qsizetype maximo,
                              const QString &foraDe = kImagensForaDosPacotes);
