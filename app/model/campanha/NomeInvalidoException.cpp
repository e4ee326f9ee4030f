/*
 * Rejects names that would break the separators of the campaign files, throwing an exception whose
 * message quotes the name. The three checks share the ban on ';' and line breaks; the group check
 * adds the comma.
 */
#include "model/campanha/NomeInvalidoException.h"

namespace {

// Either character alone counts, so a lone carriage return is caught as well as a Windows line
// ending.
bool temQuebraDeLinha(const QString &texto)
{
    return texto.contains(QLatin1Char('\n')) || texto.contains(QLatin1Char('\r'));
}

} // namespace

void validarNomeCampanha(const QString &nome)
{
    // The message shows the name through simplified(), which turns a line break into a space and
    // keeps the quoted name on one line.
    if (nome.contains(QLatin1Char(';')) || temQuebraDeLinha(nome))
        throw NomeInvalidoException(QStringLiteral("O nome da campanha '%1' contém ';' ou quebra de linha, "
                                                   "que não podem ser gravados nos arquivos de campanha.")
                                        .arg(nome.simplified()));
}

void validarNomeArquivoMultimidia(const QString &nome)
{
    if (nome.contains(QLatin1Char(';')) || temQuebraDeLinha(nome))
        throw NomeInvalidoException(
            QStringLiteral("O arquivo '%1' não pode ser adicionado: o nome contém ';' ou quebra de linha, "
                           "que não podem ser gravados nos arquivos de campanha. Renomeie o arquivo e "
                           "tente novamente.")
                .arg(nome.simplified()));
}

void validarNomeGrupo(const QString &nome)
{
    // Groups share one list field, where "a,b" would read back as two groups.
    if (nome.contains(QLatin1Char(';')) || nome.contains(QLatin1Char(',')) || temQuebraDeLinha(nome))
        throw NomeInvalidoException(QStringLiteral("O nome do grupo '%1' contém ';', ',' ou quebra de linha, "
                                                   "que não podem ser gravados nos arquivos de campanha.")
                                        .arg(nome.simplified()));
}
