/*
 * Replaces regular files by writing the new content to a temporary in the same folder and renaming
 * it over the target once complete. A write resolves the target through links, hands a descriptor
 * to a callback that produces the bytes, and then flushes, names and renames. A callback that
 * fails answers false with an errno value, which travels up to be thrown as an Excecao with a
 * Portuguese reason. Targets that are not regular files bypass the temporary. Around this path sit
 * helpers for folders, flushing, locks and free space; the free-space query can be replaced at run
 * time and is shared behind a mutex.
 */
#include "base/escritaArquivo.h"

#include "base/Excecao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// /proc/self/fd gives an unnamed file a name (linkat); without it the temporary is named
// from the start.
bool podeNomearAnonimo()
{
    // Checked once per process: a static local is initialised on the first call, also when several
    // threads arrive together.
    static const bool pode = ::access("/proc/self/fd", X_OK) == 0;
    return pode;
}

QByteArray nativo(const QString &caminho)
{
    return QFile::encodeName(caminho);
}

// The file actually written: links followed; the mode of an existing file is kept.
struct Alvo
{
    QString caminho;
    bool emLugar = false; // not a regular file (a device): written in place
    mode_t modo = 0666;
};

// For a target that does not exist yet the stat fails and the defaults stand: a regular file with
// mode 0666, which the umask then narrows at creation.
Alvo resolverAlvo(const QString &caminho)
{
    Alvo alvo{caminho};
    const QFileInfo info(caminho);
    // Renaming over a link would replace the link itself, so the path behind it becomes the
    // target. A dangling link has no canonical path; its stored target is used, and the file is
    // created there.
    if (info.isSymLink())
        alvo.caminho = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    struct stat st
    {
    };
    if (::stat(nativo(alvo.caminho).constData(), &st) == 0) {
        alvo.emLugar = !S_ISREG(st.st_mode);
        alvo.modo = st.st_mode & 07777;
    }
    return alvo;
}

// Opens without O_CREAT or O_TRUNC, since the target was just found to exist. A folder also lands
// here, because it is not a regular file, and its open fails with EISDIR.
void gravarEmLugar(const QString &alvo, const QString &mensagem,
                   const std::function<bool(int fd, int &erro)> &escrever)
{
    const int fd = ::open(nativo(alvo).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), mensagem, errno);
    int erro = 0;
    if (!escrever(fd, erro)) {
        ::close(fd);
        lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), mensagem, erro);
    }
    // Some file systems report a delayed write error only at close, so its result counts as part
    // of the write.
    if (::close(fd) != 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), mensagem, errno);
}

void gravarComo(const QString &caminho, Sincronizar sincronizar,
                const std::function<bool(int fd, int &erro)> &escrever)
{
    const Alvo alvo = resolverAlvo(caminho);
    if (alvo.emLugar) {
        gravarEmLugar(alvo.caminho, caminho, escrever);
        return;
    }
    // The resolved path is written, but error messages name the path the caller gave. If anything
    // below throws, the destructor discards the temporary and the old target stays.
    ArquivoEmConstrucao temporario(alvo.caminho, alvo.modo, caminho, sincronizar);
    // The umask applies to a new file only; an existing file keeps its exact mode.
    if (alvo.modo != 0666)
        ::fchmod(temporario.fd(), alvo.modo);
    int erro = 0;
    if (!escrever(temporario.fd(), erro))
        temporario.falhar(erro);
    temporario.concluir();
}

// Guards g_consultaEspaco, which one thread may replace while another asks for the free space.
QMutex g_travaConsulta;
std::function<qint64(const QString &)> g_consultaEspaco;

} // namespace

bool escreverTudo(int fd, const char *dados, qint64 tamanho, int &erro)
{
    // A short write advances the pointer and the rest is tried again: of 100 bytes with 60
    // accepted, the next call offers the last 40. A size of zero succeeds without any call.
    while (tamanho > 0) {
        const ssize_t n = ::write(fd, dados, size_t(tamanho));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            erro = errno;
            return false;
        }
        dados += n;
        tamanho -= n;
    }
    return true;
}

