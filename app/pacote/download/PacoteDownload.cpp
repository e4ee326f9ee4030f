/*
 * Builds the ZIP packages offered for download and answers for the file each one is held in. Each
 * package type supplies a plan, either source paths or a reason to skip; gerarDoPlano turns it
 * into a ZIP through gerarZip, which runs _zipFile on a worker thread and awaits it. Failures
 * travel as an optional text, absent meaning success, until they become a ResultadoPacote or a
 * bool. When a record of entries is requested, _zipFile can copy unchanged entries from the
 * package already in place instead of reading their sources.
 */
#include "pacote/download/PacoteDownload.h"

#include "base/Excecao.h"
#include "base/dataHora.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/RegistroIdentidades.h"
#include "pacote/ZipEscritor.h"
#include "pacote/arquivosUtils.h"
#include "pacote/download/zipIncremental.h"
#include "pacote/pastaDados.h"
#include "pacote/tiposArquivos.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>

bool PacoteDownload::exists() const
{
    return QFileInfo(getFileDownload()).isFile();
}

// The caller owns the opened device; null means that the file is missing or cannot be read.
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
    // Microseconds are cut to milliseconds: 1700000000123456 gives "1700000000123", and two writes
    // within the same millisecond share one stamp.
    return QString::number(micros / 1000);
}

QByteArray PacoteDownload::conteudoInfoPacote(qint64 agora)
{
    const QString texto = QStringLiteral("Versão LVX: ") + PastaDados::kVersao +
                          QStringLiteral("\nData do Pacote Gerado: ") + isoLocal(agora, QLatin1Char(' ')) +
                          QLatin1Char('\n');
    return texto.toLatin1();
}

// Tries the incremental build first when allowed, and falls back to a full build. Standard
// exceptions are turned into the answered text here, so the awaiting side tests a value and needs
// no catch for them.
std::optional<QString> PacoteDownload::_zipFile(const QString &destino, const QStringList &caminhos,
                                                bool addArquivoInfoAdicional, const OpcoesZip &opcoes)
{
    logger().i(QStringLiteral("Gerando pacote ") + destino + QStringLiteral(" com os arquivos [(") +
               QString::number(caminhos.size()) + QStringLiteral(") ") +
               caminhos.mid(0, 5).join(QLatin1Char(',')) + QStringLiteral(" ...]"));
    try {
        const QList<EntradaPacote> entradas = entradasDoPacote(caminhos);
        // A package that gets infosPacote.txt is neither recorded nor built from an earlier one,
        // even when a record path is given.
        const bool registrar = !opcoes.registroEntradas.isEmpty() && !addArquivoInfoAdicional;
        std::optional<ZipMontado> montado;
        // Reuse is optional: when no record can be read, or montarZipReaproveitando answers
        // nothing, montado stays absent and the full build below runs.
        if (registrar && opcoes.reaproveitar) {
            if (const auto anterior = lerRegistroEntradas(opcoes.registroEntradas))
                montado = montarZipReaproveitando(destino, entradas, *anterior);
        }
        RegistroEntradas registro;
        if (montado) {
            logger().i(QStringLiteral("Pacote %1: %2 de %3 arquivos copiados do pacote anterior.")
                           .arg(destino)
                           .arg(montado->copiadas)
                           .arg(montado->copiadas + montado->lidas));
            registro = std::move(montado->registro);
        } else {
            ZipEscritor zip(destino);
            for (const EntradaPacote &entrada : entradas) {
                if (entrada.pasta) {
                    zip.adicionarPasta(entrada.caminho, entrada.nome);
                } else if (const auto lida = zip.adicionarArquivo(entrada.caminho, entrada.nome)) {
                    // Only files for which adicionarArquivo answers a value enter the record;
                    // folder entries do not.
                    registro.entradas.insert(entrada.nome, *lida);
                }
            }
            if (addArquivoInfoAdicional) {
                const qint64 agora = agoraMicros();
                // One instant serves both the text and the entry's time; it is in microseconds, so
                // it is divided by 1000 for QDateTime.
                zip.adicionarBytes(QStringLiteral("infosPacote.txt"), conteudoInfoPacote(agora),
                                   QDateTime::fromMSecsSinceEpoch(agora / 1000), 0644);
            }
            zip.concluir();
        }
        if (registrar) {
            // Tied to the file as it now is; without it the next build reads every entry again.
            try {
                // Read after the ZIP is finished, since the identity has to be that of the new
                // file.
                const auto pacote = identidadeConteudoDe(destino);
                if (!pacote)
                    throw Excecao(QStringLiteral("pacote ausente"));
                registro.pacote = *pacote;
                gravarRegistroEntradas(opcoes.registroEntradas, registro);
            } catch (const std::exception &falha) {
                // The package is already written at this point, so a lost record costs a warning
                // and the build still answers success.
                logger().w(QStringLiteral("Registro das entradas de ") + destino +
                           QStringLiteral(" não gravado: ") + textoDaFalha(falha));
            }
        }
        return std::nullopt;
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Erro ao gerar arquivo ") + destino + QStringLiteral(" - ") +
                   textoDaFalha(falha));
        return textoDaFalha(falha);
    }
}

