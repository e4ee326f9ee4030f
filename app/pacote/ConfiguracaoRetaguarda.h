#pragma once

#include <QString>

// Paths of the program folder (the current directory), relative and resolved at each use.
class ConfiguracaoRetaguarda
{
public:
    // "./update", created (without parents) when missing.
    static QString getPastaArquivoAtualizacao();
    static QString getPathSelecionados();
    static QString getPathTmp();
    static QString getZipEnvioName();
    static QString getUpdateImagens();
    static QString getUpdateProduto();
    static QString getUpdatePropaganda();
    static QString getTempDirImportName();
};
