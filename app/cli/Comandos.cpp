/*
 * Runs the program's command line: it finds the command named by the first argument, answers
 * requests for help itself, and otherwise calls the command with the remaining arguments and
 * returns its exit code. The commands come from one list, filled once by the registrar functions,
 * and the same list feeds both the lookup and the help text. The rest are helpers for the
 * commands: output streams, JSON values, subcommand matching, line wrapping and the preparation of
 * folder, log and database. Work a command leaves running or queued is finished before the exit
 * code is returned.
 */
#include "cli/Comandos.h"

#include "base/pastaPrograma.h"
#include "base/trabalhosProcesso.h"
#include "db/FilaEscrita.h"
#include "inicio/inicializacao.h"
#include "logs/LogOutputs.h"
#include "pacote/pastaDados.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

// A moment of 0 or less means "never" and becomes null. Converting to a fixed offset makes the ISO
// text carry it: with the clock at UTC-3, 1000 ms gives "1969-12-31T21:00:01-03:00". A plain local
// time would be written without the offset.
QJsonValue momentoJson(qint64 ms)
{
    if (ms <= 0)
        return QJsonValue::Null;
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
        .toString(Qt::ISODate);
}

QJsonValue textoOuNulo(const QString &texto)
{
    return texto.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(texto);
}

// One buffered stream for the whole process, so text from different places keeps its order. Text
// may stay in the buffer until a flush; executarComandos does the last one.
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

// Where a command's description starts in the help.
constexpr int kColunaDescricao = 27;

bool pedeAjuda(const QString &argumento)
{
    return argumento == "--ajuda"_L1 || argumento == "--help"_L1 || argumento == "-h"_L1;
}

// Lines of an indented paragraph.
QString paragrafo(const QString &texto, int recuo)
{
    QString resultado;
    for (const QString &linha : quebrarLinhas(texto, kLarguraAjuda - recuo))
        resultado += QString(recuo, u' ') + linha + u'\n';
    return resultado;
}

} // namespace

const QList<Comando> &listaComandos()
{
    // Filled on first use and not changed afterwards, so pointers from encontrarComando stay
    // valid. The order of registration is the order in the help.
    static const QList<Comando> lista = [] {
        QList<Comando> c;
        registrarComandosBase(c);
        registrarComandosPacote(c);
        registrarComandosAutomatico(c);
        registrarComandosServidor(c);
        registrarComandosSatisfacao(c);
        registrarComandosCampanha(c);
        registrarComandosTerminais(c);
        registrarComandosCentral(c);
        return c;
    }();
    return lista;
}

// Matches the exact name or an alias; if two commands shared one, the first registered would win.
// Returns nullptr for an unknown name.
const Comando *encontrarComando(const QString &nome)
{
    for (const Comando &c : listaComandos()) {
        if (c.nome == nome || c.apelidos.contains(nome))
            return &c;
    }
    return nullptr;
}

// Gives one alternative per form, or the bare name for a subcommand without forms. "listar"
// without forms and "enviar" with the forms "A" and "B" give "listar|enviar A|enviar B".
QString usoSubcomandos(const QList<Subcomando> &subcomandos)
{
    QStringList formas;
    for (const Subcomando &s : subcomandos) {
        if (s.formas.isEmpty())
            formas << s.nome;
        for (const QString &forma : s.formas)
            formas << s.nome + u' ' + forma;
    }
    return formas.join(u'|');
}

// The name and the number of words after it must both fit, so a subcommand name can be listed more
// than once with different word counts. A wrong count gives nullptr just as an unknown name does.
// The result points into the caller's list and must not outlive it.
const Subcomando *encontrarSubcomando(const QList<Subcomando> &subcomandos, const QStringList &argumentos)
{
    if (argumentos.isEmpty())
        return nullptr;
    const qsizetype palavras = argumentos.size() - 1;
    for (const Subcomando &s : subcomandos) {
        if (s.nome == argumentos.first() && palavras >= s.minimo && palavras <= s.maximo)
            return &s;
    }
    return nullptr;
}

// Fills each line with as many pieces as fit; a single piece longer than largura is kept whole on
// a line of its own. With largura 5 and breaking at bars, "ab cd|ef" gives "ab" and "cd|ef": "ab
// cd|" would need 6 characters, while "cd|" and "ef" take exactly 5. Runs of blanks collapse into
// one, and empty text gives no lines.
QStringList quebrarLinhas(const QString &texto, int largura, bool quebrarEmBarra)
{
    QStringList linhas;
    QString linha;
    for (const QString &palavra : texto.split(u' ', Qt::SkipEmptyParts)) {
        // With quebrarEmBarra a word may also end a line after any of its '|'.
        QStringList partes;
        if (quebrarEmBarra) {
            qsizetype inicio = 0;
            for (qsizetype i = 0; i < palavra.size(); ++i) {
                // The bar stays at the end of its piece. One that ends the word makes no cut,
                // which would leave an empty piece behind it.
                if (palavra[i] == u'|' && i + 1 < palavra.size()) {
                    partes << palavra.mid(inicio, i + 1 - inicio);
                    inicio = i + 1;
                }
            }
            partes << palavra.mid(inicio);
        } else {
            partes << palavra;
        }
        for (qsizetype i = 0; i < partes.size(); ++i) {
            // Only the first piece of a word is set apart by a blank; the later ones were cut at a
            // bar and join on directly.
            const QString cola = i == 0 ? u" "_s : QString();
            if (linha.isEmpty()) {
                linha = partes[i];
            } else if (linha.size() + cola.size() + partes[i].size() <= largura) {
                linha += cola + partes[i];
            } else {
                linhas << linha;
                linha = partes[i];
            }
        }
    }
    if (!linha.isEmpty())
        linhas << linha;
    return linhas;
}

