#include "pacote/download/PacoteDownload.h"

#include "base/Excecao.h"
#include "base/dataHora.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/ZipEscritor.h"
#include "pacote/arquivosUtils.h"
#include "pacote/pastaDados.h"
#include "pacote/tiposArquivos.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>

namespace {

// Pre-order walk: each folder's "/" entry comes right before its content. Links are
// followed; a folder already on the way down is not entered again (link loops).
void listarConteudoPasta(QList<EntradaPacote> &entradas, const QString &pasta, const QString &prefixo,
                         QSet<QString> &caminho)
{
    const QString canonica = QFileInfo(pasta).canonicalFilePath();
    if (caminho.contains(canonica))
        return;
    caminho.insert(canonica);
    const QFileInfoList itens = QDir(pasta).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &item : itens) {
        const QString nome = prefixo + item.fileName();
        if (item.isDir()) {
            entradas << EntradaPacote{nome + QLatin1Char('/'), item.filePath(), true};
            listarConteudoPasta(entradas, item.filePath(), nome + QLatin1Char('/'), caminho);
        } else if (item.isFile()) {
            entradas << EntradaPacote{nome, item.filePath(), false};
        }
    }
    caminho.remove(canonica);
}

} // namespace

QList<EntradaPacote> entradasDoPacote(const QStringList &caminhos)
{
    QList<EntradaPacote> entradas;
    for (const QString &caminho : caminhos) {
        const QFileInfo info(caminho);
        if (info.isDir()) {
            QSet<QString> visitadas;
            listarConteudoPasta(entradas, caminho,
                                getFileNameFromPath(QDir::cleanPath(caminho)) + QLatin1Char('/'), visitadas);
        } else if (info.isFile()) {
            entradas << EntradaPacote{info.fileName(), caminho, false};
        }
    }
    return entradas;
}

bool PacoteDownload::exists() const
{
    return QFileInfo(getFileDownload()).isFile();
}

std::unique_ptr<QIODevice> PacoteDownload::getStream() const
{
    auto arquivo = std::make_unique<QFile>(getFileDownload());
    if (!arquivo->open(QIODevice::ReadOnly))
        return nullptr;
    return arquivo;
}

QString PacoteDownload::getControleVersao() const
{
    const qint64 micros = modificacaoMicros(getFileDownload());
    if (micros < 0)
        return {};
    return QString::number(micros / 1000);
}

QByteArray PacoteDownload::conteudoInfoPacote(qint64 agora)
{
    const QString texto = QStringLiteral("Versão LVX: ") + PastaDados::kVersao +
                          QStringLiteral("\nData do Pacote Gerado: ") + isoLocal(agora, QLatin1Char(' ')) +
                          QLatin1Char('\n');
    return texto.toLatin1();
}

std::optional<QString> PacoteDownload::_zipFile(const QString &destino, const QStringList &caminhos,
                                                bool addArquivoInfoAdicional)
{
    logger().i(QStringLiteral("Gerando pacote ") + destino + QStringLiteral(" com os arquivos [(") +
               QString::number(caminhos.size()) + QStringLiteral(") ") +
               caminhos.mid(0, 5).join(QLatin1Char(',')) + QStringLiteral(" ...]"));
    try {
        ZipEscritor zip(destino);
        for (const EntradaPacote &entrada : entradasDoPacote(caminhos)) {
            if (entrada.pasta)
                zip.adicionarPasta(entrada.caminho, entrada.nome);
            else
                zip.adicionarArquivo(entrada.caminho, entrada.nome);
        }
        if (addArquivoInfoAdicional) {
            const qint64 agora = agoraMicros();
            zip.adicionarBytes(QStringLiteral("infosPacote.txt"), conteudoInfoPacote(agora),
                               QDateTime::fromMSecsSinceEpoch(agora / 1000), 0644);
        }
        zip.concluir();
        return std::nullopt;
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Erro ao gerar arquivo ") + destino + QStringLiteral(" - ") +
                   textoDaFalha(falha));
        return textoDaFalha(falha);
    }
}

QCoro::Task<std::optional<QString>> PacoteDownload::gerarZip(QString destino, QStringList caminhos,
                                                             bool addArquivoInfoAdicional)
{
    // The future is a named local: GCC 12 mishandles temporaries inside co_await expressions.
    QFuture<std::optional<QString>> futuro =
        QtConcurrent::run(&PacoteDownload::_zipFile, destino, caminhos, addArquivoInfoAdicional);
    const std::optional<QString> falha = co_await futuro;
    if (!falha)
        logger().i(QStringLiteral("Arquivo ") + destino + QStringLiteral(" atualizado com sucesso [") +
                   isoLocal(modificacaoMicros(destino)) + QStringLiteral("]."));
    co_return falha;
}

