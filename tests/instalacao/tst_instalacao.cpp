// Installed operation: the program-folder rule, an installed layout run for real (relative
// path arguments still meaning the folder they were typed in), the command-line conventions
// of the help, and the generated bash completion.
#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"

#include "base/pastaPrograma.h"
#include "cli/Comandos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Resultado = ProcessoLumivox::Resultado;

// The build-tree program run in the given folder.
Resultado rodar(const QString &pasta, const QStringList &argumentos)
{
    // LOCALAPPDATA is read from the test process's own environment at each call, so the child sees
    // the value in force at that moment.
    return ProcessoLumivox(pasta, qEnvironmentVariable("LOCALAPPDATA")).executar(argumentos);
}

// Help text with its line breaks undone, to find a description or a call whole.
QString desdobrado(QString texto)
{
    // Runs of line breaks and indentation become one space first. A call wrapped after a bar then
    // reads "listar| adicionar", and the next step closes it to "listar|adicionar". Texts are
    // compared only after both sides went through here, so a description with its own "| " still
    // matches.
    texto.replace(QRegularExpression(u"\\s+"_s), u" "_s);
    return texto.replace(u"| "_s, u"|"_s);
}

} // namespace

// One environment serves all the tests and is not emptied between them, so each test that writes
// files keeps to folder names of its own: regra; raiz, trabalho and casa; uso; completar. Tests
// with a _data twin run once per row of its table.
class TstInstalacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