ArquivoEmConstrucao::ArquivoEmConstrucao(QString destino, unsigned modo, QString paraMensagens,
                                         Sincronizar sincronizar)
    : m_alvo(std::move(destino))
    , m_mensagem(paraMensagens.isEmpty() ? m_alvo : std::move(paraMensagens))
    , m_sincronizar(sincronizar)
{
    // The temporary must share the target's folder: rename and linkat do not work across file
    // systems.
    const QString pasta = QFileInfo(m_alvo).absolutePath();
    if (podeNomearAnonimo()) {
        m_fd = ::open(nativo(pasta).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_t(modo));
        // These three codes mean that the kernel or the file system does not offer O_TMPFILE, so
        // the named way below is tried. Another error, such as EACCES, would hit that way too and
        // is reported at once.
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            falhar(errno);
    }
    if (m_fd < 0) {
        m_nome = nomeTemporarioAoLado(m_alvo);
        m_fd = ::open(nativo(m_nome).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode_t(modo));
        if (m_fd < 0) {
            // Kept before clear(), which may change errno.
            const int erro = errno;
            m_nome.clear();
            falhar(erro);
        }
    }
}

ArquivoEmConstrucao::~ArquivoEmConstrucao()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_nome.isEmpty())
        ::unlink(nativo(m_nome).constData());
}

void ArquivoEmConstrucao::falhar(int erro) const
{
    lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), m_mensagem, erro);
}

void ArquivoEmConstrucao::concluir()
{
    // On the disk before the name: after a power cut the name holds the old file or the new
    // one whole, never an empty or short file.
    if (m_sincronizar == Sincronizar::sim && ::fsync(m_fd) != 0)
        falhar(errno);
    // linkat cannot replace an existing name, so the unnamed file first gets a temporary name and
    // the rename below then takes over the target in one step.
    if (m_nome.isEmpty()) {
        const QString nome = nomeTemporarioAoLado(m_alvo);
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, nativo(nome).constData(), AT_SYMLINK_FOLLOW) != 0)
            falhar(errno);
        // Set only after the link exists: from here on, the destructor removes this name if a
        // later step throws.
        m_nome = nome;
    }
    // m_fd becomes -1 before the result is checked, so that the destructor does not close the same
    // number again when falhar throws.
    if (::close(std::exchange(m_fd, -1)) != 0)
        falhar(errno);
    if (::rename(nativo(m_nome).constData(), nativo(m_alvo).constData()) != 0)
        falhar(errno);
    // The temporary name is gone after the rename; emptying it keeps the destructor from unlinking
    // it. A failure of the folder flush below is thrown with the new file already in place.
    m_nome.clear();
    if (m_sincronizar == Sincronizar::sim)
        sincronizarPasta(QFileInfo(m_alvo).absolutePath());
}

void EscritaAdiantada::escritos(qint64 bytes)
{
    constexpr qint64 kEmpurrar = 16 << 20;
    // Counts bytes since the last push. With blocks of 6 MB the third reaches 18 MB, passes the
    // limit and pushes the range from 0 to 18 MB; the next push starts at 18 MB.
    // SYNC_FILE_RANGE_WRITE starts the writing without waiting for it to finish.
    m_semEmpurrar += bytes;
    if (m_semEmpurrar < kEmpurrar)
        return;
    m_semEmpurrar = 0;
    const off_t ate = ::lseek(m_fd, 0, SEEK_CUR);
    if (ate > m_empurradoAte)
        ::sync_file_range(m_fd, m_empurradoAte, ate - m_empurradoAte, SYNC_FILE_RANGE_WRITE);
    m_empurradoAte = ate;
}

