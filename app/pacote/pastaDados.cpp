/*
 * Resolves the paths of the data folder and of the application's own folder, and creates the
 * sub-folders the data folder needs. The csv, images and propaganda getters share one helper that
 * asks the data folder parameter on each call, so a newly selected folder takes effect at once.
 * Creation runs through criarSubPastasEm, which turns a failed step into an Excecao carrying the
 * path.
 */
#include "pacote/pastaDados.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "logs/loggers.h"
#include "pacote/arquivosUtils.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::optional<QString> _getParametroSubpastaUnificada(const QString &nome)
{
    const auto pasta = getParametroPastaUnificada().getParametro();
    if (!pasta)
        return std::nullopt;
    return juntarPaths(*pasta, nome);
}

std::optional<QString> getParametroPastaCSV()
{
    return _getParametroSubpastaUnificada(PastaDados::kCsv);
}
std::optional<QString> getParametroPastaImage()
{
    return _getParametroSubpastaUnificada(PastaDados::kImages);
}
std::optional<QString> getParametroPastaPropaganda()
{
    return _getParametroSubpastaUnificada(PastaDados::kPropaganda);
}

QString getParametroAppDataLocalPath()
{
    const auto base = getAppDataLocalPath();
    if (!base)
        throw Excecao(QStringLiteral("AppData is null"));
    const QString pasta =
        juntarPaths(juntarPaths(*base, QStringLiteral("Norvel")), QStringLiteral("Lumivox"));
    // Later calls find the folder and skip the creation, so a returned path names a folder that
    // exists or was just made.
    if (!QDir(pasta).exists() && !QDir().mkpath(pasta))
        throw Excecao(QStringLiteral("Não foi possível criar a pasta ") + pasta);
    return pasta;
}

// Only the part up to Lumivox is created here; whoever writes the adjusted pictures must create
// the rest.
QString getParametroPastaImagesAjustadasTemporary()
{
    return juntarPaths(getParametroAppDataLocalPath(), QStringLiteral("images_ajustadas/images"));
}

// This is the process's working directory, so the default import folder depends on where the
// program was started.
QString getCurrentAppPath()
{
    return QDir::currentPath();
}

QString getPastaImportacaoDefault()
{
    return juntarPaths(getCurrentAppPath(), PastaDados::kExemplo);
}

bool pastaDefaultExists()
{
    return QDir(getPastaImportacaoDefault()).exists();
}

void criarSubPastas()
{
    const auto dados = getParametroPastaUnificada().getParametro();
    if (!dados)
        throw Excecao(QStringLiteral("Pasta de dados não definida."));
    criarSubPastasEm(*dados);
}

void criarSubPastasEm(const QString &pastaDados)
{
    for (const QString &nome : {PastaDados::kCsv, PastaDados::kImages, PastaDados::kPropaganda}) {
        const QString pasta = juntarPaths(pastaDados, nome);
        const QFileInfo info(pasta);
        // Checked apart from mkdir, so that the message can say a file holds the name.
        if (info.exists() && !info.isDir())
            throw Excecao(QStringLiteral("Não foi possível criar a pasta ") + pasta +
                          QStringLiteral(": o nome já é de um arquivo"));
        // mkdir makes a single level, so pastaDados itself must already exist. An existing
        // sub-folder keeps its contents.
        if (!info.exists() && !QDir().mkdir(pasta))
            throw Excecao(QStringLiteral("Não foi possível criar a pasta ") + pasta);
        ajustarSubPasta(pasta);
    }
}

void ajustarSubPasta(const QString &pasta)
{
    gravarArquivo(QDir(pasta).absolutePath() + QLatin1Char('/') + PastaDados::kMarcador,
                  PastaDados::kVersao.toUtf8());
}

void selecionarPastaDados(const QString &pasta)
{
    // Stored first, because criarSubPastas reads the folder back from the parameter.
    getParametroPastaUnificada().setParametro(QDir(pasta).absolutePath());
    criarSubPastas();
}
