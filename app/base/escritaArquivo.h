#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// Every write of the program's own files goes through here, so that a failure names the
// system's reason in Portuguese ("sem espaço em disco", "permissão negada", ...).

// The reason of a system error number, in Portuguese.
QString motivoErroSistema(int codigo);
// Writes all bytes to the descriptor, again after EINTR and short writes; false with errno in
// erro on failure.
bool escreverTudo(int fd, const char *dados, qint64 tamanho, int &erro);
// Throws Excecao "<acao> <caminho>: <motivo>".
[[noreturn]] void lancarFalhaArquivo(const QString &acao, const QString &caminho, int codigo);

// Whether a finished file reaches the disk before it takes its name. A file that the next run
// checks and makes again when it is wrong (a resized copy, checked against the image list's
// hash) may skip it: thousands of flushes would cost more than remaking one after a power cut.
enum class Sincronizar { sim, nao };

// Writes the whole content under the name: into an unnamed file beside it, flushed to the disk
// and given the name only when complete, then the folder flushed, so a reader, a failure, a
// crash or a power cut never leaves a half-written file. Symbolic links are followed; a target
// that is no regular file (a device) is written in place. Throws Excecao with the reason.
void gravarArquivo(const QString &caminho, QByteArrayView conteudo,
                   Sincronizar sincronizar = Sincronizar::sim);
// A file under construction for a target: unnamed beside it where the file system allows
// (a process killed while writing leaves nothing behind), else under nomeTemporarioAoLado.
// concluir() flushes it to the disk, gives it the target's name in one step and flushes the
// folder; destroyed before that, it is discarded. This is the one place where our files are
// written and renamed into place.
class ArquivoEmConstrucao
{
public:
    explicit ArquivoEmConstrucao(QString destino, unsigned modo = 0666, QString paraMensagens = {},
                                 Sincronizar sincronizar = Sincronizar::sim);
    ~ArquivoEmConstrucao();
    ArquivoEmConstrucao(const ArquivoEmConstrucao &) = delete;
    ArquivoEmConstrucao &operator=(const ArquivoEmConstrucao &) = delete;

    int fd() const { return m_fd; }
    // Throws "Falha ao gravar <destino>: <motivo>".
    [[noreturn]] void falhar(int erro) const;
    void concluir();

private:
    QString m_alvo;
    QString m_mensagem;
    QString m_nome; // empty while the file has no name
    int m_fd = -1;
    Sincronizar m_sincronizar;
};

// Starts the disk on a file while it is written (every 16 MB, sync_file_range), so that the
// flush before its rename finds little left to do. Only a hint: a failure shows again, and is
// reported, at the flush.
class EscritaAdiantada
{
public:
    explicit EscritaAdiantada(int fd)
        : m_fd(fd)
    {
    }
    // After bytes were written at the file's current position.
    void escritos(qint64 bytes);

private:
    int m_fd;
    qint64 m_semEmpurrar = 0;
    qint64 m_empurradoAte = 0;
};

// Flushes the folder's entries (names made, renamed or removed in it) to the disk. Throws
// Excecao with the reason; a file system that cannot flush a folder is no failure.
void sincronizarPasta(const QString &pasta);

// Flushes everything written to the file system that holds the path (one call for a whole
// extracted tree instead of one per file). Throws Excecao with the reason of a failing disk.
void sincronizarSistemaDeArquivos(const QString &caminho);

// Opens one of our own files (a lock, a record) without following a symbolic link, and refuses
// anything that is not a regular file: another user's link must never make us write, empty or
// read a file elsewhere. Answers the descriptor (O_CLOEXEC added), or -1 with the reason in
// Portuguese in motivo.
int abrirArquivoProprio(const QString &caminho, int flags, QString &motivo);

// A file that never has a name (or loses it at once), opened for reading and writing: the
// kernel frees it when the last descriptor closes, also when the process is killed.
int criarArquivoSemNome(const QString &nomeSugerido);

// Copies a file the same way (the old target stays until the copy is complete).
void copiarArquivo(const QString &origem, const QString &destino);
// Creates the folder with its parents; throws with the reason.
void criarPasta(const QString &caminho);

// Bytes an unprivileged writer may still use on the file system of the path (the nearest
// existing folder counts); -1 when it cannot be told.
qint64 espacoLivre(const QString &caminho);
// Replaces espacoLivre (tests: a small file system); an empty function restores it.
void definirConsultaEspacoLivre(std::function<qint64(const QString &)> consulta);

// The name used for a temporary file beside a target: target + ".tmp" + hexadecimal digits.
// The clean-up after a crash knows our temporaries by this pattern. A target whose name leaves
// no room for the suffix within the folder's name length gives a temporary of its name cut
// short, still ending ".tmp" + digits.
QString nomeTemporarioAoLado(const QString &caminho);
bool ehTemporarioDe(const QString &nomeArquivo, const QString &nomeAlvo);
