/*
 * Builds the requested images into one zip on a worker thread and hands the finished file out as a
 * read stream. The work passes through prepararDados, which copies what the worker needs, then
 * montar, which resolves names, checks the disk cap and writes the zip; the open descriptor comes
 * back and is kept in m_fd. getStream reads from that descriptor, so prepararDados has to finish
 * first for there to be content. The bundle counter, the cap and the time stamp are shared by the
 * whole process.
 */
#include "pacote/download/StreamImagensDownload.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/ZipEscritor.h"
#include "pacote/arquivosUtils.h"
#include "pacote/pastaDados.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {
std::atomic<int> g_contadorPacotes{0};
// Zero or a negative value means no override, and limiteDisco then answers kLimiteDisco.
std::atomic<qint64> g_limiteDisco{0};

// Local header, central directory entry and ZIP64 extras of one entry, besides its name twice.
constexpr qint64 kSobraPorEntrada = 160;

struct Montagem
{
    // Ownership travels with the value: montar opens it, prepararDados stores it in m_fd and the
    // destructor closes it.
    int fd = -1;
    bool encontrou = false;
};

// Worker: looks the names up, checks the cap, writes the bundle into an unnamed file.
Montagem montar(const QStringList &nomes, const QString &temporario, const QString &ajustadas,
                const std::optional<QString> &imagens)
{
    QStringList caminhos;
    QHash<QString, QString> achados; // a name asked many times is looked up once
    qint64 estimado = 0;
    QHash<QString, qint64> tamanhos;
    for (const QString &nome : nomes) {
        if (!StreamImagensDownload::nomeImagemSeguro(nome))
            continue;
        // Misses are remembered too, as an empty path, so a missing name asked again costs no
        // second look at the disk.
        auto achado = achados.find(nome);
        if (achado == achados.end()) {
            QString caminho;
            const QString reduzida = juntarPaths(ajustadas, nome);
            // The resized copy wins; the picture in the data folder is used only when there is no
            // such copy.
            if (QFileInfo(reduzida).isFile())
                caminho = reduzida;
            else if (imagens && QFileInfo(juntarPaths(*imagens, nome)).isFile())
                caminho = juntarPaths(*imagens, nome);
            achado = achados.insert(nome, caminho);
            if (!caminho.isEmpty())
                tamanhos.insert(nome,
                                QFileInfo(caminho).size() + kSobraPorEntrada + 2 * nome.toUtf8().size());
        }
        if (achado->isEmpty())
            continue;
        caminhos << *achado;
        // A repeated name counts each time, because its path is also added to the zip each time. A
        // 1000-byte "a.jpg" counts 1000 + 160 + 2 * 5 = 1170 bytes, and 2340 when asked twice.
        estimado += tamanhos.value(nome);
    }
    if (caminhos.isEmpty())
        return {};
    const qint64 limite = StreamImagensDownload::limiteDisco();
    if (estimado > limite) {
        // The needed size is rounded up to whole MB and the limit down, so the two figures differ
        // even when the excess is tiny: one byte over 2 GB reads as 2049 MB against 2048 MB.
        const QString texto =
            QStringLiteral(
                "Pacote de imagens solicitadas recusado: ocuparia %1 MB em disco, acima do limite de "
                "%2 MB [Qtd. %3].")
                .arg(QString::number((estimado + (1 << 20) - 1) >> 20), QString::number(limite >> 20),
                     QString::number(caminhos.size()));
        logger().e(texto);
        throw Excecao(texto);
    }
    logger().i(QStringLiteral("Criando zip temporario [") + temporario +
               QStringLiteral("] de imagens solicitadas [Qtd. ") + QString::number(caminhos.size()) +
               QStringLiteral("]."));
    criarPasta(QFileInfo(temporario).absolutePath());
    const int fd = criarArquivoSemNome(temporario);
    // Until the return hands it over, the descriptor belongs to this function, so a failure while
    // writing has to close it before the exception goes on.
    try {
        ZipEscritor zip(fd, temporario);
        for (const QString &caminho : std::as_const(caminhos))
            zip.adicionarArquivo(caminho, QFileInfo(caminho).fileName());
        zip.concluir();
    } catch (...) {
        ::close(fd);
        throw;
    }
    return {fd, true};
}

