#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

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

    void adicionarArquivo(const QString &caminho, const QString &nomeEntrada);
    // nomeEntrada ends with "/"; stored empty.
    void adicionarPasta(const QString &caminho, const QString &nomeEntrada);
    void adicionarBytes(const QString &nomeEntrada, const QByteArray &conteudo, const QDateTime &quando,
                        int permissoes);
    // Writes the central directory, closes and renames into place. Failures name the
    // system's reason ("sem espaço em disco", ...).
    void concluir();

    static bool jaComprimido(const QString &nomeEntrada);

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
};

// Counts the archives this process has finished (renamed into place): readers that keep
// facts about the package files drop them when it changes.
quint64 geracaoArquivosZip();
void marcarArquivosZipAlterados();
