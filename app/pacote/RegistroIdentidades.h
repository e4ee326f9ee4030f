#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

struct stat;

// What tells a file's version apart without reading it: when none of these changed, its content
// did not either (a rewrite, a replacement or a copy over it changes at least one).
struct IdentidadeConteudo
{
    qint64 tamanho = -1;
    qint64 modificacaoNs = 0;
    qint64 mudancaNs = 0;
    quint64 inode = 0;
    quint64 dispositivo = 0;
    bool operator==(const IdentidadeConteudo &) const = default;
};
// The identity of a file (links followed); absent when it cannot be read.
std::optional<IdentidadeConteudo> identidadeConteudoDe(const QString &caminho);
std::optional<IdentidadeConteudo> identidadeConteudoDoDescritor(int fd);
IdentidadeConteudo identidadeDeStat(const struct stat &st);
// An identity as our records store it: size, mtime ns, ctime ns, inode, device, tab-separated.
QByteArray textoIdentidade(const IdentidadeConteudo &identidade);
// The five fields from campos[de] on; absent when one does not parse.
std::optional<IdentidadeConteudo> identidadeDosCampos(const QList<QByteArray> &campos, qsizetype de = 0);
// Whether the file last changed longer ago than the record's margin: a change within the same
// clock tick of its time stamps is then ruled out, and the identity may be trusted later.
bool identidadeAssentada(const IdentidadeConteudo &identidade);

// The MD5 each file of a data folder (and each resized copy) had at a known identity, kept in
// our own file of the per-user folder, one per data folder, so that a run reads only the files
// that changed. The record only saves reading: a file whose identity is unknown or changed is
// hashed, so a missing or damaged record costs one full hashing run and nothing else.
// md5() may be called from several workers at once.
class RegistroIdentidades
{
public:
    // The record of the current data folder (the one of the last call when it is still the same
    // file on disk); null when there is no data folder or per-user folder.
    static std::shared_ptr<RegistroIdentidades> daPastaDados();
    // The record file for a data folder.
    static QString arquivoDe(const QString &pastaDados);
    // A file changed less than this long ago may still change within the same clock tick of its
    // time stamps: its hash is used but not recorded. Tests set 0.
    static void definirMargemRecente(qint64 ms);

    explicit RegistroIdentidades(QString arquivo);

    // The file's MD5 (lower-case hex), read from the record when its identity is the recorded
    // one, else computed (and recorded); absent when the file cannot be read. tamanho, when
    // given, gets the size seen with it (-1 when none was), sparing the caller another stat.
    std::optional<QString> md5(const QString &caminho, qint64 *tamanho = nullptr);
    // Writes the record when it changed (written whole, then renamed over the old one); entries
    // of files that are gone or changed go. A failure is logged only.
    void salvar();
    // Drops the record kept in memory (at the end of a run; the file stays).
    static void esquecer();

    // Files actually read since the load (the rest came from the record).
    qint64 lidos() const { return m_lidos.load(); }
    qint64 consultados() const { return m_consultados.load(); }

private:
    struct Entrada
    {
        IdentidadeConteudo identidade;
        QString md5;
    };
    void carregar();

    QString m_arquivo;
    QMutex m_trava;
    QHash<QString, Entrada> m_gravadas;
    QSet<QString> m_usadas; // confirmed since the last save
    bool m_alterado = false;
    std::atomic<qint64> m_lidos{0};
    std::atomic<qint64> m_consultados{0};
};
