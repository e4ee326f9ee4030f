/*
 * Gives fixed paths relative to the current directory; only the update folder is created when
 * asked for, the others are answered without a look at the disk.
 */
#include "pacote/ConfiguracaoRetaguarda.h"

#include "base/Excecao.h"

#include <QDir>

QString ConfiguracaoRetaguarda::getPastaArquivoAtualizacao()
{
    const QString pasta = QStringLiteral("./update");
    // A plain file of that name also ends in the exception: QDir::exists() is false for it and
    // mkdir() then fails.
    if (!QDir(pasta).exists() && !QDir().mkdir(pasta))
        throw Excecao(QStringLiteral("Não foi possível criar a pasta ") + pasta);
    return pasta;
}

QString ConfiguracaoRetaguarda::getPathSelecionados()
{
    return QStringLiteral("./selecionados");
}
QString ConfiguracaoRetaguarda::getPathTmp()
{
    return QStringLiteral("./selecionados/tmp");
}
QString ConfiguracaoRetaguarda::getZipEnvioName()
{
    return QStringLiteral("./pacote_multimidia_selecionado.zip");
}
QString ConfiguracaoRetaguarda::getUpdateImagens()
{
    return QStringLiteral("./selecionados/pacote_produto_imagens.zip");
}
QString ConfiguracaoRetaguarda::getUpdateProduto()
{
    return QStringLiteral("./selecionados/pacote_produto_dados.zip");
}
QString ConfiguracaoRetaguarda::getUpdatePropaganda()
{
    return QStringLiteral("./selecionados/pacote_multimidia_propaganda.zip");
}
QString ConfiguracaoRetaguarda::getTempDirImportName()
{
    return QStringLiteral("./tempImport");
}
