#include "ProcessoLumivox.h"

#include "AmbienteTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ProcessoLumivox::ProcessoLumivox(QString pastaPrograma, QString localAppData)
    : m_pasta(std::move(pastaPrograma))
    , m_localAppData(std::move(localAppData))
{
}

QProcessEnvironment ProcessoLumivox::ambiente() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCALAPPDATA"), m_localAppData);
    env.insert(QStringLiteral("HOME"), m_pasta);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (auto it = m_extras.cbegin(); it != m_extras.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

QProcess *ProcessoLumivox::iniciar(const QStringList &argumentos) const
{
    auto *p = new QProcess;
    p->setProgram(AmbienteTeste::executavel());
    p->setArguments(argumentos);
    p->setWorkingDirectory(m_pasta);
    p->setProcessEnvironment(ambiente());
    p->start();
    p->waitForStarted(10000);
    return p;
}

ProcessoLumivox::Resultado ProcessoLumivox::executar(const QStringList &argumentos, int limiteMs) const
{
    std::unique_ptr<QProcess> p(iniciar(argumentos));
    p->closeWriteChannel();
    Resultado r;
    if (!p->waitForFinished(limiteMs)) {
        p->kill();
        p->waitForFinished();
    }
    r.terminouNormalmente = p->exitStatus() == QProcess::NormalExit;
    r.codigo = p->exitCode();
    r.saida = p->readAllStandardOutput();
    r.erro = p->readAllStandardError();
    return r;
}

bool ProcessoLumivox::semRelatorioDeFalha(const QByteArray &erro)
{
    for (const char *marca : {"AddressSanitizer", "runtime error:", "LeakSanitizer", "QFATAL", "free(): "}) {
        if (erro.contains(marca))
            return false;
    }
    return true;
}

void copiarPasta(const QString &de, const QString &para)
{
    QDir().mkpath(para);
    const QDir origem(de);
    for (const QString &nome : origem.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString a = origem.filePath(nome);
        if (QFileInfo(a).isDir())
            copiarPasta(a, para + QLatin1Char('/') + nome);
        else
            QFile::copy(a, para + QLatin1Char('/') + nome);
    }
}
