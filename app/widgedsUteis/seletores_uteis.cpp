/*
 * Asks the user for a folder or a file through Qt's dialogs, unless a replacement function is
 * installed; its answer is then returned unchanged and no dialog opens.
 */
#include "widgedsUteis/seletores_uteis.h"

#include <QFileDialog>
#include <QWidget>

namespace {
SeletorPastaFn &seletorPasta()
{
    // Created empty on first use and kept for the whole process; the reference lets the setter and
    // the picker share it.
    static SeletorPastaFn seletor;
    return seletor;
}
SeletorArquivoFn &seletorArquivo()
{
    static SeletorArquivoFn seletor;
    return seletor;
}
} // namespace

void substituirSeletorPasta(SeletorPastaFn seletor)
{
    // An empty function brings the dialog back.
    seletorPasta() = std::move(seletor);
}

void substituirSeletorArquivo(SeletorArquivoFn seletor)
{
    seletorArquivo() = std::move(seletor);
}

std::optional<QString> escolherPasta(QWidget *contexto, const QString &titulo, const QString &inicio)
{
    if (seletorPasta())
        return seletorPasta()(titulo, inicio);
    const QString pasta =
        QFileDialog::getExistingDirectory(contexto ? contexto->window() : nullptr, titulo, inicio);
    // Qt gives an empty string on cancel; callers get nullopt instead.
    if (pasta.isEmpty())
        return std::nullopt;
    return pasta;
}

std::optional<QString> escolherArquivo(QWidget *contexto, const QString &titulo, const QString &inicio,
                                       const QString &filtro)
{
    if (seletorArquivo())
        return seletorArquivo()(titulo, inicio, filtro);
    const QString arquivo =
        QFileDialog::getOpenFileName(contexto ? contexto->window() : nullptr, titulo, inicio, filtro);
    if (arquivo.isEmpty())
        return std::nullopt;
    return arquivo;
}
