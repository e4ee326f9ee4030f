#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the built Lumivox executable as a user would: its own program folder (the current
// directory), its own per-user folder, and the sanitizer's report on standard error checked.
class ProcessoLumivox
{
public:
    ProcessoLumivox(QString pastaPrograma, QString localAppData);

    // Extra variables for the next processes (DISPLAY, a server port...).
    void definir(const QString &nome, const QString &valor) { m_extras.insert(nome, valor); }

    struct Resultado
    {
        int codigo = -1;
        bool terminouNormalmente = false;
        QByteArray saida;
        QByteArray erro;
    };
    // Runs a command to its end (limite in ms) and answers what it printed and returned.
    Resultado executar(const QStringList &argumentos, int limiteMs = 120000) const;
    // Starts a process and leaves it running; the caller owns it.
    QProcess *iniciar(const QStringList &argumentos) const;

    // True when the text holds no AddressSanitizer, UndefinedBehaviorSanitizer or Qt fatal report.
    static bool semRelatorioDeFalha(const QByteArray &erro);

private:
    QProcessEnvironment ambiente() const;

    QString m_pasta;
    QString m_localAppData;
    QHash<QString, QString> m_extras;
};

// Copies a folder tree (the built sample folder into a test's program folder).
void copiarPasta(const QString &de, const QString &para);
