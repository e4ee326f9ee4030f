#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// One command of the headless command line.
struct Comando
{
    QString nome;
    QString uso;       // arguments, as shown by --ajuda
    QString descricao; // one line, Portuguese
    std::function<int(const QStringList &argumentos)> executar;
    // Other names the command answers to (shown by --ajuda beside the name).
    QStringList apelidos = {};
};

// One sub-command of a command ("firmware listar"): a table of them replaces a chain of ifs. The
// words after the name are counted before the command touches any file.
struct Subcomando
{
    QString nome;
    QStringList formas; // the words after the name, one usage form each ("VERSAO", "nenhuma"); none: no word
    int minimo = 0;     // how many words may follow the name
    int maximo = 0;
    std::function<int(const QStringList &palavras)> executar;
};

// "listar|adicionar ARQUIVO|selecionar VERSAO|selecionar nenhuma", in table order.
QString usoSubcomandos(const QList<Subcomando> &subcomandos);
// The sub-command named by the first argument whose word count the rest fits, or nullptr.
const Subcomando *encontrarSubcomando(const QList<Subcomando> &subcomandos, const QStringList &argumentos);

QTextStream &saida();
QTextStream &erro();

// The JSON outputs' shared forms: a moment in ISO 8601 with the local offset, or null when
// there is none (ms <= 0); a text, or null when empty.
QJsonValue momentoJson(qint64 ms);
QJsonValue textoOuNulo(const QString &texto);

// Runs the command named by the first argument; answers the exit code (0 success, 1 failure).
// "COMANDO --ajuda" (or --help, -h) prints that command's usage instead.
int executarComandos(const QStringList &argumentos);

// Every registered command, in help order. The help, the manual page and the shell
// completion are all made from this list, so a new command needs no second edit.
const QList<Comando> &listaComandos();
// The command of that name or alias, or nullptr.
const Comando *encontrarComando(const QString &nome);

// Help lines never pass this width.
inline constexpr int kLarguraAjuda = 79;
// The whole help, ending with where this run keeps the program's files.
QString textoAjuda();
// "Uso: Lumivox NOME USO" and the description, wrapped.
QString textoAjudaComando(const Comando &comando);
// Name, aliases and usage as one line, for example "--ajuda, -h, --help [COMANDO]".
QString chamadaComando(const Comando &comando);
// Texts shared by the help and the manual page.
QString textoDescricaoPrograma();
QString textoRegraPastaPrograma();
// Breaks the text at blanks (and after '|' when asked) into lines of at most largura
// characters; a single word longer than that keeps a line of its own.
QStringList quebrarLinhas(const QString &texto, int largura, bool quebrarEmBarra = false);

// Start-up steps a command needs: the program folder, log and tables. Answers false (error
// already printed) when they cannot be had. A path argument is resolved with
// PastaPrograma::caminhoDoUsuario: an installed run works in its own program folder.
bool prepararComando();

// Each area adds its commands in its own file.
void registrarComandosBase(QList<Comando> &comandos);
void registrarComandosPacote(QList<Comando> &comandos);
void registrarComandosServidor(QList<Comando> &comandos);
void registrarComandosCampanha(QList<Comando> &comandos);
void registrarComandosTerminais(QList<Comando> &comandos);
void registrarComandosCentral(QList<Comando> &comandos);
void registrarComandosAutomatico(QList<Comando> &comandos);
// "terminais --central": every terminal of the chain, read from the central database.
int listarTerminaisCentral(bool json);
void registrarComandosSatisfacao(QList<Comando> &comandos);
