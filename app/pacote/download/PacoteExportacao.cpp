/*
 * Exports the data as export.lvz and replaces the data folder with the content of such an archive.
 * Export adjusts the images, builds the ZIP under a .part name and renames it into place. Import
 * checks the whole archive directory, extracts beside the data folder on a worker thread,
 * completes the sub-folders and swaps the result in. Failures are thrown up to executarExportacao
 * and executarImportacao, which log them and return them in a DesfechoOperacao. Both share one
 * progress bar, which the worker reaches only through queued messages.
 */
#include "pacote/download/PacoteExportacao.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "base/pontoDeParada.h"
#include "base/tarefas.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/arquivosUtils.h"
#include "pacote/download/restosOperacoes.h"
#include "pacote/download/trocaDados.h"
#include "pacote/midias/gerenciarAlteracoes.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "utils/progresso/PercentBarController.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

namespace {

const QString kExportLvz = QStringLiteral("export.lvz");

struct EntradaArquivo
{
    QString nome;
    bool pasta = false;
    QDateTime quando;
    quint64 tamanho = 0; // uncompressed, as the archive declares it
};

QDateTime dataDeDos(const tm_unz &t)
{
    // The archive library counts months from 0 and gives the full year: tm_year 2024 with tm_mon 2
    // is March 2024. A date outside the calendar gives an invalid QDateTime, which extraction
    // skips.
    return QDateTime(QDate(int(t.tm_year), int(t.tm_mon) + 1, int(t.tm_mday)),
                     QTime(int(t.tm_hour), int(t.tm_min), int(t.tm_sec)));
}

// Refuses empty names, absolute paths, drive prefixes and any ".." component, with either slash as
// separator. "fotos/../../x" is refused, while "a..b/c" passes because the dots are only part of a
// name.
bool nomeEntradaSeguro(const QString &nome)
{
    static const QRegularExpression unidade(QStringLiteral("^[A-Za-z]:"));
    if (nome.isEmpty() || nome.startsWith(QLatin1Char('/')) || nome.startsWith(QLatin1Char('\\')) ||
        unidade.match(nome).hasMatch())
        return false;
    static const QRegularExpression separadores(QStringLiteral("[/\\\\]"));
    for (const QString &parte : nome.split(separadores)) {
        if (parte == QLatin1String(".."))
            return false;
    }
    return true;
}

// Reads the directory of the archive and refuses it as a whole when one entry is unsafe.
QList<EntradaArquivo> validarEntradas(unzFile uf, const QString &arquivo)
{
    QList<EntradaArquivo> entradas;
    int r = unzGoToFirstFile(uf);
    while (r == UNZ_OK) {
        unz_file_info64 info;
        char nome[4096];
        if (unzGetCurrentFileInfo64(uf, &info, nome, sizeof nome, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw Excecao(QStringLiteral("Arquivo de importação corrompido: ") + arquivo);
        const QString texto = QString::fromUtf8(nome);
        // A name cut at a NUL (or at the buffer) would extract under another name than the
        // archive lists.
        if (info.size_filename >= sizeof nome || std::strlen(nome) != info.size_filename)
            throw Excecao(QStringLiteral("Arquivo de importação com caminho inválido recusado: ") + texto);
        // The high byte says which system made the entry; only for Unix are the upper 16 bits of
        // the attributes read as a file mode. Mode 0120777 masked by S_IFMT gives S_IFLNK.
        // Extraction here writes plain files, so a link would come out as a file holding its
        // target's path.
        const bool feitoEmUnix = (info.version >> 8) == 3;
        const quint32 modo = quint32(info.external_fa >> 16);
        if (feitoEmUnix && (modo & S_IFMT) == S_IFLNK)
            throw Excecao(QStringLiteral("Arquivo de importação com link simbólico recusado: ") + texto);
        if (!nomeEntradaSeguro(texto))
            throw Excecao(QStringLiteral("Arquivo de importação com caminho inválido recusado: ") + texto);
        if (info.flag & 1)
            throw Excecao(QStringLiteral("Arquivo de importação com entrada criptografada: ") + texto);
        entradas << EntradaArquivo{texto,
                                   texto.endsWith(QLatin1Char('/')) || texto.endsWith(QLatin1Char('\\')),
                                   dataDeDos(info.tmu_date), quint64(info.uncompressed_size)};
        r = unzGoToNextFile(uf);
    }
    if (r != UNZ_END_OF_LIST_OF_FILE)
        throw Excecao(QStringLiteral("Arquivo de importação corrompido: ") + arquivo);
    return entradas;
}

// Writes the entry on which the archive is positioned, in blocks, to a new or truncated file. The
// caller has already validated the name and stays responsible for moving to the next entry.
void extrairEntradaAtual(unzFile uf, const QString &destino, quint64 declarado)
{
    criarPasta(QFileInfo(destino).absolutePath());
    const int fd =
        ::open(QFile::encodeName(destino).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao criar"), destino, errno);
    struct Fechar
    {
        int fd;
        ~Fechar() { ::close(fd); }
    } fechar{fd};
    if (unzOpenCurrentFile(uf) != UNZ_OK)
        throw Excecao(QStringLiteral("Falha ao extrair ") + destino);
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    quint64 total = 0;
    for (;;) {
        const int lidos = unzReadCurrentFile(uf, bloco.data(), static_cast<unsigned>(bloco.size()));
        if (lidos < 0) {
            unzCloseCurrentFile(uf);
            throw Excecao(QStringLiteral("Falha ao extrair ") + destino);
        }
        if (lidos == 0)
            break;
        // The free-space check trusted the declared size: an entry that grows past it is a lie.
        total += quint64(lidos);
        // Tested before the block is written: with 100 bytes declared, a running total of 100
        // passes and 101 stops the import without that block reaching the disk.
        if (total > declarado) {
            unzCloseCurrentFile(uf);
            throw Excecao(
                QStringLiteral("Arquivo de importação corrompido (entrada maior que o declarado): ") +
                destino);
        }
        // write may take only part of the block. If it takes 4096 of 1048576 bytes, p moves by
        // 4096 and the next call offers the remaining 1044480; an interrupted call is repeated
        // from the same place.
        for (const char *p = bloco.constData(), *fim = p + lidos; p < fim;) {
            const ssize_t n = ::write(fd, p, size_t(fim - p));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Saved before unzCloseCurrentFile can change errno. A write of 0 bytes sets no
                // error, so it is reported as a full disk.
                const int erro = n < 0 ? errno : ENOSPC;
                unzCloseCurrentFile(uf);
                lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), destino, erro);
            }
            p += n;
        }
    }
    // Also checks the CRC of the entry.
    if (unzCloseCurrentFile(uf) != UNZ_OK)
        throw Excecao(QStringLiteral("Falha ao extrair ") + destino + QStringLiteral(" (dados corrompidos)"));
}

// Copies a folder tree, hidden entries included. An existing target file makes it fail, since
// QFile::copy does not overwrite, so the destination has to be cleared first.
void copiarPasta(const QString &origem, const QString &destino)
{
    if (!QDir().mkpath(destino))
        throw Excecao(QStringLiteral("Falha ao criar ") + destino);
    const QFileInfoList itens =
        QDir(origem).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &item : itens) {
        const QString alvo = destino + QLatin1Char('/') + item.fileName();
        // Links to folders are not descended into, so a link back to a parent cannot make the
        // recursion endless.
        if (item.isDir() && !item.isSymLink())
            copiarPasta(item.filePath(), alvo);
        else if (!QFile::copy(item.filePath(), alvo))
            throw Excecao(QStringLiteral("Falha ao copiar ") + item.filePath() + QStringLiteral(" para ") +
                          alvo);
    }
}

} // namespace

