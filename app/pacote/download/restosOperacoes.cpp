#include "pacote/download/restosOperacoes.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "base/pastaUsuario.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

namespace {

bool existe(const QString &caminho)
{
    return QFileInfo::exists(caminho) || QFileInfo(caminho).isSymLink();
}

void removerPasta(const QString &caminho)
{
    if (!QFileInfo(caminho).isDir())
        return;
    logger().i(QStringLiteral("Removendo restos de uma operação interrompida: ") + caminho);
    if (!QDir(caminho).removeRecursively())
        logger().w(QStringLiteral("Não foi possível remover ") + caminho);
}

void renomear(const QString &de, const QString &para)
{
    if (::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao renomear ") + de + QStringLiteral(" para"), para, errno);
}

// Our temporaries of files written by name: "<name>.tmp<1-8 hex digits>".
const QRegularExpression &padraoTemporario()
{
    static const QRegularExpression padrao(QStringLiteral(".\\.tmp[0-9a-f]{1,8}$"));
    return padrao;
}
// In the data folder, which also holds the user's own files, only those of the files we write there.
const QRegularExpression &padraoTemporarioDados()
{
    static const QRegularExpression padrao(
        QStringLiteral("^(\\.version\\.txt|.+\\.csv|infosPacote\\.txt)\\.tmp[0-9a-f]{1,8}$"));
    return padrao;
}

void removerTemporarios(const QString &pasta, bool subpastas,
                        const QRegularExpression &padrao = padraoTemporario())
{
    if (!QFileInfo(pasta).isDir())
        return;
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
    const auto pasta = pastaAplicacaoUsuario();
    return pasta ? *pasta + QStringLiteral("/exportacao-em-curso.txt") : QString();
}

void removerExportacaoInterrompida()
{
    const QString registro = registroExportacao();
    QFile arquivo(registro);
    if (registro.isEmpty() || !arquivo.open(QIODevice::ReadOnly))
        return;
    const QString parcial = QString::fromUtf8(arquivo.readAll()).trimmed();
    arquivo.close();
    if (!parcial.isEmpty()) {
        const QFileInfo info(parcial);
        if (info.isFile()) {
            logger().i(QStringLiteral("Removendo exportação interrompida: ") + parcial);
            QFile::remove(parcial);
        }
        const QDir pasta = info.absoluteDir();
        for (const QString &nome : pasta.entryList(QDir::Files | QDir::Hidden)) {
            if (ehTemporarioDe(nome, info.fileName()))
                QFile::remove(pasta.filePath(nome));
        }
    }
    QFile::remove(registro);
}

} // namespace

PastasTrocaDados::PastasTrocaDados(const QString &pastaDados)
    : dados(QDir::cleanPath(QFileInfo(pastaDados).absoluteFilePath()))
    , extraindo(dados + QStringLiteral(".importando"))
    , importada(dados + QStringLiteral(".importada"))
    , anterior(dados + QStringLiteral(".anterior"))
{
}

void recuperarTrocaDados(const QString &pastaDados)
{
    const PastasTrocaDados p(pastaDados);
    removerPasta(p.extraindo);
    if (existe(p.importada)) {
        if (existe(p.anterior)) {
            // The old data was already moved aside: finish. A data folder here can only be
            // the empty sub-folders a start made meanwhile.
            logger().i(QStringLiteral("Concluindo uma importação interrompida em ") + p.dados);
            removerPasta(p.dados);
            renomear(p.importada, p.dados);
        } else {
            // The swap had not begun: the old data is whole.
            logger().i(QStringLiteral("Desfazendo uma importação interrompida em ") + p.dados);
            removerPasta(p.importada);
        }
    }
    if (existe(p.anterior)) {
        if (existe(p.dados))
            removerPasta(p.anterior);
        else
            renomear(p.anterior, p.dados);
    }
    // Aside copies of older versions of the import.
    const QFileInfo info(p.dados);
    const QDir acima = info.absoluteDir();
    for (const QString &nome :
         acima.entryList({info.fileName() + QStringLiteral(".anterior-*")}, QDir::Dirs | QDir::Hidden))
        removerPasta(acima.filePath(nome));
}

void lembrarExportacaoEmCurso(const QString &arquivoParcial)
{
    const QString registro = registroExportacao();
    if (registro.isEmpty())
        return;
    try {
        gravarArquivo(registro, QFileInfo(arquivoParcial).absoluteFilePath().toUtf8());
    } catch (const std::exception &falha) {
        logger().w(textoDaFalha(falha));
    }
}

void esquecerExportacaoEmCurso()
{
    const QString registro = registroExportacao();
    if (!registro.isEmpty())
        QFile::remove(registro);
}

void limparRestosDeOperacoes()
{
    try {
        removerExportacaoInterrompida();
        removerPasta(ConfiguracaoRetaguarda::getTempDirImportName());
        removerTemporarios(ConfiguracaoRetaguarda::getPathSelecionados(), true);
        removerTemporarios(getParametroPastaImagesAjustadasTemporary(), true);
        if (const std::optional<QString> dados = getParametroPastaUnificada().getParametro()) {
            recuperarTrocaDados(*dados);
            removerTemporarios(*dados, true, padraoTemporarioDados());
        }
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao limpar restos de operações interrompidas - ") +
                   textoDaFalha(falha));
    }
}
