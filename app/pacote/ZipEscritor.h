#pragma once

#include <QDateTime>
#include <QString>

// Writes a ZIP to a temporary name beside the target and renames it over the target only
// when complete, so readers never see a half-written archive and a failure leaves the old
// file untouched. Entries are deflate; already-compressed media at level 0 (stored blocks,
// which is fast), everything else at the default level. Throws Excecao on any failure.
class ZipEscritor
{
public:
    explicit ZipEscritor(QString destino);
    ~ZipEscritor(); // abandons (deletes) the temporary file when not finished

    ZipEscritor(const ZipEscritor &) = delete;
    ZipEscritor &operator=(const ZipEscritor &) = delete;

    void adicionarArquivo(const QString &caminho, const QString &nomeEntrada);
    // nomeEntrada ends with "/"; stored empty.
    void adicionarPasta(const QString &caminho, const QString &nomeEntrada);
    void adicionarBytes(const QString &nomeEntrada, const QByteArray &conteudo, const QDateTime &quando,
                        int permissoes);
    // Writes the central directory, closes and renames into place.
    void concluir();

    static bool jaComprimido(const QString &nomeEntrada);

private:
    void abrirEntrada(const QString &nome, const QDateTime &quando, quint32 atributosExternos, int metodo,
                      int nivel, bool zip64);
    void fecharEntrada();

    QString m_destino;
    QString m_temporario;
    void *m_zip = nullptr;
};

// Counts the archives this process has finished (renamed into place): readers that keep
// facts about the package files drop them when it changes.
quint64 geracaoArquivosZip();
void marcarArquivosZipAlterados();
