#include "ReferenciaGolden.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
bool copiar(const QString &de, const QString &para)
{
    if (!QFileInfo(de).isDir()) {
        QDir().mkpath(QFileInfo(para).absolutePath());
        QFile::remove(para);
        return QFile::copy(de, para);
    }
    QDir().mkpath(para);
    const QDir origem(de);
    for (const QString &nome : origem.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!copiar(origem.filePath(nome), para + QLatin1Char('/') + nome))
            return false;
    }
    return true;
}
} // namespace

bool igualAoGolden(const QString &produzido, const QString &golden, QString *diferenca)
{
    if (!QFileInfo::exists(produzido)) {
        *diferenca = QStringLiteral("nada produzido em ") + produzido;
        return false;
    }
    if (qEnvironmentVariableIntValue("LUMIVOX_GRAVAR_GOLDEN") == 1) {
        if (QFileInfo(golden).isDir())
            QDir(golden).removeRecursively();
        if (!copiar(produzido, golden)) {
            *diferenca = QStringLiteral("não gravou ") + golden;
            return false;
        }
    }
    // diff(1) compares folders too (-r), and -N shows a file missing on either side whole.
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-ruN"), QStringLiteral("-a"), golden, produzido});
    if (!diff.waitForFinished(60000) || diff.exitStatus() != QProcess::NormalExit) {
        *diferenca = QStringLiteral("diff não terminou");
        return false;
    }
    const QString saida = QString::fromUtf8(diff.readAllStandardOutput() + diff.readAllStandardError());
    // 0: the same; 1: different; 2: trouble (a side missing, unreadable).
    if (diff.exitCode() == 0)
        return true;
    *diferenca = QStringLiteral("difere de ") + golden + QLatin1Char('\n') + saida;
    return false;
}
