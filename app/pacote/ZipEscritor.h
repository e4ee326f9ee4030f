#pragma once

#include "pacote/RegistroIdentidades.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class ArquivoEmConstrucao;
struct SaidaZip;

// Writes a ZIP into an unnamed file beside the target and gives it the target's name only
// when complete, so readers never see a half-written archive, a failure leaves the old
// file untouched and a killed process leaves nothing behind. Entries are deflate; already-compressed media at
// level 0 (stored blocks, which is fast), everything else at the default level. Throws Excecao on any
// failure.
class ZipEscritor
{
public:
    explicit ZipEscritor(QString destino);
    // Writes into an open descriptor, which stays the caller's; nothing is renamed.
    ZipEscritor(int fd, QString paraMensagens);
    ~ZipEscritor(); // abandons (deletes) the temporary file when not finished

    ZipEscritor(const ZipEscritor &) = delete;
    ZipEscritor &operator=(const ZipEscritor &) = delete;

    // Answers the identity of the file read when it did not change while it was read and is
    // older than the identity record's margin (what a later build may trust it by).
    std::optional<IdentidadeConteudo> adicionarArquivo(const QString &caminho, const QString &nomeEntrada);
    // nomeEntrada ends with "/"; stored empty.
    void adicionarPasta(const QString &caminho, const QString &nomeEntrada);
    void adicionarBytes(const QString &nomeEntrada, const QByteArray &conteudo, const QDateTime &quando,
                        int permissoes);
    // Writes the central directory, closes and renames into place. Failures name the
    // system's reason ("sem espaço em disco", ...).
    void concluir();

    static bool jaComprimido(const QString &nomeEntrada);
    // The MS-DOS date and time an entry of a file modified then carries (local time).
    static quint32 dataDos(const QDateTime &quando);

private:
    void abrir(int fd);
    [[noreturn]] void falhaGravar() const;
    void abrirEntrada(const QString &nome, const QDateTime &quando, quint32 atributosExternos, int metodo,
                      int nivel, bool zip64);
    void fecharEntrada();

    QString m_destino;
    std::unique_ptr<ArquivoEmConstrucao> m_arquivo;
    std::unique_ptr<SaidaZip> m_saida;
    void *m_zip = nullptr;
    QByteArray m_bloco; // read buffer, reused by every file entry
};

// Gives the finished file its target's name. A large file that it replaces is removed on a
// worker afterwards rather than inside rename(2), where freeing its blocks delayed the new
// version by half a second per 1.6 GB.
void substituirArquivoGrande(ArquivoEmConstrucao &arquivo, const QString &destino);

// Counts the archives this process has finished (renamed into place): readers that keep
// facts about the package files drop them when it changes.
quint64 geracaoArquivosZip();
void marcarArquivosZipAlterados();
