/*
 * Starts the program as a separate process with a controlled environment and turns its end into a
 * result that tests can check. The settings are read at each start, so changing them affects later
 * processes and not those already running. Short commands are run to their end with their output
 * collected, while servers are left running and their port is read from what they print.
 */
#include "ProcessoLumivox.h"

#include "AmbienteTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

ProcessoLumivox::ProcessoLumivox(QString pastaPrograma, QString localAppData)
    : m_pasta(std::move(pastaPrograma))
    , m_localAppData(std::move(localAppData))
    , m_programa(AmbienteTeste::executavel())
{
}

QProcessEnvironment ProcessoLumivox::ambiente() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCALAPPDATA"), m_localAppData);
    env.insert(QStringLiteral("HOME"), m_pasta);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Extra variables replace the defaults above, and removals come last, so a name both defined
    // and removed is absent.
    for (auto it = m_extras.cbegin(); it != m_extras.cend(); ++it)
        env.insert(it.key(), it.value());
    for (const QString &nome : m_removidas)
        env.remove(nome);
    return env;
}

QProcess *ProcessoLumivox::iniciar(const QStringList &argumentos) const
{
    auto *p = new QProcess;
    if (m_prefixo.isEmpty()) {
        p->setProgram(m_programa);
        p->setArguments(argumentos);
    } else {
        p->setProgram(m_prefixo.first());
        // With the prefix {unshare, -n}, unshare is started and receives -n, the program's path
        // and then the arguments.
        p->setArguments(m_prefixo.mid(1) + QStringList{m_programa} + argumentos);
    }
    p->setWorkingDirectory(m_pasta);
    p->setProcessEnvironment(ambiente());
    p->start();
    p->waitForStarted(10000);
    return p;
}

ProcessoLumivox::Resultado ProcessoLumivox::executar(const QStringList &argumentos, int limiteMs) const
{
    std::unique_ptr<QProcess> p(iniciar(argumentos));
    // A program that reads standard input gets its end at once instead of waiting until the time
    // limit.
    p->closeWriteChannel();
    Resultado r;
    if (!p->waitForFinished(limiteMs)) {
        p->kill();
        p->waitForFinished();
    }
    r.terminouNormalmente = p->exitStatus() == QProcess::NormalExit;
    // The exit code means something only after a normal exit; a process killed at the limit gives
    // -1.
    r.codigo = r.terminouNormalmente ? p->exitCode() : -1;
    r.saida = p->readAllStandardOutput();
    r.erro = p->readAllStandardError();
    return r;
}

bool ProcessoLumivox::semRelatorioDeFalha(const QByteArray &erro)
{
    // Needed besides the exit code, because an undefined behaviour report can be printed by a run
    // that still ends normally.
    for (const char *marca : {"AddressSanitizer", "runtime error:", "LeakSanitizer", "QFATAL", "free(): "}) {
        if (erro.contains(marca))
            return false;
    }
    return true;
}

QString ProcessoLumivox::resumo(const Resultado &r)
{
    // The two texts go in one arg() call, so a "%3" printed by the program is not taken for a
    // placeholder.
    return QStringLiteral("código %1\n%2\n%3").arg(r.codigo).arg(r.textoSaida(), r.textoErro());
}

quint16 ProcessoLumivox::portaAnunciada(QProcess &servidor, QByteArray *lido)
{
    QByteArray descartado;
    QByteArray &saida = lido ? *lido : descartado;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        servidor.waitForReadyRead(200);
        saida += servidor.readAllStandardOutput();
        const qsizetype i = saida.indexOf("na porta ");
        // The space after the number shows that it arrived whole, as output may come in pieces.
        // For "na porta 8080 " i is 0 and the space is at 13, so 13 - 0 - 9 = 4 digits are taken.
        if (i >= 0 && saida.indexOf(' ', i + 9) > 0)
            return quint16(saida.mid(i + 9, saida.indexOf(' ', i + 9) - i - 9).toUInt());
        if (servidor.state() == QProcess::NotRunning)
            break;
    }
    return 0;
}

void exigir(const ProcessoLumivox::Resultado &r, int codigo, const char *passo)
{
    // A failed check leaves only this function, so the calling test goes on unless it looks at
    // QTest::currentTestFailed().
    const QString texto = QString::fromUtf8(passo) + QLatin1Char(' ') + ProcessoLumivox::resumo(r);
    QVERIFY2(ProcessoLumivox::semRelatorioDeFalha(r.erro), qPrintable(texto));
    QVERIFY2(r.terminouNormalmente, qPrintable(texto));
    QVERIFY2(r.codigo == codigo, qPrintable(texto));
}

ProgramaComExemplo novoProgramaComExemplo(const AmbienteTeste &ambiente, const QString &nome,
                                          const QHash<QString, QString> &variaveis)
{
    ProgramaComExemplo p;
    p.pasta = ambiente.caminho(nome);
    // This also creates the program folder, the parent of the copy, which must exist before a
    // process can start in it.
    copiarPasta(QStringLiteral(LUMIVOX_BIN_DIR "/Exemplo"), p.dados());
    p.lumivox = std::make_unique<ProcessoLumivox>(p.pasta, ambiente.localAppData());
    for (auto it = variaveis.cbegin(); it != variaveis.cend(); ++it)
        p.lumivox->definir(it.key(), it.value());
    p.selecao = p.lumivox->executar({QStringLiteral("pasta-dados"), p.dados()});
    return p;
}

void copiarPasta(const QString &de, const QString &para)
{
    QDir().mkpath(para);
    const QDir origem(de);
    // Hidden files are not listed, so they are not copied.
    for (const QString &nome : origem.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString a = origem.filePath(nome);
        if (QFileInfo(a).isDir())
            copiarPasta(a, para + QLatin1Char('/') + nome);
        else
            QFile::copy(a, para + QLatin1Char('/') + nome);
    }
}
