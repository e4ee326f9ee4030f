/*
 * Remembers the MD5 of files next to the identity (size, times, inode, device) they had, so that
 * an unchanged file is not read again. daPastaDados() loads the record of the current data folder
 * and shares one object, md5() answers from it or hashes the file and may add an entry, and
 * salvar() writes the entries back. g_travaUltimo guards the shared object and m_trava its tables;
 * neither is held while a file is hashed. Entries added since the last salvar() exist in memory
 * alone.
 */
#include "pacote/RegistroIdentidades.h"

#include "base/escritaArquivo.h"
#include "base/pastaUsuario.h"
#include "logs/loggers.h"
#include "pacote/arquivosUtils.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kCabecalho = "lumivox-identidades 1\n";
std::atomic<qint64> g_margemRecenteNs{2'000'000'000LL};

qint64 ns(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

qint64 agoraNs()
{
    struct timespec t
    {
    };
    ::clock_gettime(CLOCK_REALTIME, &t);
    return ns(t);
}

// The record last used, and the identity its file had then: reused while nobody replaced it.
QMutex g_travaUltimo;
// daPastaDados() compares by path: g_ultimoArquivo names the record file g_ultimo was loaded from,
// and both change together under g_travaUltimo.
std::shared_ptr<RegistroIdentidades> g_ultimo;
QString g_ultimoArquivo;

} // namespace

IdentidadeConteudo identidadeDeStat(const struct stat &st)
{
    return IdentidadeConteudo{qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim), quint64(st.st_ino),
                              quint64(st.st_dev)};
}

std::optional<IdentidadeConteudo> identidadeConteudoDe(const QString &caminho)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return identidadeDeStat(st);
}

std::optional<IdentidadeConteudo> identidadeConteudoDoDescritor(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return identidadeDeStat(st);
}

QByteArray textoIdentidade(const IdentidadeConteudo &i)
{
    return QByteArray::number(i.tamanho) + '\t' + QByteArray::number(i.modificacaoNs) + '\t' +
           QByteArray::number(i.mudancaNs) + '\t' + QByteArray::number(i.inode) + '\t' +
           QByteArray::number(i.dispositivo);
}

std::optional<IdentidadeConteudo> identidadeDosCampos(const QList<QByteArray> &campos, qsizetype de)
{
    // A record line has seven fields and passes with de = 0. Each conversion below has its own
    // flag, since toLongLong() answers 0 on failure, which would pass for a real value.
    if (campos.size() < de + 5)
        return std::nullopt;
    bool ok[5] = {};
    IdentidadeConteudo i;
    i.tamanho = campos.at(de).toLongLong(&ok[0]);
    i.modificacaoNs = campos.at(de + 1).toLongLong(&ok[1]);
    i.mudancaNs = campos.at(de + 2).toLongLong(&ok[2]);
    i.inode = campos.at(de + 3).toULongLong(&ok[3]);
    i.dispositivo = campos.at(de + 4).toULongLong(&ok[4]);
    for (bool b : ok)
        if (!b)
            return std::nullopt;
    return i;
}

bool identidadeAssentada(const IdentidadeConteudo &identidade)
{
    // The later of both times counts: a copy may set back the modification time, but not the
    // change time. With the 2 s margin a file changed 1.5 s ago is not settled, nor is one dated
    // in the future, whose age is negative.
    return agoraNs() - qMax(identidade.modificacaoNs, identidade.mudancaNs) >= g_margemRecenteNs.load();
}

QString RegistroIdentidades::arquivoDe(const QString &pastaDados)
{
    return arquivoUsuarioDaPastaDados(u"identidades-"_s, pastaDados, u".txt"_s);
}

void RegistroIdentidades::definirMargemRecente(qint64 ms)
{
    g_margemRecenteNs = ms * 1000000LL;
}

std::shared_ptr<RegistroIdentidades> RegistroIdentidades::daPastaDados()
{
    const auto pasta = getParametroPastaUnificada().getParametro();
    if (!pasta)
        return nullptr;
    const QString arquivo = arquivoDe(*pasta);
    if (arquivo.isEmpty())
        return nullptr;
    // Held during the load too, so that callers arriving together share one object instead of each
    // reading the file.
    const QMutexLocker trava(&g_travaUltimo);
    if (!g_ultimo || g_ultimoArquivo != arquivo) {
        g_ultimo = std::make_shared<RegistroIdentidades>(arquivo);
        g_ultimoArquivo = arquivo;
    }
    return g_ultimo;
}

RegistroIdentidades::RegistroIdentidades(QString arquivo)
    : m_arquivo(std::move(arquivo))
{
    carregar();
}