private Q_SLOTS:
    // Qt Test calls this before the first test, and the tests use m_amb without checking it.
    void initTestCase() { m_amb = std::make_unique<AmbienteTeste>(); }

    // Each row feeds the rule directly, with no process started. The expected sample folder is
    // written as if the test's root were "/"; the test puts the real root in front.
    void regraDaPastaDoPrograma_data()
    {
        QTest::addColumn<QString>("marcador"); // absent: no marker file
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("instalado");
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("exemplo");
        // A null string and an empty one mean different things in this table: null writes no
        // marker, while the empty text of "marcador vazio" writes an empty marker file.
        const QString nenhum; // null: no marker
        // Without the marker the current folder wins even though XDG and HOME are both set, and
        // there is no shared sample.
        QTest::newRow("árvore de compilação")
            << nenhum << u"/x"_s << u"/h"_s << false << u"/atual"_s << QString();
        // The marker ends in a line break here, which must not become part of the path. From
        // usr/lib/lumivox, "../../share/lumivox" leads to usr/share/lumivox.
        QTest::newRow("instalado, XDG") << u"../../share/lumivox\n"_s << u"/x"_s << u"/h"_s << true
                                        << u"/x/lumivox"_s << u"/usr/share/lumivox/Exemplo"_s;
        // A relative XDG value counts as unset, so the folder comes from HOME: "/h" gives
        // /h/.local/share/lumivox.
        QTest::newRow("XDG relativo é ignorado")
            << u"../../share/lumivox"_s << u"rel"_s << u"/h"_s << true << u"/h/.local/share/lumivox"_s
            << u"/usr/share/lumivox/Exemplo"_s;
        // The slash ending "/h/" must not be doubled in the result.
        QTest::newRow("sem XDG") << u"../../share/lumivox"_s << QString() << u"/h/"_s << true
                                 << u"/h/.local/share/lumivox"_s << u"/usr/share/lumivox/Exemplo"_s;
        // Still installed, but with an empty folder. The shared sample is found all the same,
        // since it depends on the marker and the executable's folder alone.
        QTest::newRow("sem XDG nem HOME") << u"../../share/lumivox"_s << QString() << QString() << true
                                          << QString() << u"/usr/share/lumivox/Exemplo"_s;
        // The marker's presence is what makes an installation; with no text in it, the result is
        // the same as for "../../share/lumivox".
        QTest::newRow("marcador vazio")
            << u""_s << u"/x"_s << u"/h"_s << true << u"/x/lumivox"_s << u"/usr/share/lumivox/Exemplo"_s;
        // One level more than the other rows: three steps up from usr/lib/lumivox reach the root,
        // hence /share and not /usr/share.
        QTest::newRow("outra pasta de dados") << u"../../../share/lumivox"_s << u"/x"_s << u"/h"_s << true
                                              << u"/x/lumivox"_s << u"/share/lumivox/Exemplo"_s;
    }

    void regraDaPastaDoPrograma()
    {
        QFETCH(QString, marcador);
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(bool, instalado);
        QFETCH(QString, pasta);
        QFETCH(QString, exemplo);
        const QString executavel = m_amb->caminho(u"regra/usr/lib/lumivox"_s);
        // The rows share this folder, so a marker left by the row before must go, or a row without
        // one would be taken as installed.
        QDir(m_amb->caminho(u"regra"_s)).removeRecursively();
        QDir().mkpath(executavel);
        // isNull, not isEmpty: an empty marker still has to be written.
        if (!marcador.isNull())
            escreverArquivo(executavel + u"/instalado"_s, marcador.toUtf8());
        const PastaPrograma::Decisao d = PastaPrograma::decidir(executavel, xdg, home, u"/atual"_s);
        QCOMPARE(d.instalado, instalado);
        QCOMPARE(d.pasta, pasta);
        const QString raiz = m_amb->caminho(u"regra"_s);
        // An empty expectation is compared as it is; with the root in front it would turn into the
        // root folder itself.
        QCOMPARE(d.exemploCompartilhado, exemplo.isEmpty() ? exemplo : QDir::cleanPath(raiz + exemplo));
    }

    // An installed layout (host, data/app.so, the marker, the shared Exemplo) run for real.
    void instaladoUsaSuaPastaEOsCaminhosDoUsuario()
    {
        const QString raiz = m_amb->caminho(u"raiz"_s);
        const QString privada = raiz + u"/usr/lib/lumivox"_s;
        QDir().mkpath(privada + u"/data"_s);
        // The host is copied, not linked, because Linux reports a linked executable under its
        // target's path, which would be the build folder instead of this layout.
        QVERIFY(QFile::copy(AmbienteTeste::executavel(), privada + u"/Lumivox"_s));
        QVERIFY(QFile::link(QStringLiteral(LUMIVOX_BIN_DIR "/data/app.so"), privada + u"/data/app.so"_s));
        escreverArquivo(privada + u"/instalado"_s, "../../share/lumivox\n");
        const QString exemplo = raiz + u"/usr/share/lumivox/Exemplo"_s;
        for (const char *csv : {"CampanhaArquivos.csv", "CampanhaAgendamento.csv", "produto.csv"})
            escreverArquivo(exemplo + u"/csv/"_s + QLatin1String(csv), {});
        QDir().mkpath(exemplo + u"/images"_s);
        // The shared sample gets no .version.txt, so the one looked for after the first start has
        // to come from the program.
        QDir().mkpath(exemplo + u"/propaganda"_s);

        // The folder of the commands and the home are kept apart, so where a file lands tells
        // which of the two a path was resolved against.
        const QString trabalho = m_amb->caminho(u"trabalho"_s);
        const QString casa = m_amb->caminho(u"casa"_s);
        QDir().mkpath(trabalho + u"/loja"_s);
        QDir().mkpath(trabalho + u"/saida"_s);
        escreverArquivo(trabalho + u"/fw/KVN42_1.2.3.sig"_s, "firmware");
        // This one object runs every command below, so a changed folder or variable stays in force
        // for the later runs.
        ProcessoLumivox lumivox(trabalho, m_amb->localAppData());
        lumivox.setPrograma(privada + u"/Lumivox"_s);
        lumivox.definir(u"HOME"_s, casa);
        lumivox.definir(u"XDG_DATA_HOME"_s, casa + u"/dados"_s);
        // XDG_DATA_HOME goes before HOME, so this is casa/dados/lumivox and not
        // casa/.local/share/lumivox.
        const QString programa = casa + u"/dados/lumivox"_s;

        // First start from any folder: the program folder is created, seeded and used.
        Resultado r = lumivox.executar({u"pasta-dados"_s});
        QCOMPARE(r.codigo, 0);
        QCOMPARE(r.textoSaida().trimmed(), programa + u"/Exemplo"_s);
        for (const QString &item : {u"app.log"_s, u"database/dbLumivox.db"_s, u"Exemplo/csv/produto.csv"_s,
                                    u"Exemplo/propaganda/.version.txt"_s})
            QVERIFY2(QFile::exists(programa + u'/' + item), qPrintable(item));
        QVERIFY(!QFile::exists(programa + u"/.Exemplo.copiando"_s));

        // Relative arguments mean the folder the command was typed in.
        QCOMPARE(lumivox.executar({u"pasta-dados"_s, u"loja"_s}).codigo, 0);
        // Asked in a new process, so the choice was stored, and stored as a full path: "loja"
        // comes back under trabalho, not under the program folder.
        QCOMPARE(lumivox.executar({u"pasta-dados"_s}).textoSaida().trimmed(), trabalho + u"/loja"_s);
        r = lumivox.executar({u"exportar"_s, u"saida"_s});
        QVERIFY2(r.codigo == 0, qPrintable(r.textoErro()));
        QVERIFY(QFile::exists(trabalho + u"/saida/export.lvz"_s));
        // Reads the file the export has just written, so the two steps must keep this order.
        r = lumivox.executar({u"importar"_s, u"saida/export.lvz"_s, u"--sim"_s});
        QVERIFY2(r.codigo == 0, qPrintable(r.textoErro()));
        r = lumivox.executar({u"firmware"_s, u"adicionar"_s, u"fw/KVN42_1.2.3.sig"_s});
        QVERIFY2(r.codigo == 0, qPrintable(r.textoErro()));
        // The content is compared too, so an empty or cut copy would fail.
        QCOMPARE(lerArquivo(programa + u"/update/KVN42_1.2.3.sig"_s), QByteArray("firmware"));
        // A download that cannot start says why, as the window does.
        r = lumivox.executar({u"firmware"_s, u"baixar"_s});
        QCOMPARE(r.codigo, 1);
        QCOMPARE(r.textoErro().trimmed(), u"Falha no Download: Servidor de atualização não configurado."_s);
        QDir().mkpath(trabalho + u"/planilhas"_s);
        r = lumivox.executar({u"relatorio"_s, u"--xlsx"_s, u"planilhas"_s});
        QVERIFY2(r.codigo == 0, qPrintable(r.textoErro()));
        QVERIFY(QFile::exists(trabalho + u"/planilhas/exportRelatorio.xlsx"_s));
        // Nothing of the program's own landed where the commands were typed.
        QCOMPARE(QDir(trabalho).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{u"fw"_s, u"loja"_s, u"planilhas"_s, u"saida"_s}));

        // The sample folder is copied on the first start only, not again after the operator
        // deleted it; the help names the folder in use.
        QVERIFY(QDir(programa + u"/Exemplo"_s).removeRecursively());
        // Moved away from trabalho, so the folder named in the help cannot be the current one by
        // coincidence.
        lumivox.setPasta(u"/"_s);
        r = lumivox.executar({u"--ajuda"_s});
        QVERIFY(r.textoSaida().contains(u"\n  "_s + programa + u'\n'));
        // This is the start that could bring the sample back; the check after it means nothing
        // without this run.
        QCOMPARE(lumivox.executar({u"pasta-dados"_s}).codigo, 0);
        QVERIFY(!QDir(programa + u"/Exemplo"_s).exists());

        // With nowhere to keep its files, an installed run says so and fails.
        lumivox.setPasta(trabalho);
        // Both variables have to go, since HOME alone would still give a folder. This comes last
        // because the object has no usable environment afterwards.
        lumivox.remover(u"XDG_DATA_HOME"_s);
        lumivox.remover(u"HOME"_s);
        r = lumivox.executar({u"pasta-dados"_s});
        QCOMPARE(r.codigo, 1);
        QVERIFY(r.textoErro().contains(u"HOME"_s));
    }

    void ajudaEVersao()
    {
        const QString pasta = m_amb->raiz();
        // This output is the reference: the aliases must print exactly the same text.
        const Resultado ajuda = rodar(pasta, {u"--ajuda"_s});
        QCOMPARE(ajuda.codigo, 0);
        for (const QString &apelido : {u"--help"_s, u"-h"_s})
            QCOMPARE(rodar(pasta, {apelido}).textoSaida(), ajuda.textoSaida());
        // The version is written out here, so this line changes whenever the program's version
        // does.
        for (const QString &apelido : {u"--version"_s, u"-V"_s})
            QCOMPARE(rodar(pasta, {apelido}).textoSaida(), u"v01.02.00\n"_s);

        // Wrapped to 80 columns, losing nothing: every command with its call and description.
        for (const QString &linha : ajuda.textoSaida().split(u'\n'))
            QVERIFY2(linha.size() <= 80, qPrintable(linha));
        const QString inteira = desdobrado(ajuda.textoSaida());
        // The list is the program's own, so a new command is checked here without touching the
        // test.
        for (const Comando &c : listaComandos()) {
            QVERIFY2(inteira.contains(desdobrado(chamadaComando(c))), qPrintable(c.nome));
            QVERIFY2(inteira.contains(desdobrado(c.descricao)), qPrintable(c.nome));
        }
        // A build-tree run keeps its files in the current directory, and says so.
        QVERIFY(ajuda.textoSaida().contains(u"\n  "_s + QDir(pasta).absolutePath() + u'\n'));
    }

    // An empty expected beginning means that stream must stay empty, not that its text is
    // unchecked.
    void ajudaDeUmComandoEErrosDeUso_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("inicioSaida");
        QTest::addColumn<QString>("inicioErro");
        QTest::newRow("COMANDO --ajuda") << QStringList{u"firmware"_s, u"--ajuda"_s} << 0
                                         << u"Uso: Lumivox firmware listar|"_s << QString();
        // The -h stands where --de expects its value, and still asks for help.
        QTest::newRow("COMANDO -h depois de argumentos")
            << QStringList{u"relatorio"_s, u"--de"_s, u"-h"_s} << 0 << u"Uso: Lumivox relatorio [--de"_s
            << QString();
        QTest::newRow("--ajuda COMANDO") << QStringList{u"--ajuda"_s, u"pasta-dados"_s} << 0
                                         << u"Uso: Lumivox pasta-dados [PASTA]\n"_s << QString();
        QTest::newRow("--ajuda de comando desconhecido")
            << QStringList{u"--ajuda"_s, u"nada"_s} << 1 << QString() << u"Comando desconhecido: nada"_s;
        // The sub-command table: the whole usage, and a word too many or missing.
        const QString usoFirmware =
            u"Uso: Lumivox firmware listar|adicionar ARQUIVO|selecionar VERSAO|"
            u"selecionar nenhuma|remover VERSAO|baixar|servidor-atualizacao [HOST]\n"_s;
        // Compared as one unbroken line of more than 80 columns: usage errors are not wrapped as
        // the help is.
        QTest::newRow("subcomando desconhecido")
            << QStringList{u"firmware"_s, u"apagar"_s} << 1 << QString() << usoFirmware;
        QTest::newRow("subcomando com palavra a mais")
            << QStringList{u"firmware"_s, u"listar"_s, u"x"_s} << 1 << QString() << usoFirmware;
        QTest::newRow("subcomando sem sua palavra")
            << QStringList{u"firmware"_s, u"selecionar"_s} << 1 << QString() << usoFirmware;
        QTest::newRow("opção errada")
            << QStringList{u"atualizar"_s, u"--sem"_s} << 1 << QString() << u"Uso: "_s;
        // A first word that looks like an option is still reported as a command.
        QTest::newRow("comando desconhecido")
            << QStringList{u"--nada"_s} << 1 << QString() << u"Comando desconhecido: --nada"_s;
    }

    void ajudaDeUmComandoEErrosDeUso()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, inicioSaida);
        QFETCH(QString, inicioErro);
        const QString pasta = m_amb->caminho(u"uso"_s);
        QDir().mkpath(pasta);
        const Resultado r = rodar(pasta, argumentos);
        QCOMPARE(r.codigo, codigo);
        // Every text starts with an empty string, so the second half is what demands silence on a
        // stream with nothing expected.
        QVERIFY2(r.textoSaida().startsWith(inicioSaida) &&
                     (!inicioSaida.isEmpty() || r.textoSaida().isEmpty()),
                 qPrintable(r.textoSaida()));
        QVERIFY2(r.textoErro().startsWith(inicioErro) && (!inicioErro.isEmpty() || r.textoErro().isEmpty()),
                 qPrintable(r.textoErro()));
        // Only standard output is held to 80 columns, counted in characters rather than UTF-8
        // bytes.
        for (const QString &linha : r.textoSaida().split(u'\n'))
            QVERIFY2(linha.size() <= 80, qPrintable(linha));
        // Help and usage errors touch no file.
        QCOMPARE(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // An empty last word stands for the cursor after a space, with nothing typed yet.
    void completacaoDoBash_data()
    {
        QTest::addColumn<QStringList>("palavras"); // the last one is being completed
        QTest::addColumn<QStringList>("oferece");
        QTest::addColumn<QStringList>("naoOferece");
        QTest::newRow("comando") << QStringList{u"pas"_s} << QStringList{u"pasta-dados"_s}
                                 << QStringList{u"atualizar"_s};
        QTest::newRow("apelido") << QStringList{u"--he"_s} << QStringList{u"--help"_s} << QStringList();
        QTest::newRow("subcomandos") << QStringList{u"firmware"_s, u""_s}
                                     << QStringList{u"listar"_s, u"adicionar"_s, u"servidor-atualizacao"_s}
                                     << QStringList{u"arquivo.sig"_s, u"--ajuda"_s};
        // Folders are offered beside files, so that a path can be completed step by step.
        QTest::newRow("arquivo após subcomando")
            << QStringList{u"firmware"_s, u"adicionar"_s, u""_s} << QStringList{u"arquivo.sig"_s, u"pasta"_s}
            << QStringList{u"listar"_s};
        QTest::newRow("palavra após subcomando")
            << QStringList{u"firmware"_s, u"selecionar"_s, u""_s} << QStringList{u"nenhuma"_s}
            << QStringList{u"arquivo.sig"_s};
        QTest::newRow("pasta após opção")
            << QStringList{u"relatorio"_s, u"--xlsx"_s, u""_s} << QStringList{u"pasta"_s}
            << QStringList{u"arquivo.sig"_s, u"--de"_s};
        // With nothing to offer, only the list of unwanted words is checked.
        QTest::newRow("nada após opção com data") << QStringList{u"relatorio"_s, u"--de"_s, u""_s}
                                                  << QStringList() << QStringList{u"pasta"_s, u"--ate"_s};
        QTest::newRow("opções") << QStringList{u"importar"_s, u"--"_s}
                                << QStringList{u"--sim"_s, u"--ajuda"_s} << QStringList{u"arquivo.sig"_s};
        QTest::newRow("arquivo posicional")
            << QStringList{u"importar"_s, u"arq"_s} << QStringList{u"arquivo.sig"_s} << QStringList();
        QTest::newRow("escolhas") << QStringList{u"ligar-servidor-ao-iniciar"_s, u""_s}
                                  << QStringList{u"sim"_s, u"nao"_s} << QStringList{u"pasta"_s};
        QTest::newRow("comando após --ajuda")
            << QStringList{u"--ajuda"_s, u"fir"_s} << QStringList{u"firmware"_s} << QStringList();
    }

    void completacaoDoBash()
    {
        QFETCH(QStringList, palavras);
        QFETCH(QStringList, oferece);
        QFETCH(QStringList, naoOferece);
        const QString pasta = m_amb->caminho(u"completar"_s);
        escreverArquivo(pasta + u"/arquivo.sig"_s, {});
        QDir().mkpath(pasta + u"/pasta"_s);
        // The quotes keep an empty word as an element of the bash array; unquoted, it would vanish
        // and the index would point past the end. Words in the table must therefore hold no single
        // quote.
        QStringList citadas;
        for (const QString &p : palavras)
            citadas << u'\'' + p + u'\'';
        // Word 0 is the program, so the index of the last word equals the number of words:
        // "firmware", "adicionar" and an empty one give COMP_CWORD=3. The arg call applies to the
        // last literal alone, leaving the path and the words untouched.
        const QString script =
            u"source '" LUMIVOX_BIN_DIR "/instalacao/doc/lumivox.bash'\n"_s + u"COMP_WORDS=(lumivox "_s +
            citadas.join(u' ') + u")\n"_s +
            u"COMP_CWORD=%1\n_lumivox\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n"_s.arg(palavras.size());
        QProcess bash;
        bash.setWorkingDirectory(pasta);
        bash.start(u"bash"_s, {u"--norc"_s, u"-c"_s, script});
        // Also false when bash could not be started.
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(bash.exitCode(), 0);
        // With no offers printf still prints one blank line, which is dropped here.
        const QStringList ofertas =
            QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Whole lines are compared: "--sim" does not count as "sim", nor "pasta/" as "pasta".
        for (const QString &o : oferece)
            QVERIFY2(ofertas.contains(o), qPrintable(o + u" em "_s + ofertas.join(u' ')));
        for (const QString &o : naoOferece)
            QVERIFY2(!ofertas.contains(o), qPrintable(o + u" em "_s + ofertas.join(u' ')));
    }
};

// No display is needed, as this process opens no window: the program and bash run as child
// processes.
QTEST_GUILESS_MAIN(TstInstalacao)
#include "tst_instalacao.moc"
