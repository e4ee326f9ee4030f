/*
 * Supplies the version, help and data folder commands. The first two only print and skip
 * prepararComando, so they do not depend on the start-up steps. The data folder command prepares
 * first, then either shows the current folder or selects a new one. Results go to saida() with
 * code 0, errors to erro() with code 1.
 */
#include "cli/Comandos.h"

#include "base/Excecao.h"
#include "base/pastaPrograma.h"
#include "inicio/inicializacao.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDir>
#include <QFileInfo>

namespace {

int versao(const QStringList &)
{
    saida() << PastaDados::kVersao << Qt::endl;
    return 0;
}

int ajuda(const QStringList &argumentos)
{
    if (argumentos.size() > 1) {
        erro() << QStringLiteral("Uso: Lumivox --ajuda [COMANDO]") << Qt::endl;
        return 1;
    }
    if (argumentos.isEmpty()) {
        // Qt::flush writes the buffer out without adding a line break to the text.
        saida() << textoAjuda() << Qt::flush;
        return 0;
    }
    const Comando *comando = encontrarComando(argumentos.first());
    if (!comando) {
        erro() << QStringLiteral("Comando desconhecido: ") << argumentos.first() << Qt::endl;
        return 1;
    }
    saida() << textoAjudaComando(*comando) << Qt::flush;
    return 0;
}

int pastaDados(const QStringList &argumentos)
{
    if (argumentos.size() > 1) {
        erro() << QStringLiteral("Uso: Lumivox pasta-dados [PASTA]") << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    try {
        if (argumentos.isEmpty()) {
            // Runs before the parameter is read, so that a folder settled by this step is the one
            // shown. Having none is still a success.
            Inicializacao::passoPastaDefault();
            const auto pasta = getParametroPastaUnificada().getParametro();
            saida() << (pasta ? *pasta : QStringLiteral("Nenhuma pasta selecionada")) << Qt::endl;
            return 0;
        }
        const QFileInfo escolhida(PastaPrograma::caminhoDoUsuario(argumentos.first()));
        // False for a missing path and for a plain file alike, so both get this message.
        if (!escolhida.isDir()) {
            erro() << QStringLiteral("A pasta não existe: ") << argumentos.first() << Qt::endl;
            return 1;
        }
        // The absolute form does not depend on the directory the command was run from.
        selecionarPastaDados(escolhida.absoluteFilePath());
        saida() << escolhida.absoluteFilePath() << Qt::endl;
        return 0;
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
}

} // namespace

void registrarComandosBase(QList<Comando> &comandos)
{
    // The last field holds the aliases; pasta-dados leaves it out and so has none.
    comandos << Comando{QStringLiteral("--versao"),
                        {},
                        QStringLiteral("mostra a versão do Lumivox"),
                        versao,
                        {QStringLiteral("-V"), QStringLiteral("--version")}}
             << Comando{QStringLiteral("--ajuda"),
                        QStringLiteral("[COMANDO]"),
                        QStringLiteral("mostra esta ajuda, ou o uso de um comando"),
                        ajuda,
                        {QStringLiteral("-h"), QStringLiteral("--help")}}
             << Comando{QStringLiteral("pasta-dados"), QStringLiteral("[PASTA]"),
                        QStringLiteral("mostra a pasta de dados, ou a define (com as subpastas)"),
                        pastaDados};
}