QString chamadaComando(const Comando &comando)
{
    QStringList nomes{comando.nome};
    nomes << comando.apelidos;
    // Trimmed because a command without arguments has an empty uso, which would leave a blank at
    // the end.
    return (nomes.join(", "_L1) + u' ' + comando.uso).trimmed();
}

QString textoDescricaoPrograma()
{
    return u"Sem comando, abre a janela do Lumivox. Com um comando, executa-o sem janela: "
           u"código de saída 0 em caso de sucesso e 1 em caso de falha, com a mensagem de erro "
           u"na saída de erro padrão. \"Lumivox COMANDO --ajuda\" mostra o uso de um comando."_s;
}

QString textoRegraPastaPrograma()
{
    return u"Instalado, o Lumivox guarda o banco de dados, app.log, servidorAcesso.log, os pacotes "
           u"dos terminais e a pasta de exemplo Exemplo em $XDG_DATA_HOME/lumivox (sem "
           u"XDG_DATA_HOME, em ~/.local/share/lumivox), de onde quer que seja iniciado; a primeira "
           u"execução cria essa pasta e copia para ela a pasta Exemplo instalada. Executado da pasta "
           u"de compilação, usa a pasta atual."_s;
}

QString textoAjuda()
{
    QString texto = u"Uso: Lumivox [COMANDO] [ARGUMENTOS]\n"_s;
    texto += paragrafo(textoDescricaoPrograma(), 0);
    texto += u"\nComandos:\n"_s;
    const int larguraDescricao = kLarguraAjuda - kColunaDescricao;
    for (const Comando &c : listaComandos()) {
        // A long call is broken after its '|' or blanks, the rest indented further.
        const QStringList chamada = quebrarLinhas(chamadaComando(c), kLarguraAjuda - 6, true);
        const QStringList descricao = quebrarLinhas(c.descricao, larguraDescricao);
        QStringList linhas;
        for (qsizetype i = 0; i < chamada.size(); ++i)
            linhas << (i == 0 ? u"  "_s : u"      "_s) + chamada[i];
        qsizetype d = 0;
        // The description starts beside the call only if the call is a single line of at most 25
        // characters, which leaves two blanks before column 27. Otherwise the whole description
        // goes below it. The index d remembers whether the first line was already used.
        if (linhas.size() == 1 && linhas.first().size() <= kColunaDescricao - 2 && !descricao.isEmpty())
            linhas.first() = linhas.first().leftJustified(kColunaDescricao) + descricao[d++];
        for (; d < descricao.size(); ++d)
            linhas << QString(kColunaDescricao, u' ') + descricao[d];
        texto += linhas.join(u'\n') + u'\n';
    }
    // Only asks which folder would be used and does not enter it, so the help also works where no
    // folder can be determined.
    const PastaPrograma::Decisao pasta = PastaPrograma::decisao();
    texto += u"\nArquivos do programa nesta execução:\n"_s;
    texto += u"  "_s + (pasta.pasta.isEmpty() ? u"(defina HOME ou XDG_DATA_HOME)"_s : pasta.pasta) + u'\n';
    texto += paragrafo(textoRegraPastaPrograma(), 0);
    return texto;
}

QString textoAjudaComando(const Comando &comando)
{
    QString texto;
    // Nine characters are kept free for the indent of the continuation lines.
    const QStringList chamada =
        quebrarLinhas(u"Lumivox "_s + chamadaComando(comando), kLarguraAjuda - 9, true);
    for (qsizetype i = 0; i < chamada.size(); ++i)
        texto += (i == 0 ? u"Uso: "_s : u"         "_s) + chamada[i] + u'\n';
    texto += paragrafo(comando.descricao, 2);
    return texto;
}

// For commands that need the program's data. The folder is entered first because the log is
// written relative to the current one, and the log starts before the tables so that a database
// failure is recorded in it. The first step that fails ends the preparation with false.
bool prepararComando()
{
    if (!PastaPrograma::entrar())
        return false;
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
    const Comando *c = encontrarComando(nome);
    if (!c) {
        erro() << QStringLiteral("Comando desconhecido: ") << nome
               << QStringLiteral("\nUse \"Lumivox --ajuda\" para ver os comandos.") << Qt::endl;
        return 1;
    }
    const QStringList resto = argumentos.mid(1);
    // A help option anywhere after the name wins, and the command does not run at all. The command
    // named "--ajuda" is left out of this so that it handles its own arguments.
    if (c->nome != "--ajuda"_L1 && std::any_of(resto.begin(), resto.end(), pedeAjuda)) {
        saida() << textoAjudaComando(*c) << Qt::flush;
        return 0;
    }
    int codigo = c->executar(resto);
    // Nothing the command started may outlive it: its exit code comes after its work.
    aguardarTrabalhosDoProcesso();
    // Comes after the wait, so writes queued by that work are drained too. The queue is emptied
    // even when the command failed. Writes that could not be saved turn a success into 1, but an
    // error code from the command itself is kept.
    if (!FilaEscrita::instancia().descarregar() && codigo == 0)
        codigo = 1;
    saida() << Qt::flush;
    erro() << Qt::flush;
    return codigo;
}
