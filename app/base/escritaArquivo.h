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

// Writes the whole content under the name: into an unnamed file beside it, given the name
// only when complete, so a reader, a failure or a crash never leaves a half-written file.
// Symbolic links are followed; a target that is no regular file (a device) is written in
// place. Throws Excecao with the reason.
void gravarArquivo(const QString &caminho, QByteArrayView conteudo);
// A file under construction for a target: unnamed beside it where the file system allows
// (a process killed while writing leaves nothing behind), else under nomeTemporarioAoLado.
// concluir() gives it the target's name in one step; destroyed before that, it is discarded.
class ArquivoEmConstrucao
{
public:
    explicit ArquivoEmConstrucao(QString destino, unsigned modo = 0666, QString paraMensagens = {});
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
};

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
// The clean-up after a crash knows our temporaries by this pattern.
QString nomeTemporarioAoLado(const QString &caminho);
bool ehTemporarioDe(const QString &nomeArquivo, const QString &nomeAlvo);