QCoro::Task<bool> PacoteDownload::zipFiles(QString destino, QStringList caminhos,
                                           bool addArquivoInfoAdicional)
{
    QCoro::Task<std::optional<QString>> tarefa = gerarZip(destino, caminhos, addArquivoInfoAdicional);
    co_return !(co_await std::move(tarefa));
}

namespace {

ResultadoPacote resultadoDe(const std::optional<QString> &falha)
{
    return falha ? ResultadoPacote{EstadoPacote::Falhou, *falha} : ResultadoPacote{EstadoPacote::Gerado, {}};
}

ResultadoPacote ignorado(const QString &motivo)
{
    return ResultadoPacote{EstadoPacote::Ignorado, motivo};
}

} // namespace

QCoro::Task<bool> PacoteDownload::zipFilesOfPath(QString destino, QStringList nomes,
                                                 std::optional<QString> pasta)
{
    if (!pasta || !QFileInfo(*pasta).isDir())
        co_return false;
    QStringList caminhos;
    for (const QString &nome : nomes)
        caminhos << juntarPaths(*pasta, nome);
    co_return co_await zipFiles(destino, caminhos);
}

QString PacoteGeral::getFileDownload() const
{
    return ConfiguracaoRetaguarda::getZipEnvioName();
}
QString PacoteImagem::getFileDownload() const
{
    return ConfiguracaoRetaguarda::getUpdateImagens();
}
QString PacotePropaganda::getFileDownload() const
{
    return ConfiguracaoRetaguarda::getUpdatePropaganda();
}
QString PacoteProdutos::getFileDownload() const
{
    return ConfiguracaoRetaguarda::getUpdateProduto();
}

PlanoPacote PacoteGeral::plano() const
{
    const auto csv = getParametroPastaCSV();
    auto imagens = getParametroPastaImage();
    const auto propaganda = getParametroPastaPropaganda();
    const QString ajustadas = getParametroPastaImagesAjustadasTemporary();
    if (QFileInfo(ajustadas).isDir())
        imagens = ajustadas;
    if (!csv || !imagens || !propaganda)
        return {QStringLiteral("pasta de dados não definida"), {}};
    QStringList ausentes;
    for (const QString &pasta : {*csv, *imagens, *propaganda}) {
        if (!QFileInfo(pasta).isDir())
            ausentes << pasta;
    }
    if (!ausentes.isEmpty())
        return {QStringLiteral("pasta ausente: ") + ausentes.join(QStringLiteral(", ")), {}};
    return {std::nullopt, {*csv, *imagens, *propaganda}};
}

QCoro::Task<ResultadoPacote> PacoteDownload::gerarDoPlano(std::optional<QString> destino,
                                                          bool addArquivoInfoAdicional) const
{
    const PlanoPacote p = plano();
    if (p.ignorado)
        co_return ignorado(*p.ignorado);
    QCoro::Task<std::optional<QString>> tarefa =
        gerarZip(destino ? *destino : getFileDownload(), p.caminhos, addArquivoInfoAdicional);
    co_return resultadoDe(co_await std::move(tarefa));
}

QCoro::Task<ResultadoPacote> PacoteGeral::prepararPacote(bool addArquivoInfoAdicional,
                                                         std::optional<QString> exportTargetZipFile) const
{
    return gerarDoPlano(std::move(exportTargetZipFile), addArquivoInfoAdicional);
}

PlanoPacote PacoteImagem::plano() const
{
    return {std::nullopt, {getParametroPastaImagesAjustadasTemporary()}};
}

QCoro::Task<ResultadoPacote> PacoteImagem::prepararPacote() const
{
    return gerarDoPlano();
}

PlanoPacote PacotePropaganda::plano() const
{
    const auto csv = getParametroPastaCSV();
    if (!csv)
        return {QStringLiteral("pasta de dados não definida"), {}};
    QStringList caminhos;
    for (const QString &nome : listaCSVCampanha())
        caminhos << juntarPaths(*csv, nome);
    caminhos << getParametroPastaPropaganda().value_or(QString());
    return {std::nullopt, caminhos};
}

QCoro::Task<ResultadoPacote> PacotePropaganda::prepararPacote() const
{
    return gerarDoPlano();
}

PlanoPacote PacoteProdutos::plano() const
{
    const auto csv = getParametroPastaCSV();
    if (!csv)
        return {QStringLiteral("pasta de dados não definida"), {}};
    if (!QFileInfo(*csv).isDir())
        return {QStringLiteral("pasta ausente: ") + *csv, {}};
    QStringList caminhos;
    for (const QString &nome : listaCSVProdutos())
        caminhos << juntarPaths(*csv, nome);
    return {std::nullopt, caminhos};
}

QCoro::Task<ResultadoPacote> PacoteProdutos::prepararPacote() const
{
    return gerarDoPlano();
}
