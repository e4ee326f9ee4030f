/*
 * Removes what an interrupted data operation left on disk, and keeps the note that lets an
 * unfinished export be found. lembrarExportacaoEmCurso stores the partial file's path and
 * esquecerExportacaoEmCurso deletes the note; if the process dies in between, the note survives
 * and limparRestosDeOperacoes acts on it. That pass also ends a half-done data swap and sweeps
 * temporaries by name, which cannot tell a live one from a dead one, so no other operation may be
 * running.
 */
#include "pacote/download/restosOperacoes.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "base/pastaUsuario.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/download/trocaDados.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Our temporaries of files written by name: "<name>.tmp<1-8 hex digits>".
const QRegularExpression &padraoTemporario()
{
    // The leading dot asks for at least one character before the suffix: "a.tmp1f" matches,
    // ".tmp1f" does not.
    static const QRegularExpression padrao(QStringLiteral(".\\.tmp[0-9a-f]{1,8}$"));
    return padrao;
}
// In the data folder, which also holds the user's own files, only those of the files we write there.
const QRegularExpression &padraoTemporarioDados()
{
    // Anchored at both ends: "x.csv.tmp3a" matches, "notas.txt.tmp3a" is left alone.
    static const QRegularExpression padrao(
        QStringLiteral("^(\\.version\\.txt|.+\\.csv|infosPacote\\.txt)\\.tmp[0-9a-f]{1,8}$"));
    return padrao;
}

void removerTemporarios(const QString &pasta, bool subpastas,
                        const QRegularExpression &padrao = padraoTemporario())
{
    if (!QFileInfo(pasta).isDir())
        return;
    // Without FollowSymlinks linked folders are not entered, so the sweep stays inside this tree.
    // Hidden is needed for names such as ".version.txt.tmp3a".
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    subpastas ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString caminho = it.next();
        if (padrao.match(it.fileName()).hasMatch()) {
            logger().i(QStringLiteral("Removendo temporário de uma operação interrompida: ") + caminho);
            QFile::remove(caminho);
        }
    }
}

QString registroExportacao()
{
    // Empty when there is no per-user folder; the callers then do without the note.
    const auto pasta = pastaAplicacaoUsuario();
    return pasta ? *pasta + QStringLiteral("/exportacao-em-curso.txt") : QString();
}

void removerExportacaoInterrompida()
{
    const QString registro = registroExportacao();
    const QFileInfo info(registro);
    // exists() follows links and is false for a dangling one; isSymLink lets that case reach the
    // refusal below and be logged.
    if (registro.isEmpty() || (!info.exists() && !info.isSymLink()))
        return;
    QString motivo;
    const int fd = abrirArquivoProprio(registro, O_RDONLY, motivo);
    if (fd < 0) {
        // Whatever is there is not ours to follow: it never names a file for us to delete.
        logger().w(QStringLiteral("Registro de exportação ") + registro + QStringLiteral(" ignorado: ") +
                   motivo);
        return;
    }
    QFile arquivo;
    QString parcial;
    if (arquivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        parcial = QString::fromUtf8(arquivo.readAll()).trimmed();
    else
        ::close(fd);
    arquivo.close();
    if (!parcial.isEmpty()) {
        const QFileInfo infoParcial(parcial);
        if (infoParcial.isFile()) {
            logger().i(QStringLiteral("Removendo exportação interrompida: ") + parcial);
            QFile::remove(parcial);
        }
        // Searched even when the partial file is gone, since its temporaries may have outlived it.
        const QDir pasta = infoParcial.absoluteDir();
        for (const QString &nome : pasta.entryList(QDir::Files | QDir::Hidden)) {
            if (ehTemporarioDe(nome, infoParcial.fileName()))
                QFile::remove(pasta.filePath(nome));
        }
    }
    // Last, so that a run killed during this cleanup finds the note again and repeats it.
    QFile::remove(registro);
}

} // namespace

void lembrarExportacaoEmCurso(const QString &arquivoParcial)
{
    const QString registro = registroExportacao();
    if (registro.isEmpty())
        return;
    QString motivo;
    const int fd = abrirArquivoProprio(registro, O_WRONLY | O_CREAT | O_TRUNC, motivo);
    if (fd < 0)
        throw Excecao(QStringLiteral("Não foi possível registrar a exportação em ") + registro +
                      QStringLiteral(": ") + motivo);
    // Absolute, because the process that cleans up may have another working directory.
    const QByteArray texto = QFileInfo(arquivoParcial).absoluteFilePath().toUtf8();
    // Holds the write's error apart from errno, which close may change before it is reported.
    int erro = 0;
    const bool ok = escreverTudo(fd, texto.constData(), texto.size(), erro);
    ::close(fd);
    if (!ok)
        lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), registro, erro);
}

void esquecerExportacaoEmCurso()
{
    const QString registro = registroExportacao();
    if (!registro.isEmpty())
        QFile::remove(registro);
}

void limparRestosDeOperacoes()
{
    // A step that throws skips the ones after it; the failure is logged and not passed on to the
    // caller.
    try {
        removerExportacaoInterrompida();
        removerPastaInterrompida(ConfiguracaoRetaguarda::getTempDirImportName());
        removerTemporarios(ConfiguracaoRetaguarda::getPathSelecionados(), true);
        removerTemporarios(getParametroPastaImagesAjustadasTemporary(), true);
        if (const std::optional<QString> dados = getParametroPastaUnificada().getParametro()) {
            // Before the sweep, because it may rename another copy into the data folder's place,
            // and that copy is the one to sweep.
            recuperarTrocaDados(*dados);
            removerTemporarios(*dados, true, padraoTemporarioDados());
        }
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao limpar restos de operações interrompidas - ") +
                   textoDaFalha(falha));
    }
}
