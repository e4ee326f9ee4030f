#include "AmbienteTeste.h"

#include "logs/LogOutputs.h"

#include "db/iniciarTabelas.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

AmbienteTeste::AmbienteTeste()
    : m_anterior(QDir::currentPath())
{
    if (!m_dir.isValid())
        throw std::runtime_error("temporary folder");
    QStandardPaths::setTestModeEnabled(true);
    QDir::setCurrent(m_dir.path());
    QDir().mkpath(localAppData());
    qputenv("LOCALAPPDATA", localAppData().toLocal8Bit());
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

AmbienteTeste::~AmbienteTeste()
{
    QDir::setCurrent(m_anterior);
}

QString AmbienteTeste::localAppData() const
{
    return m_dir.path() + QStringLiteral("/localappdata");
}

QString AmbienteTeste::caminho(const QString &relativo) const
{
    return m_dir.path() + QLatin1Char('/') + relativo;
}

void AmbienteTeste::novaExecucao(bool apagarBanco)
{
    reiniciarBancoParaTestes();
    registroParametros().limparParaTestes();
    if (apagarBanco)
        QDir(caminho(QStringLiteral("database"))).removeRecursively();
}

QString AmbienteTeste::criarPastaDados(const QString &nome) const
{
    const QString pasta = caminho(nome);
    QDir().mkpath(pasta);
    selecionarPastaDados(pasta);
    return pasta;
}

QString AmbienteTeste::executavel()
{
    return QStringLiteral(LUMIVOX_BIN_DIR "/Lumivox");
}

QString AmbienteTeste::executavelDeTeste()
{
    return QStringLiteral(LUMIVOX_BIN_DIR "/teste/Lumivox");
}

void escreverArquivo(const QString &caminho, const QByteArray &conteudo)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
        throw std::runtime_error(("cannot write " + caminho).toStdString());
}

QByteArray lerArquivo(const QString &caminho)
{
    descarregarLogs(); // log lines are held until the end of the loop turn
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString logDoApp()
{
    return QString::fromUtf8(lerArquivo(QStringLiteral("app.log")));
}

QStringList arvore(const QString &pasta)
{
    QStringList itens;
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        itens << QDir(pasta).relativeFilePath(it.next());
    itens.sort();
    return itens;
}

QByteArray hashArvore(const QString &pasta)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &relativo : arvore(pasta)) {
        const QFileInfo info(pasta + QLatin1Char('/') + relativo);
        hash.addData(relativo.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(QByteArray::number(int(info.permissions())));
        if (info.isSymLink())
            hash.addData(QByteArray("l") + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            hash.addData(QByteArrayView("d"));
        else
            hash.addData(QByteArray("f") + lerArquivo(info.filePath()));
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result().toHex();
}
