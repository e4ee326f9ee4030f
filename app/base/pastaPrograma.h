#pragma once

#include <QString>

// Where the program folder (database, app.log, servidorAcesso.log, packages, update, the
// sample folder Exemplo) is. The one rule:
//   - installed (the file "instalado", which only the install step writes, sits beside the
//     executable): $XDG_DATA_HOME/lumivox when XDG_DATA_HOME is an absolute path, else
//     $HOME/.local/share/lumivox. The run that needs it creates it, copies the shared Exemplo
//     into it when it holds neither Exemplo nor a database, and makes it the current directory;
//   - otherwise (a build tree, the tests): the current directory, untouched.
namespace PastaPrograma {

inline const QString kMarcadorInstalado = QStringLiteral("instalado");
inline const QString kNomePasta = QStringLiteral("lumivox");

struct Decisao
{
    bool instalado = false;
    // Absolute program folder; empty when installed and neither variable gives one.
    QString pasta;
    // Installed: the shared sample folder Exemplo to seed from.
    QString exemploCompartilhado;
};

// The rule, from its inputs only.
Decisao decidir(const QString &pastaExecutavel, const QString &xdgDataHome, const QString &home,
                const QString &pastaAtual);
// The rule for this process (executable folder, environment, current directory).
Decisao decisao();

// Installed: creates, seeds and enters the program folder (once per process). Build tree:
// nothing. Answers false after printing the reason on standard error.
bool entrar();

// Paths typed on the command line are resolved against the folder they were typed in, which
// is no longer the current directory once an installed run entered its program folder.
QString pastaDeChamada();
// Absolute form of a path argument; an empty argument stays empty.
QString caminhoDoUsuario(const QString &argumento);

} // namespace PastaPrograma
