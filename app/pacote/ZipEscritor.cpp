/*
 * Streams files, folders and byte arrays into a ZIP through minizip, whose I/O callbacks write to
 * the descriptor held in SaidaZip. Each add method opens one entry, feeds its data and closes it,
 * so entries follow one another and never overlap. A system error met on the way is kept in
 * SaidaZip::erro, where falhaGravar finds it for the exception. concluir must come last: it closes
 * the archive and, when the writer created its own file, passes it to substituirArquivoGrande,
 * which puts it in place and raises a process-wide generation counter.
 */
#include "pacote/ZipEscritor.h"

#include <atomic>

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "pacote/RegistroIdentidades.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

constexpr qint64 kBloco = 1 << 20;

// Packs local time into the MS-DOS layout, date in the high 16 bits and time in the low ones.
// Seconds are halved, so odd ones round down: 2024-03-15 10:30:21 gives year 44 and second field
// 10, packed as 0x586F53CA.
uLong calcularDataDos(const QDateTime &quando)
{
    const QDateTime local = quando.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    // The year field counts from 1980 and cannot go below it. An invalid QDateTime has year 0 and
    // so also ends up at 1980-01-01 00:00.
    if (d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    }
    return (uLong(d.year() - 1980) << 25) | (uLong(d.month()) << 21) | (uLong(d.day()) << 16) |
           (uLong(t.hour()) << 11) | (uLong(t.minute()) << 5) | uLong(t.second() / 2);
}

// Follows symbolic links. When the path cannot be examined the entry still gets a mode, built from
// the given type and default permissions, instead of failing the archive.
quint32 modoUnix(const QString &caminho, quint32 tipo, quint32 padrao)
{
    struct stat st
    {
    };
    const QByteArray nativo = QFile::encodeName(caminho);
    if (::stat(nativo.constData(), &st) != 0)
        return tipo | padrao;
    return tipo | (st.st_mode & 07777);
}

} // namespace

// The archive's bytes go to a file descriptor through a write buffer of our own: minizip
// writes each header field separately, and its failures would otherwise lose errno.
struct SaidaZip
{
    explicit SaidaZip(int descritor)
        : fd(descritor)
        , adiantada(descritor)
    {
    }

    // Borrowed: nothing in this struct closes it.
    int fd;
    int erro = 0;
    QByteArray buffer;
    // Bytes waiting at the front of buffer. The archive's logical position is the descriptor's
    // offset plus this count.
    qsizetype usado = 0;
    // A large package's flush before the rename was most of its time.
    EscritaAdiantada adiantada;

    bool descarregar()
    {
        if (!escreverTudo(fd, buffer.constData(), usado, erro))
            return false;
        adiantada.escritos(usado);
        // Reached only after a complete write; on failure the count stays and the caller sees
        // false.
        usado = 0;
        return true;
    }
};

