#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class AmbienteTeste;

// Runs the built Lumivox executable as a user would: its own program folder (the current
// directory and HOME), its own per-user folder, standard input closed, and the sanitizer's
// report on standard error checked. Every test that runs the program goes through it.
class ProcessoLumivox
{
public:
    ProcessoLumivox(QString pastaPrograma, QString localAppData);

    // Extra variables for the next processes (DISPLAY, a server port, HOME...).
    void definir(const QString &nome, const QString &valor) { m_extras.insert(nome, valor); }
    // A variable the next processes do not get at all (HOME, to see a run without it).
    void remover(const QString &nome) { m_removidas << nome; }
    // Another current directory for the next processes.
    void setPasta(QString pasta) { m_pasta = std::move(pasta); }
    // Another copy of the program: the test copy with stop points, an installed one.
    void setPrograma(QString caminho) { m_programa = std::move(caminho); }
    // A command the program runs under (unshare...): it is given the program and its arguments
    // after its own.
    void setPrefixo(QStringList comando) { m_prefixo = std::move(comando); }

    struct Resultado
    {
        int codigo = -1; // -1 when the process did not exit by itself (a crash, the time limit)
        bool terminouNormalmente = false;
        QByteArray saida;
        QByteArray erro;

        QString textoSaida() const { return QString::fromUtf8(saida); }
        QString textoErro() const { return QString::fromUtf8(erro); }
    };
    // Runs a command to its end (limite in ms) and answers what it printed and returned.
    Resultado executar(const QStringList &argumentos, int limiteMs = 120000) const;
    // Starts a process and leaves it running; the caller owns it.
    QProcess *iniciar(const QStringList &argumentos) const;

    // True when the text holds no AddressSanitizer, UndefinedBehaviorSanitizer or Qt fatal report.
    static bool semRelatorioDeFalha(const QByteArray &erro);
    // What a run returned and printed, for a failure message.
    static QString resumo(const Resultado &r);
    // The port a started `servidor` announced ("... na porta N ..."); 0 when it ended or said
    // nothing within a minute. What it printed until then goes to `lido`.
    static quint16 portaAnunciada(QProcess &servidor, QByteArray *lido = nullptr);

private:
    QProcessEnvironment ambiente() const;

    QString m_pasta;
    QString m_localAppData;
    QString m_programa;
    QStringList m_prefixo;
    QHash<QString, QString> m_extras;
    QStringList m_removidas;
};

// Fails the test unless the run ended by itself with `codigo` and no sanitizer report; `passo`
// names it in the message.
void exigir(const ProcessoLumivox::Resultado &r, int codigo, const char *passo);

// Copies a folder tree (the built sample folder into a test's program folder).
void copiarPasta(const QString &de, const QString &para);

// A program folder of its own, below the test's folder, with a copy of the built sample data
// folder that the program selected (`pasta-dados`; its run in `selecao`).
struct ProgramaComExemplo
{
    QString pasta;
    std::unique_ptr<ProcessoLumivox> lumivox;
    ProcessoLumivox::Resultado selecao;

    QString dados() const { return pasta + QStringLiteral("/dados"); }
    QString banco() const { return pasta + QStringLiteral("/database/dbLumivox.db"); }
};
// `variaveis`: set for every run of the program, the first included (TZ...).
ProgramaComExemplo novoProgramaComExemplo(const AmbienteTeste &ambiente, const QString &nome,
                                          const QHash<QString, QString> &variaveis = {});