// Parameters are taken by value because a coroutine outlives the call expression: references to
// the caller's temporaries could dangle after the first suspension.
QCoro::Task<std::optional<QString>> PacoteDownload::gerarZip(QString destino, QStringList caminhos,
                                                             bool addArquivoInfoAdicional, OpcoesZip opcoes)
{
    // The future is a named local: GCC 12 mishandles temporaries inside co_await expressions.
    QFuture<std::optional<QString>> futuro =
        QtConcurrent::run(&PacoteDownload::_zipFile, destino, caminhos, addArquivoInfoAdicional, opcoes);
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
    // An absent failure text is the success case, hence the negation.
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
    // Only the folder is checked here; the names are joined to it without testing that each file
    // exists.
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
    // Adjusted images replace the originals when their folder exists, so an export that has just
    // adjusted them packs the adjusted copies.
    if (QFileInfo(ajustadas).isDir())
        imagens = ajustadas;
    if (!csv || !imagens || !propaganda)
        return {QStringLiteral("pasta de dados não definida"), {}};
    // The missing folders are gathered first, so that one message names them together.
    QStringList ausentes;
    for (const QString &pasta : {*csv, *imagens, *propaganda}) {
        if (!QFileInfo(pasta).isDir())
            ausentes << pasta;
    }
    if (!ausentes.isEmpty())
        return {QStringLiteral("pasta ausente: ") + ausentes.join(QStringLiteral(", ")), {}};
    return {std::nullopt, {*csv, *imagens, *propaganda}};
}

// The package object must outlive the returned task, which reads it through this. A skipped plan
// returns before gerarZip, so no existing package file is touched.
QCoro::Task<ResultadoPacote> PacoteDownload::gerarDoPlano(std::optional<QString> destino,
                                                          bool addArquivoInfoAdicional,
                                                          OpcoesZip opcoes) const
{
    const PlanoPacote p = plano();
    if (p.ignorado)
        co_return ignorado(*p.ignorado);
    QCoro::Task<std::optional<QString>> tarefa = gerarZip(destino ? *destino : getFileDownload(), p.caminhos,
                                                          addArquivoInfoAdicional, std::move(opcoes));
    co_return resultadoDe(co_await std::move(tarefa));
}

QCoro::Task<ResultadoPacote> PacoteGeral::prepararPacote(bool addArquivoInfoAdicional,
                                                         std::optional<QString> exportTargetZipFile,
                                                         OpcoesZip opcoes) const
{
    // Hands back the inner task without being a coroutine itself; the arguments are moved on into
    // that task.
    return gerarDoPlano(std::move(exportTargetZipFile), addArquivoInfoAdicional, std::move(opcoes));
}

PlanoPacote PacoteImagem::plano() const
{
    // This plan has no skip case: the folder path goes to the ZIP step as it is.
    return {std::nullopt, {getParametroPastaImagesAjustadasTemporary()}};
}

QCoro::Task<ResultadoPacote> PacoteImagem::prepararPacote(OpcoesZip opcoes) const
{
    return gerarDoPlano(std::nullopt, false, std::move(opcoes));
}

// Campaign CSV files come first, the propaganda folder last; only an undefined data folder skips
// the package.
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

QCoro::Task<ResultadoPacote> PacotePropaganda::prepararPacote(OpcoesZip opcoes) const
{
    return gerarDoPlano(std::nullopt, false, std::move(opcoes));
}

PlanoPacote PacoteProdutos::plano() const
{
    const auto csv = getParametroPastaCSV();
    if (!csv)
        return {QStringLiteral("pasta de dados não definida"), {}};
    // Checked here so that a missing folder is reported as skipped and not as a failed build.
    if (!QFileInfo(*csv).isDir())
        return {QStringLiteral("pasta ausente: ") + *csv, {}};
    QStringList caminhos;
    for (const QString &nome : listaCSVProdutos())
        caminhos << juntarPaths(*csv, nome);
    return {std::nullopt, caminhos};
}

QCoro::Task<ResultadoPacote> PacoteProdutos::prepararPacote(OpcoesZip opcoes) const
{
    return gerarDoPlano(std::nullopt, false, std::move(opcoes));
}
