#include "cli/Comandos.h"

#include "db/FilaEscrita.h"
#include "logs/LogOutputs.h"
#include "main.h"
#include "pacote/pastaDados.h"
#include "utils/trabalhosProcesso.h"

#include <cstdio>

QTextStream &saida()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &erro()
{
    static QTextStream stream(stderr);
    return stream;
}

namespace {

const QList<Comando> &comandos()
{
    static const QList<Comando> lista = [] {
        QList<Comando> c;
        registrarComandosBase(c);
        registrarComandosPacote(c);
        registrarComandosServidor(c);
        registrarComandosCampanha(c);
        return c;
    }();
    return lista;
}

} // namespace

QString textoAjuda()
{
    QString texto = QStringLiteral("Uso: Lumivox [COMANDO] [ARGUMENTOS]\n"
                                   "Sem comando, abre a janela do Lumivox.\n\nComandos:\n");
    for (const Comando &c : comandos()) {
        const QString chamada = (c.nome + QLatin1Char(' ') + c.uso).trimmed();
        texto += QStringLiteral("  %1 %2\n").arg(chamada, -40).arg(c.descricao);
    }
    return texto;
}

bool prepararComando()
{
    Inicializacao::passoLog();
    if (!Inicializacao::passoTabelas()) {
        erro() << QStringLiteral("Falha ao carregar o banco de dados; veja app.log.") << Qt::endl;
        return false;
    }
    return true;
}

int executarComandos(const QStringList &argumentos)
{
    // The log lines go to ./app.log only; the terminal shows the command's own output.
    ConsoleOutputS::setHabilitado(false);
    if (argumentos.isEmpty()) {
        saida() << textoAjuda() << Qt::flush;
        return 0;
    }
    const QString nome = argumentos.first();
    for (const Comando &c : comandos()) {
        if (c.nome == nome) {
            int codigo = c.executar(argumentos.mid(1));
            // Nothing the command started may outlive it: its exit code comes after its work.
            aguardarTrabalhosDoProcesso();
            if (!FilaEscrita::instancia().descarregar() && codigo == 0)
                codigo = 1;
            saida() << Qt::flush;
            erro() << Qt::flush;
            return codigo;
        }
    }
    erro() << QStringLiteral("Comando desconhecido: ") << nome
           << QStringLiteral("\nUse \"Lumivox --ajuda\" para ver os comandos.") << Qt::endl;
    return 1;
}
