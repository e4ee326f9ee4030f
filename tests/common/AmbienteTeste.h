#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Gives a test process its own current directory and per-user folder, so tests never share
// files. Create it in initTestCase, before anything logs.
class AmbienteTeste
{
public:
    AmbienteTeste();
    ~AmbienteTeste();

    QString raiz() const { return m_dir.path(); }
    QString localAppData() const;
    // Path of a file or folder inside the test's directory.
    QString caminho(const QString &relativo) const;
    // Closes the database, drops cached parameters and deletes the database folder, so the
    // next step starts like a new run on a new machine.
    void novaExecucao(bool apagarBanco = true);
    // Creates a folder in the test's directory and selects it as the data folder (with its
    // sub-folders); needs the tables set up. Answers its path.
    QString criarPastaDados(const QString &nome = QStringLiteral("dados")) const;

    // Path of the built Lumivox executable.
    static QString executavel();
    // The test copy of it, whose library stops or fails a named step on request
    // (LUMIVOX_PARAR_EM, LUMIVOX_FALHAR_EM; see app/base/pontoDeParada.h).
    static QString executavelDeTeste();

private:
    QTemporaryDir m_dir;
    QString m_anterior;
};

// Writes a file (creating its folders); fails the test when it cannot.
void escreverArquivo(const QString &caminho, const QByteArray &conteudo);
QByteArray lerArquivo(const QString &caminho);
// The program's app.log in the test's folder, up to the last line logged.
QString logDoApp();
// Every entry below the folder (hidden ones too), relative and sorted.
QStringList arvore(const QString &pasta);
// SHA-256 of the whole tree: every entry's relative name, kind, permissions and content.
QByteArray hashArvore(const QString &pasta);