void RegistroIdentidades::carregar()
{
    QString motivo;
    const int fd = abrirArquivoProprio(m_arquivo, O_RDONLY, motivo);
    if (fd < 0) {
        if (QFileInfo::exists(m_arquivo) || QFileInfo(m_arquivo).isSymLink())
            logger().w(u"Registro de identidades ignorado (os arquivos serão lidos de novo): "_s + m_arquivo +
                       u" - "_s + motivo);
        return;
    }
    QFile leitura;
    QByteArray conteudo;
    if (leitura.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        conteudo = leitura.readAll();
    else
        ::close(fd);
    QHash<QString, Entrada> lidas;
    // The last line must have its line end, so a record cut short in the middle of a line is
    // refused whole.
    bool danificado = !conteudo.startsWith(kCabecalho) || !conteudo.endsWith('\n');
    if (!danificado) {
        const QList<QByteArray> linhas = conteudo.mid(kCabecalho.size()).split('\n');
        // The text ends in a line end, so split() gives an empty last piece, which i + 1 leaves
        // out; a record with the header alone is valid and empty.
        for (qsizetype i = 0; i + 1 < linhas.size() && !danificado; ++i) {
            // size, mtime ns, ctime ns, inode, device, md5, path (the path last: it may hold tabs)
            const QList<QByteArray> campos = linhas.at(i).split('\t');
            if (campos.size() < 7) {
                danificado = true;
                break;
            }
            const auto identidade = identidadeDosCampos(campos);
            Entrada e;
            e.identidade = identidade.value_or(IdentidadeConteudo{});
            e.md5 = QString::fromLatin1(campos.at(5));
            // Cut from the raw line after six fields and their six tabs: with field lengths 1, 2,
            // 2, 1, 1 and 32 the path starts at 39 + 6 = 45. Taking campos.at(6) would lose what
            // follows a tab in the path.
            const QString caminho = QString::fromUtf8(
                linhas.at(i).mid(campos.at(0).size() + campos.at(1).size() + campos.at(2).size() +
                                 campos.at(3).size() + campos.at(4).size() + campos.at(5).size() + 6));
            static const QRegularExpression hex(u"^[0-9a-f]{32}$"_s);
            if (!identidade || !hex.match(e.md5).hasMatch() || caminho.isEmpty()) {
                danificado = true;
                break;
            }
            lidas.insert(caminho, e);
        }
    }
    if (danificado) {
        logger().w(u"Registro de identidades danificado, os arquivos serão lidos de novo: "_s + m_arquivo);
        return;
    }
    // Reached only when every line was good; otherwise the table stays empty rather than half
    // filled.
    m_gravadas = std::move(lidas);
}

std::optional<QString> RegistroIdentidades::md5(const QString &caminho, qint64 *tamanho)
{
    m_consultados.fetch_add(1);
    const auto antes = identidadeConteudoDe(caminho);
    if (tamanho)
        *tamanho = antes ? antes->tamanho : -1;
    if (antes) {
        // Locked for the lookup only, so workers can hash different files at the same time.
        const QMutexLocker trava(&m_trava);
        const auto gravada = m_gravadas.constFind(caminho);
        if (gravada != m_gravadas.cend() && gravada->identidade == *antes) {
            m_usadas.insert(caminho);
            return gravada->md5;
        }
    }
    // Nothing there (a resized copy not made yet): nothing read.
    if (!antes && !QFileInfo::exists(caminho))
        return std::nullopt;
    m_lidos.fetch_add(1);
    const auto hash = md5Arquivo(caminho);
    if (!hash || !antes)
        return hash;
    // Recorded only when the file did not change while it was read, nor so recently that a
    // change in the same clock tick would keep its time stamps.
    const auto depois = identidadeConteudoDe(caminho);
    // A path holding a line end is never recorded: it would split its entry in two, and the next
    // load would refuse the whole record.
    if (depois == antes && identidadeAssentada(*antes) && !caminho.contains(u'\n')) {
        const QMutexLocker trava(&m_trava);
        m_usadas.insert(caminho);
        m_gravadas.insert(caminho, Entrada{*antes, *hash});
        m_alterado = true;
    }
    return hash;
}

void RegistroIdentidades::esquecer()
{
    // Holders of the shared pointer keep their object. The next daPastaDados() loads the file
    // again, so hashes not saved by then are missing from it.
    const QMutexLocker trava(&g_travaUltimo);
    g_ultimo.reset();
    g_ultimoArquivo.clear();
}

void RegistroIdentidades::salvar()
{
    QHash<QString, Entrada> gravadas;
    QSet<QString> usadas;
    {
        // Copied under the lock, so that the file checks and the writing below do not hold up
        // md5().
        const QMutexLocker trava(&m_trava);
        if (!m_alterado)
            return;
        gravadas = m_gravadas;
        usadas = m_usadas;
    }
    QByteArray conteudo = kCabecalho;
    conteudo.reserve(gravadas.size() * 160);
    for (auto it = gravadas.begin(); it != gravadas.end();) {
        // An entry not confirmed in this run stays only while its file is as recorded.
        if (!usadas.contains(it.key()) && identidadeConteudoDe(it.key()) != it.value().identidade) {
            // Dropped from the copy alone; the entry left in memory is not used for a changed
            // file, as md5() compares the identity again.
            it = gravadas.erase(it);
            continue;
        }
        conteudo += textoIdentidade(it.value().identidade) + '\t' + it.value().md5.toLatin1() + '\t' +
                    it.key().toUtf8() + '\n';
        ++it;
    }
    try {
        // Renamed over the old record: a link put in its place is replaced, never followed.
        ArquivoEmConstrucao novo(m_arquivo, 0600);
        int erro = 0;
        if (!escreverTudo(novo.fd(), conteudo.constData(), conteudo.size(), erro))
            novo.falhar(erro);
        novo.concluir();
        // Cleared only after the write: an exception leaves both marks as they were, and the next
        // salvar() tries again.
        const QMutexLocker trava(&m_trava);
        m_usadas.clear();
        m_alterado = false;
    } catch (const std::exception &falha) {
        logger().w(u"Registro de identidades não gravado: "_s + textoDaFalha(falha));
    }
}