QString carimboInicial()
{
    // Taken once, at the first bundle name of the run. Hours on the 12-hour clock, no marker.
    static const QString carimbo = [] {
        const QDateTime agora = QDateTime::currentDateTime();
        // Hours 0 and 12 both become 12, and 13 becomes 1, padded to "01": 13:05:09 ends the stamp
        // with "010509".
        const int h = agora.time().hour() % 12 == 0 ? 12 : agora.time().hour() % 12;
        return agora.toString(QStringLiteral("yyyyMMdd_")) +
               QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')) + agora.toString(QStringLiteral("mmss"));
    }();
    return carimbo;
}
} // namespace

StreamImagensDownload::StreamImagensDownload(QStringList nomesImagens)
    : m_nomes(std::move(nomesImagens))
{
}

StreamImagensDownload::~StreamImagensDownload()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 StreamImagensDownload::limiteDisco()
{
    const qint64 limite = g_limiteDisco.load();
    return limite > 0 ? limite : kLimiteDisco;
}

void StreamImagensDownload::definirLimiteDisco(qint64 bytes)
{
    g_limiteDisco = bytes;
}

std::unique_ptr<QIODevice> StreamImagensDownload::getStream() const
{
    // Without a bundle the answer is an open, empty buffer, so nullptr is left to mean that the
    // descriptor could not be reopened.
    if (m_fd < 0) {
        auto vazio = std::make_unique<QBuffer>();
        vazio->open(QIODevice::ReadOnly);
        return vazio;
    }
    auto arquivo = std::make_unique<QFile>();
    // Its own descriptor, so the answer may outlive this object; read from the start.
    const int fd = ::dup(m_fd);
    // A duplicated descriptor shares its offset with m_fd, which writing left past the start,
    // hence the seek before reading.
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
        !arquivo->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // QFile takes over the descriptor only when open succeeds, so on failure it is closed
        // here.
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return arquivo;
}

QString StreamImagensDownload::nextTmpFile()
{
    const QString carimbo = carimboInicial();
    // The atomic increment gives simultaneous requests different numbers, and with them different
    // names under the same stamp.
    const int numero = ++g_contadorPacotes;
    return juntarPaths(ConfiguracaoRetaguarda::getPathTmp(), QStringLiteral("temp") + carimbo +
                                                                 QLatin1Char('_') + QString::number(numero) +
                                                                 QStringLiteral(".images.lvx"));
}

bool StreamImagensDownload::nomeImagemSeguro(const QString &nome)
{
    // The ".." test matches anywhere in the name, so "a..b.jpg" is refused as well.
    return !nome.isEmpty() && !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) &&
           !nome.contains(QStringLiteral("..")) && !QDir::isAbsolutePath(nome) &&
           !nome.contains(QLatin1Char(':'));
}

// The members are set after the await, so the object must stay alive until the task ends.
QCoro::Task<bool> StreamImagensDownload::prepararDados()
{
    const QString temporario = nextTmpFile();
    const QString ajustadas = getParametroPastaImagesAjustadasTemporary();
    const std::optional<QString> imagens = getParametroPastaImage();
    // The worker gets its own copy of the list and never touches this object.
    const QStringList nomes = m_nomes;
    // A named local: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<Montagem> futuro = QtConcurrent::run(
        [nomes, temporario, ajustadas, imagens] { return montar(nomes, temporario, ajustadas, imagens); });
    const Montagem montagem = co_await futuro;
    if (!montagem.encontrou)
        co_return false;
    m_fd = montagem.fd;
    m_preparado = true;
    co_return true;
}