namespace {

constexpr qsizetype kBufferSaida = 256 * 1024;

voidpf ZCALLBACK abrirSaida(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK lerSaida(voidpf, voidpf, void *, uLong)
{
    return 0; // archives are only created, never read back
}

uLong ZCALLBACK escreverSaida(voidpf, voidpf fluxo, const void *dados, uLong tamanho)
{
    auto *saida = static_cast<SaidaZip *>(fluxo);
    // Once a write has failed the archive has a gap, so later writes are refused instead of being
    // placed after it.
    if (saida->erro != 0)
        return 0;
    // Flushing before the new data keeps the bytes in order. With 200 KiB pending, a 100 KiB write
    // exceeds the 256 KiB buffer, so the 200 KiB go out first and the new data starts at offset 0.
    if (saida->usado + qsizetype(tamanho) > saida->buffer.size() && !saida->descarregar())
        return 0;
    // Data at least as large as the buffer skips the copy. The buffer is empty at this point:
    // either it was just flushed or nothing was pending.
    if (qsizetype(tamanho) >= saida->buffer.size()) {
        const char *p = static_cast<const char *>(dados);
        uLong resta = tamanho;
        while (resta > 0) {
            const ssize_t n = ::write(saida->fd, p, resta);
            if (n < 0) {
                // A signal interrupted the call before anything was written, so the same range is
                // tried again. Short writes are handled by advancing p below.
                if (errno == EINTR)
                    continue;
                saida->erro = errno;
                return tamanho - resta;
            }
            p += n;
            resta -= uLong(n);
        }
        saida->adiantada.escritos(qint64(tamanho));
        return tamanho;
    }
    std::memcpy(saida->buffer.data() + saida->usado, dados, tamanho);
    saida->usado += qsizetype(tamanho);
    return tamanho;
}

ZPOS64_T ZCALLBACK posicaoSaida(voidpf, voidpf fluxo)
{
    auto *saida = static_cast<SaidaZip *>(fluxo);
    const off_t pos = ::lseek(saida->fd, 0, SEEK_CUR);
    if (pos < 0) {
        saida->erro = errno;
        return ZPOS64_T(-1);
    }
    // minizip stores these positions as entry offsets, so pending bytes must count: a descriptor
    // at 262144 with 100 bytes buffered reports 262244.
    return ZPOS64_T(pos) + ZPOS64_T(saida->usado);
}

long ZCALLBACK irParaSaida(voidpf, voidpf fluxo, ZPOS64_T deslocamento, int origem)
{
    auto *saida = static_cast<SaidaZip *>(fluxo);
    // Pending bytes belong at the current position and must land there before it moves. minizip
    // seeks back to complete an entry's local header, which is why the descriptor has to be
    // seekable.
    if (!saida->descarregar())
        return -1;
    const int de = origem == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                   : origem == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                      : SEEK_SET;
    if (::lseek(saida->fd, off_t(deslocamento), de) < 0) {
        saida->erro = errno;
        return -1;
    }
    return 0;
}

int ZCALLBACK fecharSaida(voidpf, voidpf fluxo)
{
    // The descriptor belongs to the caller; only the buffer is written out here.
    return static_cast<SaidaZip *>(fluxo)->descarregar() ? 0 : -1;
}

int ZCALLBACK erroSaida(voidpf, voidpf fluxo)
{
    return static_cast<SaidaZip *>(fluxo)->erro;
}

} // namespace

ZipEscritor::ZipEscritor(QString destino)
    : m_destino(std::move(destino))
{
    // The file under construction is made beside the target, so the folder has to exist first.
    criarPasta(QFileInfo(m_destino).absolutePath());
    m_arquivo = std::make_unique<ArquivoEmConstrucao>(m_destino, 0644);
    abrir(m_arquivo->fd());
}

ZipEscritor::ZipEscritor(int fd, QString paraMensagens)
    : m_destino(std::move(paraMensagens))
{
    // m_arquivo stays null in this mode, which is how concluir knows there is nothing to rename.
    // m_destino then only serves as a name in messages and for minizip.
    abrir(fd);
}

void ZipEscritor::abrir(int fd)
{
    m_saida = std::make_unique<SaidaZip>(fd);
    m_saida->buffer.resize(kBufferSaida);
    zlib_filefunc64_def funcoes{};
    funcoes.zopen64_file = abrirSaida;
    funcoes.zread_file = lerSaida;
    funcoes.zwrite_file = escreverSaida;
    funcoes.ztell64_file = posicaoSaida;
    funcoes.zseek64_file = irParaSaida;
    funcoes.zclose_file = fecharSaida;
    funcoes.zerror_file = erroSaida;
    // minizip keeps this raw pointer and gets it back from abrirSaida as the stream, so m_saida
    // must outlive m_zip. The table of functions itself is copied and may be a local.
    funcoes.opaque = m_saida.get();
    m_zip = zipOpen2_64(QFile::encodeName(m_destino).constData(), APPEND_STATUS_CREATE, nullptr, &funcoes);
    if (!m_zip)
        falhaGravar();
}

ZipEscritor::~ZipEscritor()
{
    // Runs before the members are destroyed, because closing still writes through m_saida. The
    // result is ignored: a destructor may run during unwinding and must not throw.
    if (m_zip)
        zipClose(static_cast<zipFile>(m_zip), nullptr);
}

void ZipEscritor::falhaGravar() const
{
    // Prefers the system's reason when a callback recorded one; minizip's own failures have no
    // errno and get the general message.
    if (m_saida && m_saida->erro != 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao gravar o arquivo"), m_destino, m_saida->erro);
    throw Excecao(QStringLiteral("Falha ao gravar o arquivo ") + m_destino);
}

quint32 ZipEscritor::dataDos(const QDateTime &quando)
{
    return quint32(calcularDataDos(quando));
}

bool ZipEscritor::jaComprimido(const QString &nomeEntrada)
{
    static const QSet<QString> extensoes{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("mp4"),  QStringLiteral("m4v"),  QStringLiteral("mov"),
        QStringLiteral("avi"),  QStringLiteral("mkv"),  QStringLiteral("webm"), QStringLiteral("wmv"),
        QStringLiteral("mp3"),  QStringLiteral("aac"),  QStringLiteral("ogg"),  QStringLiteral("zip"),
        QStringLiteral("lvz"),  QStringLiteral("gz"),   QStringLiteral("7z"),   QStringLiteral("rar"),
        QStringLiteral("sig"),  QStringLiteral("heic"), QStringLiteral("avif"), QStringLiteral("mpg"),
        QStringLiteral("mpeg")};
    // Only the last suffix counts and case is ignored: "FOTO.JPG" and "a.tar.gz" match, a name
    // without a suffix does not.
    return extensoes.contains(QFileInfo(nomeEntrada).suffix().toLower());
}

void ZipEscritor::abrirEntrada(const QString &nome, const QDateTime &quando, quint32 atributosExternos,
                               int metodo, int nivel, bool zip64)
{
    zip_fileinfo info{};
    info.dosDate = calcularDataDos(quando);
    info.external_fa = atributosExternos;
    const QByteArray nomeUtf8 = nome.toUtf8();
    bool ascii = true;
    for (char c : nomeUtf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Bit 11: the name is UTF-8. Version made by 3 (Unix) so the mode bits are honoured.
    const uLong flags = ascii ? 0 : 0x800;
    // Negative window bits select raw deflate without the zlib header, as ZIP requires. zip64 must
    // be decided now, because minizip reserves room for the 64-bit sizes in the local header
    // before any data is written.
    const int r = zipOpenNewFileInZip4_64(
        static_cast<zipFile>(m_zip), nomeUtf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr, metodo,
        nivel, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 45, flags, zip64 ? 1 : 0);
    if (r != ZIP_OK) {
        if (m_saida->erro != 0)
            falhaGravar();
        throw Excecao(QStringLiteral("Falha ao adicionar ") + nome + QStringLiteral(" ao arquivo ") +
                      m_destino);
    }
}

void ZipEscritor::fecharEntrada()
{
    if (zipCloseFileInZip(static_cast<zipFile>(m_zip)) != ZIP_OK)
        falhaGravar();
}

std::optional<IdentidadeConteudo> ZipEscritor::adicionarArquivo(const QString &caminho,
                                                                const QString &nomeEntrada)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Excecao(QStringLiteral("Falha ao ler ") + caminho + QStringLiteral(": ") +
                      arquivo.errorString());
    // Mode, time and size of the file opened, in one call: a package has tens of thousands.
    struct stat st
    {
    };
    // Asking the open descriptor instead of the path ties mode, time and size to the file being
    // read, even if another takes its name meanwhile.
    if (::fstat(arquivo.handle(), &st) != 0)
        throw Excecao(QStringLiteral("Falha ao ler ") + caminho + QStringLiteral(": ") +
                      motivoErroSistema(errno));
    const quint32 modo = S_IFREG | (st.st_mode & 07777);
    const QDateTime quando =
        QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    const int nivel = jaComprimido(nomeEntrada) ? 0 : Z_DEFAULT_COMPRESSION;
    // The Unix mode goes in the upper 16 bits: a 0644 regular file is 0x81A4, stored as
    // 0x81A40000. Sizes from 4294967295 bytes up do not fit the 32-bit fields.
    abrirEntrada(nomeEntrada, quando, modo << 16, Z_DEFLATED, nivel, qint64(st.st_size) >= 0xFFFFFFFFLL);
    if (m_bloco.isEmpty())
        m_bloco.resize(kBloco);
    // Reads to the end of the file, not to the size seen earlier. An empty file ends at the first
    // read and leaves an entry with no data.
    for (;;) {
        const qint64 lidos = arquivo.read(m_bloco.data(), m_bloco.size());
        if (lidos < 0)
            throw Excecao(QStringLiteral("Falha ao ler ") + caminho + QStringLiteral(": ") +
                          arquivo.errorString());
        if (lidos == 0)
            break;
        if (zipWriteInFileInZip(static_cast<zipFile>(m_zip), m_bloco.constData(),
                                static_cast<unsigned>(lidos)) != ZIP_OK)
            falhaGravar();
    }
    fecharEntrada();
    const IdentidadeConteudo antes = identidadeDeStat(st);
    const auto depois = identidadeConteudoDoDescritor(arquivo.handle());
    // The entry stays in the archive either way; an empty answer only tells the caller not to
    // record this identity.
    if (depois != antes || !identidadeAssentada(antes))
        return std::nullopt;
    return antes;
}

void ZipEscritor::adicionarPasta(const QString &caminho, const QString &nomeEntrada)
{
    const quint32 modo = modoUnix(caminho, S_IFDIR, 0755);
    // 0x10: the MS-DOS directory attribute, for readers that ignore the Unix bits.
    abrirEntrada(nomeEntrada, QFileInfo(caminho).lastModified(), (modo << 16) | 0x10, 0, 0, false);
    fecharEntrada();
}

void ZipEscritor::adicionarBytes(const QString &nomeEntrada, const QByteArray &conteudo,
                                 const QDateTime &quando, int permissoes)
{
    abrirEntrada(nomeEntrada, quando, (quint32(S_IFREG) | quint32(permissoes)) << 16, Z_DEFLATED,
                 Z_DEFAULT_COMPRESSION, false);
    // Empty content still produces an entry, just without a write.
    if (!conteudo.isEmpty() && zipWriteInFileInZip(static_cast<zipFile>(m_zip), conteudo.constData(),
                                                   static_cast<unsigned>(conteudo.size())) != ZIP_OK)
        falhaGravar();
    fecharEntrada();
}

namespace {

// Replacing a large file frees its blocks inside rename(2) before the new version is visible.
// The old file gets a second name of our temporary pattern first, so the rename only moves a
// name, and that name is removed on a worker while the run goes on (the application waits for
// its workers before it exits; a process killed meanwhile leaves a temporary that the next data
// operation removes).
constexpr qint64 kGrandeParaRemoverDepois = 64LL << 20;

// Answers the extra name given to the old file, or an empty string when there is no regular file
// of at least 64 MiB there or the link fails. Empty is not an error: the rename then simply
// replaces the file directly.
QString segundoNomeDoAntigo(const QString &destino)
{
    struct stat st
    {
    };
    const QByteArray nativo = QFile::encodeName(destino);
    if (::lstat(nativo.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < kGrandeParaRemoverDepois)
        return {};
    const QString nome = nomeTemporarioAoLado(destino);
    if (::link(nativo.constData(), QFile::encodeName(nome).constData()) != 0)
        return {};
    return nome;
}

} // namespace

void substituirArquivoGrande(ArquivoEmConstrucao &arquivo, const QString &destino)
{
    const QString antigo = segundoNomeDoAntigo(destino);
    // rename(2) replaces the old file atomically; a reader holding it keeps the old content.
    try {
        arquivo.concluir();
    } catch (...) {
        // The target still has its old file, so only the extra name is taken away.
        if (!antigo.isEmpty())
            ::unlink(QFile::encodeName(antigo).constData());
        throw;
    }
    // Raised only after the rename, so a reader that sees the new number also finds the new file.
    marcarArquivosZipAlterados();
    if (!antigo.isEmpty()) {
        // The lambda owns a copy of the encoded name because it runs after this function has
        // returned.
        QThreadPool::globalInstance()->start(
            [nome = QFile::encodeName(antigo)]() { ::unlink(nome.constData()); });
    }
}

void ZipEscritor::concluir()
{
    const int r = zipClose(static_cast<zipFile>(m_zip), nullptr);
    // Cleared before the result is checked, so that the destructor does not close the same handle
    // again when falhaGravar throws.
    m_zip = nullptr;
    if (r != ZIP_OK)
        falhaGravar();
    if (!m_arquivo)
        return;
    substituirArquivoGrande(*m_arquivo, m_destino);
    m_arquivo.reset();
}

namespace {
// Atomic so that threads can compare it without a lock; only a change matters, not the value.
std::atomic<quint64> g_geracaoZip{0};
}

void marcarArquivosZipAlterados()
{
    ++g_geracaoZip;
}

quint64 geracaoArquivosZip()
{
    return g_geracaoZip.load();
}
