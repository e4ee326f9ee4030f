#include "pacote/download/StreamImagensDownload.h"

#include "base/Excecao.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/arquivosUtils.h"
#include "pacote/download/PacoteDownload.h"
#include "pacote/pastaDados.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {
std::atomic<int> g_contadorPacotes{0};

QString carimboInicial()
{
    // Taken once, at the first bundle name of the run. Hours on the 12-hour clock, no marker.
    static const QString carimbo = [] {
        const QDateTime agora = QDateTime::currentDateTime();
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

std::unique_ptr<QIODevice> StreamImagensDownload::getStream() const
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(m_bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QString StreamImagensDownload::nextTmpFile()
{
    const QString carimbo = carimboInicial();
    const int numero = ++g_contadorPacotes;
    return juntarPaths(ConfiguracaoRetaguarda::getPathTmp(), QStringLiteral("temp") + carimbo +
                                                                 QLatin1Char('_') + QString::number(numero) +
                                                                 QStringLiteral(".images.lvx"));
}

bool StreamImagensDownload::nomeImagemSeguro(const QString &nome)
{
    return !nome.isEmpty() && !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) &&
           !nome.contains(QStringLiteral("..")) && !QDir::isAbsolutePath(nome) &&
           !nome.contains(QLatin1Char(':'));
}

QCoro::Task<bool> StreamImagensDownload::prepararDados()
{
    const QString temporario = nextTmpFile();
    const QString ajustadas = getParametroPastaImagesAjustadasTemporary();
    const auto imagens = getParametroPastaImage();

    QStringList caminhos;
    for (const QString &nome : std::as_const(m_nomes)) {
        if (!nomeImagemSeguro(nome))
            continue;
        const QString reduzida = juntarPaths(ajustadas, nome);
        if (QFileInfo(reduzida).isFile()) {
            caminhos << reduzida;
            continue;
        }
        if (imagens && QFileInfo(juntarPaths(*imagens, nome)).isFile())
            caminhos << juntarPaths(*imagens, nome);
    }
    if (caminhos.isEmpty())
        co_return false;

    logger().i(QStringLiteral("Criando zip temporario [") + temporario +
               QStringLiteral("] de imagens solicitadas [Qtd. ") + QString::number(caminhos.size()) +
               QStringLiteral("]."));
    co_await PacoteDownload::zipFiles(temporario, caminhos);

    QFile arquivo(temporario);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Excecao(QStringLiteral("Falha ao ler ") + temporario + QStringLiteral(": ") +
                      arquivo.errorString());
    m_bytes = arquivo.readAll();
    arquivo.close();
    if (!QFile::remove(temporario))
        throw Excecao(QStringLiteral("Falha ao apagar ") + temporario);
    m_preparado = true;
    co_return true;
}
