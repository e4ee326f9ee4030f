#include "pacote/ZipEscritor.h"

#include <atomic>

#include "base/Excecao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>

#include <sys/stat.h>
#include <zip.h>

namespace {

constexpr qint64 kBloco = 1 << 20;

uLong dataDos(const QDateTime &quando)
{
    const QDateTime local = quando.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    if (d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    }
    return (uLong(d.year() - 1980) << 25) | (uLong(d.month()) << 21) | (uLong(d.day()) << 16) |
           (uLong(t.hour()) << 11) | (uLong(t.minute()) << 5) | uLong(t.second() / 2);
}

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

ZipEscritor::ZipEscritor(QString destino)
    : m_destino(std::move(destino))
{
    const QFileInfo info(m_destino);
    if (!QDir().mkpath(info.absolutePath()))
        throw Excecao(QStringLiteral("Falha ao criar a pasta ") + info.absolutePath());
    m_temporario =
        m_destino + QStringLiteral(".tmp") + QString::number(QRandomGenerator::global()->generate(), 16);
    m_zip = zipOpen64(QFile::encodeName(m_temporario).constData(), APPEND_STATUS_CREATE);
    if (!m_zip)
        throw Excecao(QStringLiteral("Falha ao criar o arquivo ") + m_temporario);
}

ZipEscritor::~ZipEscritor()
{
    if (m_zip) {
        zipClose(static_cast<zipFile>(m_zip), nullptr);
        QFile::remove(m_temporario);
    }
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
    return extensoes.contains(QFileInfo(nomeEntrada).suffix().toLower());
}

void ZipEscritor::abrirEntrada(const QString &nome, const QDateTime &quando, quint32 atributosExternos,
                               int metodo, int nivel, bool zip64)
{
    zip_fileinfo info{};
    info.dosDate = dataDos(quando);
    info.external_fa = atributosExternos;
    const QByteArray nomeUtf8 = nome.toUtf8();
    bool ascii = true;
    for (char c : nomeUtf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Bit 11: the name is UTF-8. Version made by 3 (Unix) so the mode bits are honoured.
    const uLong flags = ascii ? 0 : 0x800;
    const int r = zipOpenNewFileInZip4_64(
        static_cast<zipFile>(m_zip), nomeUtf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr, metodo,
        nivel, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 45, flags, zip64 ? 1 : 0);
    if (r != ZIP_OK)
        throw Excecao(QStringLiteral("Falha ao adicionar ") + nome + QStringLiteral(" ao arquivo ") +
                      m_destino);
}

void ZipEscritor::fecharEntrada()
{
    if (zipCloseFileInZip(static_cast<zipFile>(m_zip)) != ZIP_OK)
        throw Excecao(QStringLiteral("Falha ao gravar o arquivo ") + m_destino);
}

void ZipEscritor::adicionarArquivo(const QString &caminho, const QString &nomeEntrada)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Excecao(QStringLiteral("Falha ao ler ") + caminho + QStringLiteral(": ") +
                      arquivo.errorString());
    const QFileInfo info(caminho);
    const quint32 modo = modoUnix(caminho, S_IFREG, 0644);
    const int nivel = jaComprimido(nomeEntrada) ? 0 : Z_DEFAULT_COMPRESSION;
    abrirEntrada(nomeEntrada, info.lastModified(), modo << 16, Z_DEFLATED, nivel,
                 info.size() >= 0xFFFFFFFFLL);
    QByteArray bloco(kBloco, Qt::Uninitialized);
    for (;;) {
        const qint64 lidos = arquivo.read(bloco.data(), bloco.size());
        if (lidos < 0)
            throw Excecao(QStringLiteral("Falha ao ler ") + caminho + QStringLiteral(": ") +
                          arquivo.errorString());
        if (lidos == 0)
            break;
        if (zipWriteInFileInZip(static_cast<zipFile>(m_zip), bloco.constData(),
                                static_cast<unsigned>(lidos)) != ZIP_OK)
            throw Excecao(QStringLiteral("Falha ao gravar o arquivo ") + m_destino);
    }
    fecharEntrada();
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
    if (!conteudo.isEmpty() && zipWriteInFileInZip(static_cast<zipFile>(m_zip), conteudo.constData(),
                                                   static_cast<unsigned>(conteudo.size())) != ZIP_OK)
        throw Excecao(QStringLiteral("Falha ao gravar o arquivo ") + m_destino);
    fecharEntrada();
}

void ZipEscritor::concluir()
{
    const int r = zipClose(static_cast<zipFile>(m_zip), nullptr);
    m_zip = nullptr;
    if (r != ZIP_OK) {
        QFile::remove(m_temporario);
        throw Excecao(QStringLiteral("Falha ao gravar o arquivo ") + m_destino);
    }
    if (m_temporario == m_destino)
        return;
    // rename(2) replaces the old file atomically; a reader holding it keeps the old content.
    if (::rename(QFile::encodeName(m_temporario).constData(), QFile::encodeName(m_destino).constData()) !=
        0) {
        QFile::remove(m_temporario);
        throw Excecao(QStringLiteral("Falha ao substituir o arquivo ") + m_destino);
    }
    marcarArquivosZipAlterados();
}

namespace {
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
