#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The platform pickers, modal to the main window. Tests replace them through the setters so a
// flow can run without a person at the screen.
std::optional<QString> escolherPasta(QWidget *contexto, const QString &titulo, const QString &inicio);
std::optional<QString> escolherArquivo(QWidget *contexto, const QString &titulo, const QString &inicio,
                                       const QString &filtro);

using SeletorPastaFn = std::function<std::optional<QString>(const QString &titulo, const QString &inicio)>;
using SeletorArquivoFn = std::function<std::optional<QString>(const QString &titulo, const QString &inicio,
                                                              const QString &filtro)>;
void substituirSeletorPasta(SeletorPastaFn seletor);
void substituirSeletorArquivo(SeletorArquivoFn seletor);
