#pragma once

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
};

QTextStream &saida();
QTextStream &erro();

// Runs the command named by the first argument; answers the exit code (0 success, 1 failure).
int executarComandos(const QStringList &argumentos);
QString textoAjuda();

// Start-up steps a command needs: log and tables. Answers false (error already printed)
// when the database cannot be opened.
bool prepararComando();

// Each area adds its commands in its own file.
void registrarComandosBase(QList<Comando> &comandos);
void registrarComandosPacote(QList<Comando> &comandos);
void registrarComandosServidor(QList<Comando> &comandos);
void registrarComandosCampanha(QList<Comando> &comandos);
