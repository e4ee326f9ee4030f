/*
 * Checks what a start of the program does to its folder: the database, the log, the data folder it
 * adopts and the exit code. Most cases run the real executable as a separate process in a folder
 * emptied by init(), then read its output and the files it left. Runs within one case share that
 * folder, so a later run shows what an earlier one stored. The last case calls lumivoxMain()
 * inside the test process instead, and so has to set the current folder and renew the run itself.
 */
#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"

#include "controller/ListaCampanhasController.h"
#include "inicio/inicializacao.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

using Resultado = ProcessoLumivox::Resultado;

// Runs the real executable in the given folder.
Resultado rodar(const QString &pasta, const QStringList &argumentos)
{
    return ProcessoLumivox(pasta, qEnvironmentVariable("LOCALAPPDATA")).executar(argumentos);
}

// Drops the first field of each log line and keeps the rest, so "x|info|Tabelas Iniciada." becomes
// "info|Tabelas Iniciada.". A line without '|' still counts, as an empty string, and so would
// upset the comparisons.
QStringList mensagensDoLog(const QString &arquivo)
{
    QStringList mensagens;
    for (const QString &linha :
         QString::fromUtf8(lerArquivo(arquivo)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        mensagens << linha.section(QLatin1Char('|'), 1);
    return mensagens;
}

} // namespace

class TstInicializacao : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_ambiente = std::make_unique<AmbienteTeste>(); }
    // The start-up begins a check of the media files; one still running at exit would leave its
    // coroutine behind (a leak report).
    void cleanupTestCase() { QTRY_COMPARE(listaCampanhasController().verificacoesEmAndamento(), 0); }

    // A fresh folder per case, so every run of the executable is a first start.
    void init()
    {
        // The data rows of one test share its function name and so the same folder, which is why
        // it is removed before it is made again.
        m_pasta = m_ambiente->caminho(QString::fromLatin1(QTest::currentTestFunction()));
        QDir(m_pasta).removeRecursively();
        QDir().mkpath(m_pasta);
    }

    // With a folder named Exemplo present and no data folder stored, the first run takes it as the
    // data folder and writes a version file in each of its three subfolders.
    void primeiraExecucaoAdotaExemplo()
    {
        QDir().mkpath(m_pasta + QStringLiteral("/Exemplo"));
        // The two logs are treated differently: app.log must lose its old line, as the exact list
        // below has no room for it, while servidorAcesso.log must keep its content.
        escreverArquivo(m_pasta + QStringLiteral("/app.log"), "linha velha\n");
        escreverArquivo(m_pasta + QStringLiteral("/servidorAcesso.log"), "acesso anterior\n");
        const Resultado r = rodar(m_pasta, {QStringLiteral("pasta-dados")});
        QCOMPARE(r.codigo, 0);
        QCOMPARE(r.textoSaida().trimmed(), m_pasta + QStringLiteral("/Exemplo"));
        for (const QString &sub :
             {QStringLiteral("csv"), QStringLiteral("images"), QStringLiteral("propaganda")})
            QCOMPARE(
                lerArquivo(m_pasta + QStringLiteral("/Exemplo/") + sub + QStringLiteral("/.version.txt")),
                QByteArray("v01.02.00"));
        QCOMPARE(
            mensagensDoLog(m_pasta + QStringLiteral("/app.log")),
            (QStringList{QStringLiteral("info|Iniciando Lumivox."), QStringLiteral("info|Tabelas Iniciada."),
                         QStringLiteral("info|Definindo a pasta default.")}));
        QCOMPARE(lerArquivo(m_pasta + QStringLiteral("/servidorAcesso.log")),
                 QByteArray("acesso anterior\n"));

        // Later runs keep the stored folder and do not adopt again.
        const Resultado segunda = rodar(m_pasta, {QStringLiteral("pasta-dados")});
        QCOMPARE(segunda.textoSaida().trimmed(), m_pasta + QStringLiteral("/Exemplo"));
        // The missing log line shows that the folder came from the stored value and was not
        // adopted a second time.
        QVERIFY(!mensagensDoLog(m_pasta + QStringLiteral("/app.log"))
                     .contains(QStringLiteral("info|Definindo a pasta default.")));
    }

    // Having no data folder is not an error: the command says so and ends with 0, and the run must
    // not create Exemplo by itself.
    void semExemploNadaEhDefinido()
    {
        const Resultado r = rodar(m_pasta, {QStringLiteral("pasta-dados")});
        QCOMPARE(r.codigo, 0);
        QCOMPARE(r.textoSaida().trimmed(), QStringLiteral("Nenhuma pasta selecionada"));
        QVERIFY(!QDir(m_pasta + QStringLiteral("/Exemplo")).exists());
    }

    void definirPasta()
    {
        const Resultado ausente =
            rodar(m_pasta, {QStringLiteral("pasta-dados"), QStringLiteral("nao-existe")});
        QCOMPARE(ausente.codigo, 1);
        QVERIFY(ausente.textoErro().contains(QStringLiteral("nao-existe")));
        // A second run proves that the refused folder was not stored before the failure was
        // reported.
        QCOMPARE(rodar(m_pasta, {QStringLiteral("pasta-dados")}).textoSaida().trimmed(),
                 QStringLiteral("Nenhuma pasta selecionada"));

        QDir().mkpath(m_pasta + QStringLiteral("/loja"));
        // The name is given relative to the working folder, and the run after it prints the full
        // path.
        const Resultado r = rodar(m_pasta, {QStringLiteral("pasta-dados"), QStringLiteral("loja")});
        QCOMPARE(r.codigo, 0);
        QCOMPARE(rodar(m_pasta, {QStringLiteral("pasta-dados")}).textoSaida().trimmed(),
                 m_pasta + QStringLiteral("/loja"));
        // Only loja itself was made by the test, so choosing a folder also creates its subfolders
        // and version files.
        QVERIFY(QFile::exists(m_pasta + QStringLiteral("/loja/propaganda/.version.txt")));
    }

    void versaoEAjuda()
    {
        // Compared without trimming, so the single line break at the end is part of what is
        // checked.
        QCOMPARE(rodar(m_pasta, {QStringLiteral("--versao")}).textoSaida(), QStringLiteral("v01.02.00\n"));
        const Resultado ajuda = rodar(m_pasta, {QStringLiteral("--ajuda")});
        QCOMPARE(ajuda.codigo, 0);
        QVERIFY(ajuda.textoSaida().contains(QStringLiteral("pasta-dados")));
        QCOMPARE(rodar(m_pasta, {QStringLiteral("desconhecido")}).codigo, 1);
    }

    // A start that cannot reach its database logs three lines and ends with code 1.
    void bancoQueNaoAbre_data()
    {
        // This column chooses how the database is broken: false puts a file where its folder
        // should be, true leaves a database that lacks its version table.
        QTest::addColumn<bool>("semTabelaDeVersao");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("pasta do banco bloqueada") << false << QStringLiteral("FalhaBanco");
        QTest::newRow("versão 1 sem tableparameter") << true << QStringLiteral("FalhaBanco");
    }

    void bancoQueNaoAbre()
    {
        QFETCH(bool, semTabelaDeVersao);
        QFETCH(QString, tipo);
        if (semTabelaDeVersao) {
            QDir().mkpath(m_pasta + QStringLiteral("/database"));
            sqlite3 *db = nullptr;
            QCOMPARE(
                sqlite3_open((m_pasta + QStringLiteral("/database/dbLumivox.db")).toUtf8().constData(), &db),
                SQLITE_OK);
            // The version is set to 1 but no table is made, so the file claims to be set up
            // already. The start then fails on the absent tableparameter, which the last log line
            // must name.
            QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            // A plain file with this name keeps the folder from being created, so the database
            // cannot be opened at all.
            escreverArquivo(m_pasta + QStringLiteral("/database"), "um arquivo no lugar da pasta");
        }
        const Resultado r = rodar(m_pasta, {QStringLiteral("pasta-dados")});
        QCOMPARE(r.codigo, 1);
        // The campaign reload adds its own CSV lines; only the start-up steps are checked here.
        QStringList log = mensagensDoLog(m_pasta + QStringLiteral("/app.log"));
        log.removeIf([](const QString &linha) { return linha.contains(QStringLiteral("CSV")); });
        // The first line is not compared; the other three are the step that failed, the type of
        // the error and its message.
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[1], QStringLiteral("error|Falha ao carregar Banco [iniciarTabelas Exception]."));
        QCOMPARE(log[2], QStringLiteral("error|") + tipo);
        // The prefix "error|" has 6 characters, so a size above 6 means that some message follows
        // it.
        QVERIFY(log[3].startsWith(QStringLiteral("error|")) && log[3].size() > 6);
        if (semTabelaDeVersao)
            QVERIFY(log[3].contains(QStringLiteral("tableparameter")));
    }

    // The desktop start-up order, in process: the server is not started without a general
    // package even when the parameter asks for it.
    void ordemDoInicio()
    {
        // The folder must be set before the run begins, because the paths below are relative and
        // the log is expected in this folder.
        QDir::setCurrent(m_pasta);
        m_ambiente->novaExecucao();
        escreverArquivo(QStringLiteral("Exemplo/csv/CampanhaArquivos.csv"), {});
        escreverArquivo(QStringLiteral("Exemplo/csv/CampanhaAgendamento.csv"), {});
        // The first call adopts Exemplo. The second, made with the parameter on, must repeat
        // neither the adoption nor add a line about the server.
        QCOMPARE(lumivoxMain(), 0);
        getServidorLigarInicializacao().setParametro(true);
        QCOMPARE(lumivoxMain(), 0);
        // The current folder belongs to the whole process, so it is put back before the checks,
        // which could leave the function early.
        QDir::setCurrent(m_ambiente->raiz());
        // The application log opened where the first line was written: this run's folder.
        // The campaign reload adds its own CSV lines; only the start-up steps are checked here.
        QStringList log = mensagensDoLog(m_pasta + QStringLiteral("/app.log"));
        log.removeIf([](const QString &linha) { return linha.contains(QStringLiteral("CSV")); });
        // Four lines come from the first call and three from the second. The server is evaluated
        // before the default folder is set, and that order is part of the check.
        QCOMPARE(log, (QStringList{
                          QStringLiteral("info|Iniciando Lumivox."), QStringLiteral("info|Tabelas Iniciada."),
                          QStringLiteral("info|Servidor avaliado."),
                          QStringLiteral("info|Definindo a pasta default."),
                          QStringLiteral("info|Iniciando Lumivox."), QStringLiteral("info|Tabelas Iniciada."),
                          QStringLiteral("info|Servidor avaliado.")}));
    }

private:
    std::unique_ptr<AmbienteTeste> m_ambiente;
    // The folder of the current case, set by init() and used as the working folder of each run of
    // the executable.
    QString m_pasta;
};

QTEST_GUILESS_MAIN(TstInicializacao)
#include "tst_inicializacao.moc"