void sincronizarPasta(const QString &pasta)
{
    const int fd = ::open(nativo(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // a folder we cannot open cannot be flushed by us either
    const int resultado = ::fsync(fd);
    // Kept before close, which may overwrite errno.
    const int erro = errno;
    ::close(fd);
    // Some file systems cannot flush a folder (EINVAL); only a failing disk is a failure.
    if (resultado != 0 && erro == EIO)
        lancarFalhaArquivo(QStringLiteral("Falha ao gravar a pasta"), pasta, erro);
}

void sincronizarSistemaDeArquivos(const QString &caminho)
{
    // Any descriptor on the file system will do for syncfs, so a folder path works as well as a
    // file.
    const int fd = ::open(nativo(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), caminho, errno);
    const int resultado = ::syncfs(fd);
    const int erro = errno;
    ::close(fd);
    if (resultado != 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), caminho, erro);
}

int abrirArquivoProprio(const QString &caminho, int flags, QString &motivo)
{
    // O_NONBLOCK: a FIFO put in its place must not hang the open.
    const int fd = ::open(nativo(caminho).constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int erro = errno;
        struct stat st
        {
        };
        // O_NOFOLLOW answers ELOOP for a link as the last part of the path, but a chain of too
        // many links higher up gives the same code. lstat tells the two apart for the message.
        if (erro == ELOOP && ::lstat(nativo(caminho).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            motivo = QStringLiteral("é um link simbólico, recusado");
        else
            motivo = motivoErroSistema(erro);
        return -1;
    }
    struct stat st
    {
    };
    // Checks the descriptor and not the path, so the answer is about the very file that was
    // opened, even if the name has been given to another since.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        motivo = QStringLiteral("não é um arquivo comum, recusado");
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int criarArquivoSemNome(const QString &nomeSugerido)
{
    if (podeNomearAnonimo()) {
        const int fd = ::open(nativo(QFileInfo(nomeSugerido).absolutePath()).constData(),
                              O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            lancarFalhaArquivo(QStringLiteral("Falha ao criar"), nomeSugerido, errno);
    }
    // O_EXCL makes an existing file of this name an error, so the unlink below removes the name
    // just created and not somebody's file.
    const int fd = ::open(nativo(nomeSugerido).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao criar"), nomeSugerido, errno);
    ::unlink(nativo(nomeSugerido).constData());
    return fd;
}

QString motivoErroSistema(int codigo)
{
    switch (codigo) {
    case ENOSPC:
        return QStringLiteral("sem espaço em disco");
    case EDQUOT:
        return QStringLiteral("cota de disco excedida");
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case EROFS:
        return QStringLiteral("sistema de arquivos somente leitura");
    case ENOENT:
        return QStringLiteral("arquivo ou pasta não encontrado");
    case ENOTDIR:
        return QStringLiteral("parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("o caminho é uma pasta");
    case EEXIST:
        return QStringLiteral("o arquivo já existe");
    case ENOTEMPTY:
        return QStringLiteral("a pasta não está vazia");
    case EFBIG:
        return QStringLiteral("arquivo grande demais");
    case ENAMETOOLONG:
        return QStringLiteral("nome de arquivo longo demais");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais");
    case EXDEV:
        return QStringLiteral("origem e destino em sistemas de arquivos diferentes");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("arquivo em uso");
    case ELOOP:
        return QStringLiteral("links simbólicos em excesso");
    case ENOMEM:
        return QStringLiteral("memória insuficiente");
    // Codes without a text of their own keep the number and the system's wording, so EPIPE on
    // Linux starts with "erro do sistema 32".
    default:
        return QStringLiteral("erro do sistema %1 (%2)")
            .arg(codigo)
            .arg(QString::fromLocal8Bit(std::strerror(codigo)));
    }
}

void lancarFalhaArquivo(const QString &acao, const QString &caminho, int codigo)
{
    throw Excecao(acao + QLatin1Char(' ') + caminho + QStringLiteral(": ") + motivoErroSistema(codigo));
}

void gravarArquivo(const QString &caminho, QByteArrayView conteudo, Sincronizar sincronizar)
{
    // The lambda holds a view, not a copy of the bytes; that is enough because gravarComo calls it
    // before returning.
    gravarComo(caminho, sincronizar, [conteudo](int fd, int &erro) {
        return escreverTudo(fd, conteudo.data(), conteudo.size(), erro);
    });
}

void copiarArquivo(const QString &origem, const QString &destino)
{
    const int entrada = ::open(nativo(origem).constData(), O_RDONLY | O_CLOEXEC);
    if (entrada < 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao ler"), origem, errno);
    // Tells a failed read from a failed write. Both leave the lambda as false and come back from
    // gravarComo as a message about the target; a nonzero value here lets the catch name the
    // source instead.
    int erroLeitura = 0;
    try {
        gravarComo(destino, Sincronizar::sim, [entrada, &erroLeitura](int fd, int &erro) {
            QByteArray bloco(1 << 20, Qt::Uninitialized);
            for (;;) {
                const ssize_t lidos = ::read(entrada, bloco.data(), size_t(bloco.size()));
                if (lidos < 0 && errno == EINTR)
                    continue;
                if (lidos < 0) {
                    erroLeitura = errno;
                    erro = errno;
                    return false;
                }
                if (lidos == 0)
                    return true;
                if (!escreverTudo(fd, bloco.constData(), lidos, erro))
                    return false;
            }
        });
    } catch (...) {
        ::close(entrada);
        if (erroLeitura != 0)
            lancarFalhaArquivo(QStringLiteral("Falha ao ler"), origem, erroLeitura);
        throw;
    }
    ::close(entrada);
}

void criarPasta(const QString &caminho)
{
    const QString limpo = QDir::cleanPath(QDir(caminho).absolutePath());
    QString parcial;
    const QStringList partes = limpo.split(QLatin1Char('/'));
    // Makes each level from the root down: "/a/b" splits into "", "a" and "b", the first is
    // skipped as empty, then "/a" and "/a/b" are made.
    for (qsizetype i = 0; i < partes.size(); ++i) {
        parcial += (i == 0 ? QString() : QStringLiteral("/")) + partes.at(i);
        if (parcial.isEmpty())
            continue;
        if (::mkdir(nativo(parcial).constData(), 0777) == 0)
            continue;
        const int erro = errno;
        struct stat st
        {
        };
        // An existing folder is fine, also one another process made a moment ago. stat follows
        // links, so a link to a folder passes; a plain file in the way is reported as ENOTDIR.
        if (erro == EEXIST && ::stat(nativo(parcial).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        lancarFalhaArquivo(QStringLiteral("Falha ao criar a pasta"), caminho,
                           erro == EEXIST ? ENOTDIR : erro);
    }
}

qint64 espacoLivre(const QString &caminho)
{
    {
        // The lock is held while the replacement runs, so that function must not call espacoLivre
        // or definirConsultaEspacoLivre itself: QMutex is not recursive.
        QMutexLocker trava(&g_travaConsulta);
        if (g_consultaEspaco)
            return g_consultaEspaco(caminho);
    }
    QString pasta = QFileInfo(caminho).absoluteFilePath();
    // Climbs until a folder exists: with only "/a" present, "/a/b/c" is measured at "/a". At the
    // root the parent equals the path itself, which ends the loop.
    while (!QFileInfo(pasta).isDir()) {
        const QString acima = QFileInfo(pasta).absolutePath();
        if (acima == pasta)
            return -1;
        pasta = acima;
    }
    struct statvfs st
    {
    };
    if (::statvfs(nativo(pasta).constData(), &st) != 0)
        return -1;
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4096000 bytes.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

void definirConsultaEspacoLivre(std::function<qint64(const QString &)> consulta)
{
    QMutexLocker trava(&g_travaConsulta);
    g_consultaEspaco = std::move(consulta);
}

QString nomeTemporarioAoLado(const QString &caminho)
{
    const QString sufixo =
        QStringLiteral(".tmp") + QString::number(QRandomGenerator::global()->generate(), 16);
    const QFileInfo info(caminho);
    const long limite = ::pathconf(nativo(info.absolutePath()).constData(), _PC_NAME_MAX);
    // pathconf answers -1 on failure or when there is no limit; 255 bytes then serves as the
    // limit.
    const qsizetype maximo = limite > 0 ? qsizetype(limite) : 255;
    // Measured in encoded bytes, because the file system's limit counts bytes: an accented letter
    // takes two in UTF-8.
    QByteArray nome = nativo(info.fileName());
    if (nome.size() + sufixo.size() <= maximo)
        return caminho + sufixo;
    // A name at the limit (legal on its own) leaves no room: cut it, never inside a UTF-8
    // sequence, so the temporary still sits in the same folder under a legal name.
    qsizetype corte = std::max<qsizetype>(1, maximo - sufixo.size());
    // With a limit of 255 and a suffix of 12, the cut starts at 243. Bytes of the form 10xxxxxx
    // continue a character, so the cut moves back to that character's first byte and drops it
    // whole.
    while (corte > 1 && (quint8(nome.at(corte)) & 0xC0) == 0x80)
        --corte;
    nome.truncate(corte);
    const QString pasta = caminho.left(caminho.size() - info.fileName().size());
    return pasta + QFile::decodeName(nome) + sufixo;
}

bool ehTemporarioDe(const QString &nomeArquivo, const QString &nomeAlvo)
{
    // One to eight lowercase digits are what a 32-bit number gives in base 16. For the target
    // "a.db", "a.db.tmp1f" matches, while "a.db" itself and "a.db.tmpxy" do not.
    static const QRegularExpression sufixo(QStringLiteral("^\\.tmp[0-9a-f]{1,8}$"));
    return nomeArquivo.startsWith(nomeAlvo) && sufixo.match(nomeArquivo.mid(nomeAlvo.size())).hasMatch();
}