QCoro::Task<QList<ImagemIgnorada>> PacoteExportacao::prepararPacote(QString destino)
{
    PercentBarController &progresso = progressImportOrExportController();
    const auto imagens = getParametroPastaImage();
    if (!imagens)
        throw Excecao(QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
    const QString ajustadas = getParametroPastaImagesAjustadasTemporary();
    progresso.progredirEtapa(QStringLiteral("Ajustando imagens..."));
    // The images have to be adjusted before the package is planned: PacoteGeral::plano looks for
    // the adjusted folder and takes it in place of the originals.
    const QStringList arquivos = co_await prepareAdjust(*imagens, ajustadas, &progresso);
    const QList<ImagemIgnorada> ignoradas = co_await adjustImagesInBatches(ajustadas, arquivos, &progresso);
    progresso.progredirEtapa(QStringLiteral("Preparando pacote..."));
    const PacoteGeral geral;
    const std::optional<QString> alvo = destino;
    const ResultadoPacote resultado = co_await geral.prepararPacote(true, alvo);
    if (resultado.estado != EstadoPacote::Gerado)
        throw Excecao(QStringLiteral("Arquivo de exportação não gerado: ") + resultado.motivo);
    co_return ignoradas;
}

QCoro::Task<QList<ImagemIgnorada>> PacoteExportacao::exportarArquivoDados(QString pasta)
{
    // The part is in the same folder as the final file, so the rename can replace an earlier
    // export.lvz in a single step. Until then the earlier export stays complete.
    const QString parte = juntarPaths(pasta, kExportLvz + QStringLiteral(".part"));
    // A run killed before the end leaves the part where the next data operation finds it.
    lembrarExportacaoEmCurso(parte);
    QList<ImagemIgnorada> ignoradas;
    try {
        ignoradas = co_await prepararPacote(parte);
        progressImportOrExportController().progredirEtapa(QStringLiteral("Exportando arquivo..."));
        if (!QFileInfo(parte).isFile())
            throw Excecao(QStringLiteral("Arquivo de exportação não gerado: ") + parte +
                          QStringLiteral(" não existe mais."));
        const QString final = juntarPaths(pasta, kExportLvz);
        if (::rename(QFile::encodeName(parte).constData(), QFile::encodeName(final).constData()) != 0) {
            // Kept before QFile::remove, which may overwrite errno.
            const int erro = errno;
            QFile::remove(parte);
            lancarFalhaArquivo(QStringLiteral("Falha ao mover ") + parte + QStringLiteral(" para"), final,
                               erro);
        }
        sincronizarPasta(pasta);
    } catch (...) {
        esquecerExportacaoEmCurso();
        throw;
    }
    esquecerExportacaoEmCurso();
    co_return ignoradas;
}

// Works in two passes over the archive: the first validates the names and adds up the sizes, the
// second extracts. An unsafe name or a lack of space is found before temp is touched.
void PacoteExportacao::extractToTempDir(const QString &arquivo, const QString &temp)
{
    unzFile uf = unzOpen64(QFile::encodeName(arquivo).constData());
    if (!uf)
        throw Excecao(QStringLiteral("Arquivo de importação inválido (não é um ZIP): ") + arquivo);
    try {
        const QList<EntradaArquivo> entradas = validarEntradas(uf, arquivo);
        // The sum bounds what extraction can write, because extrairEntradaAtual stops an entry
        // that passes its declared size.
        quint64 total = 0;
        for (const EntradaArquivo &entrada : entradas)
            total += entrada.tamanho;
        // Asked of the parent, as temp may not exist yet. A negative answer skips the check.
        const qint64 livre = espacoLivre(QFileInfo(temp).absolutePath());
        if (livre >= 0 && total > quint64(livre)) {
            // Rounds up to whole megabytes: 1 byte shows as 1, and 1048577 bytes show as 2.
            const auto mb = [](quint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
            throw Excecao(
                QStringLiteral("Espaço insuficiente para importar: os dados ocupam %1 MB e há %2 MB "
                               "livres em %3. Nada foi alterado.")
                    .arg(mb(total), mb(quint64(livre)), QFileInfo(temp).absolutePath()));
        }
        QDir(temp).removeRecursively();
        criarPasta(temp);
        // The closing slash matters in the prefix test below: without it, "/d/temporario/x" would
        // count as inside "/d/temp".
        const QString raiz = QDir(temp).absolutePath() + QLatin1Char('/');
        int r = unzGoToFirstFile(uf);
        // The list and the archive advance together, so each turn has to end with unzGoToNextFile;
        // otherwise a name would receive another entry's data.
        for (const EntradaArquivo &entrada : entradas) {
            if (r != UNZ_OK)
                throw Excecao(QStringLiteral("Arquivo de importação corrompido: ") + arquivo);
            QString relativo = entrada.nome;
            relativo.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString alvo = QDir::cleanPath(raiz + relativo);
            if (!(alvo + QLatin1Char('/')).startsWith(raiz))
                throw Excecao(QStringLiteral("Arquivo de importação com caminho inválido recusado: ") +
                              entrada.nome);
            if (entrada.pasta) {
                criarPasta(alvo);
            } else {
                extrairEntradaAtual(uf, alvo, entrada.tamanho);
                QFile f(alvo);
                // ReadWrite keeps the content just written. Failing to set the time does not stop
                // the import; the file then keeps its extraction time.
                if (f.open(QIODevice::ReadWrite) && entrada.quando.isValid())
                    f.setFileTime(entrada.quando, QFileDevice::FileModificationTime);
            }
            r = unzGoToNextFile(uf);
        }
    } catch (...) {
        unzClose(uf);
        throw;
    }
    unzClose(uf);
    // One flush of the file system for every file and folder extracted, before any rename
    // makes them the data.
    sincronizarSistemaDeArquivos(temp);
}

void PacoteExportacao::cleanCurrentData(const std::optional<QString> &pasta)
{
    if (pasta && QFileInfo(*pasta).isDir() && !QDir(*pasta).removeRecursively())
        throw Excecao(QStringLiteral("Falha ao remover ") + *pasta);
}

void PacoteExportacao::tryToRename(const QString &origem, const QString &destino, int prazoMs, int esperaMs)
{
    if (renomearComEspera(origem, destino, prazoMs, esperaMs))
        return;
    // Another file system: a rename cannot work there, so copy and drop the source.
    QDir(destino).removeRecursively();
    // The destination was emptied first because copiarPasta does not overwrite; a partial copy
    // from an earlier try would make it fail.
    copiarPasta(origem, destino);
    sincronizarSistemaDeArquivos(destino);
    QDir(origem).removeRecursively();
}

// Blocks while it extracts and swaps, so it is run on a worker; aviso is called on that same
// thread, which leaves it to the caller to reach the interface thread.
void PacoteExportacao::substituirDados(const QString &arquivo, const std::optional<QString> &pastaDados,
                                       const std::function<void(QString)> &aviso)
{
    if (!pastaDados)
        throw Excecao(QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
    // The new data is extracted beside the data folder, on its own file system, made complete
    // there and swapped in by renames: a failure before the swap leaves the old data untouched,
    // one during the swap puts it back, and a kill at any point leaves the old data or the new
    // complete for the next data operation (or start) to settle.
    const PastasTrocaDados p(*pastaDados);
    recuperarTrocaDados(p.dados);
    try {
        extractToTempDir(arquivo, p.extraindo);
        pontoDeParada("extraida");
        // Whatever can fail is done on the copy: an entry named like a sub-folder that is not
        // a folder fails here, with the old data still in place.
        criarSubPastasEm(p.extraindo);
        // The flush inside extractToTempDir came before the sub-folders were made, so they need
        // this second one ahead of the rename.
        sincronizarSistemaDeArquivos(p.extraindo);
        tryToRename(p.extraindo, p.importada);
        pontoDeParada("importada");
        aviso(QStringLiteral("Copiando pacote..."));
        trocarDados(p);
    } catch (...) {
        QDir(p.extraindo).removeRecursively();
        QDir(p.importada).removeRecursively();
        throw;
    }
}

QCoro::Task<> PacoteExportacao::importarArquivoDados(QString arquivo)
{
    PercentBarController &progresso = progressImportOrExportController();
    const std::optional<QString> dados = getParametroPastaUnificada().getParametro();
    progresso.progredirEtapa(QStringLiteral("Extraindo os dados..."));

    // Belongs to the thread that runs the coroutine here, so the calls queued to it from the
    // worker run there, and the worker does not touch progresso itself.
    QObject receptor;
    auto *destino = &receptor;
    const QString caminho = arquivo;
    // co_await is not allowed inside a catch block, so the exception is kept until the pending
    // messages have been handled.
    std::exception_ptr falha;
    try {
        // The future is a named local: GCC 12 destroys temporaries of a co_await expression
        // (here the lambda with its captures) twice.
        QFuture<void> futuro = QtConcurrent::run([caminho, dados, destino, &progresso]() {
            substituirDados(caminho, dados, [destino, &progresso](QString texto) {
                QMetaObject::invokeMethod(
                    destino, [&progresso, texto]() { progresso.progredirEtapa(texto); },
                    Qt::QueuedConnection);
            });
        });
        co_await futuro;
    } catch (...) {
        falha = std::current_exception();
    }
    // Destroying receptor discards the messages still queued for it; they are drained first, after
    // a failure too.
    co_await esvaziarMensagens(&receptor);
    if (falha)
        std::rethrow_exception(falha);
}

QCoro::Task<DesfechoOperacao> executarExportacao(QString pasta)
{
    logger().i(QStringLiteral("Pasta para exportação selecionada: [") + pasta + QStringLiteral("]."));
    PercentBarController &progresso = progressImportOrExportController();
    DesfechoOperacao desfecho;
    try {
        // Three steps match the progredirEtapa calls of the export: adjusting, packing and moving.
        progresso.initialSettingsBarraDeProgresso(3, QStringLiteral("Exportando"));
        progresso.setShowPercentBar(true);
        desfecho.imagensIgnoradas = co_await PacoteExportacao::exportarArquivoDados(pasta);
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha no processo de exportação - ") + textoDaFalha(falha));
        desfecho.falha = textoDaFalha(falha);
    }
    progresso.setShowPercentBar(false);
    co_return desfecho;
}

QCoro::Task<DesfechoOperacao> executarImportacao(QString arquivo)
{
    PercentBarController &progresso = progressImportOrExportController();
    DesfechoOperacao desfecho;
    try {
        // Two steps: the extraction announced by importarArquivoDados and the copy announced
        // through aviso.
        progresso.initialSettingsBarraDeProgresso(2, QStringLiteral("Importando"));
        progresso.setShowPercentBar(true);
        co_await PacoteExportacao::importarArquivoDados(arquivo);
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha no processo de importação - ") + textoDaFalha(falha));
        desfecho.falha = textoDaFalha(falha);
    }
    progresso.setShowPercentBar(false);
    // Logged after a failure as well, so it marks the end of the run and not its success.
    logger().i(QStringLiteral("Importação finalizada."));
    co_return desfecho;
}
