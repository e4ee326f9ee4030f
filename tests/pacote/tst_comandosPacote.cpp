/*
 * Runs the Lumivox program as a separate process with the commands pasta-dados, atualizar,
 * exportar and importar, and judges it by its exit code, its two output streams and the files it
 * leaves. A test usually fills a data folder, selects it with pasta-dados, runs a command through
 * rodar and then reads the packages back with lerZip. Exit code 0 stands for success, 1 for a
 * refused or failed command, and 2 for work done with warnings. Disk failures and the order of
 * disk writes are observed by running the program under unshare or strace.
 */
#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"
#include "lerZip.h"

#include "pacote/ZipEscritor.h"
#include "pacote/midias/EscritorGif.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {
using Resultado = ProcessoLumivox::Resultado;

// The program in the test's folder; `antes` is a command it runs under (strace...).
Resultado rodar(const QStringList &argumentos, const QStringList &antes = {})
{
    // The current folder and LOCALAPPDATA are read at each call, so a run gets the values the test
    // process has at that moment.
    ProcessoLumivox lumivox(QDir::currentPath(), qEnvironmentVariable("LOCALAPPDATA"));
    lumivox.setPrefixo(antes);
    return lumivox.executar(argumentos);
}

// Runs the program with a tmpfs mounted on `pasta` with the options, in a mount namespace of its
// own: a real full or read-only file system that needs neither root nor a spare disk.
Resultado rodarComMontagem(const QString &pasta, const QString &opcoes, const QStringList &argumentos)
{
    // With sh -c, the words after the script become $0, $1 and so on. For "size=4k" and "/t/cheio"
    // the mount gets $0 as its options and $1 as its folder; shift then drops the folder, so "$@"
    // is the program with its arguments. exec puts the program in the shell's place, and its exit
    // code is the one the test sees. The mount ends with the namespace, so afterwards the test
    // sees the real folder again.
    const QStringList antes{QStringLiteral("unshare"),
                            QStringLiteral("-rm"),
                            QStringLiteral("sh"),
                            QStringLiteral("-c"),
                            QStringLiteral("mount -t tmpfs -o \"$0\" tmpfs \"$1\" && shift && exec \"$@\""),
                            opcoes,
                            pasta};
    return rodar(argumentos, antes);
}

// Tries a harmless mount in a namespace of its own, which leaves the machine's /mnt as it was. A
// missing unshare, a refused mount, a crash or a wait over 10 seconds each give false, and the
// caller skips instead of failing.
bool podeMontarTmpfs()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                        QStringLiteral("mount -t tmpfs tmpfs /mnt")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Built from the same variable that rodar hands to the program, so the tests can plant or remove
// the lock, the export record and the prepared pictures where the program looks for them.
QString pastaUsuario()
{
    return QString::fromLocal8Bit(qgetenv("LOCALAPPDATA")) + QStringLiteral("/Norvel/Lumivox");
}

// A fresh data folder of the given name, selected, with one campaign that uses v.mp4.
QString novaPastaDados(AmbienteTeste &amb, const QString &nome)
{
    const QString dados = amb.caminho(nome);
    // Data-driven tests call this once per row with the same name; without the removal a row would
    // start from the files of the one before.
    QDir(dados).removeRecursively();
    QDir().mkpath(dados);
    // QVERIFY expands to a plain return, which a function returning QString cannot use, so a
    // failure is just logged here and shows up in the caller's own checks.
    if (rodar({QStringLiteral("pasta-dados"), dados}).codigo != 0)
        qWarning("pasta-dados falhou");
    // The campaign must be in both files, with the same name and the five schedule fields, or the
    // program treats the campaigns as unreadable; limpezaRecusadaComCampanhasIlegiveis covers
    // those cases.
    escreverArquivo(dados + QStringLiteral("/csv/CampanhaArquivos.csv"), "c1;v.mp4\n");
    escreverArquivo(dados + QStringLiteral("/csv/CampanhaAgendamento.csv"), "c1;;;;\n");
    escreverArquivo(dados + QStringLiteral("/propaganda/v.mp4"), "video");
    return dados;
}

QImage cheia(QSize tamanho, QColor cor)
{
    QImage img(tamanho, QImage::Format_RGB32);
    img.fill(cor);
    return img;
}

// A failed QVERIFY in here returns from this helper alone: the test is marked as failed, but the
// caller goes on to its next line.
void salvarImagem(const QImage &img, const QString &caminho)
{
    if (caminho.endsWith(QLatin1String(".gif"))) {
        // Qt reads GIF but does not write it, so the project's own writer makes these files.
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EscritorGif gif(&f, img.size(), 0);
        QVERIFY(gif.adicionar(img, 0) && gif.terminar());
        return;
    }
    QVERIFY2(img.save(caminho), qPrintable(caminho));
}

// Entry name → decoded size, for every picture in the images package.
QHash<QString, QSize> tamanhosNoPacote(const QString &pacote)
{
    // A picture that does not decode is stored as 0x0, while looking up a name that is absent
    // gives the invalid size -1x-1. Either one fails a comparison with a real size, and the two
    // can be told apart in the output.
    QHash<QString, QSize> tamanhos;
    for (const EntradaZip &e : lerZip(pacote))
        tamanhos.insert(e.nome, QImage::fromData(e.conteudo).size());
    return tamanhos;
}
} // namespace

// Qt Test runs the slots in the order they are declared, and they share one environment, so the
// selected data folder and the per-user files pass from one test to the next. semPastaDizOQueFazer
// has to stay first, since it needs an install where no data folder was selected yet. The later
// tests each select a folder of their own before they check anything.
class TstComandosPacote : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase() { m_amb = std::make_unique<AmbienteTeste>(); }

    // A first command on a new install says what to do: no data folder, how to set one, and
    // where the sample folder is. Nothing is chosen for the operator.
    void semPastaDizOQueFazer()
    {
        // The second line of the expected message depends on this folder existing; the end of the
        // test removes it and expects the message without that line.
        const QString exemplo = m_amb->caminho(QStringLiteral("Exemplo"));
        QDir().mkpath(exemplo);
        for (const char *comando : {"atualizar", "exportar", "importar"}) {
            QStringList argumentos{QString::fromLatin1(comando)};
            // exportar gets a folder that exists and importar a file that exists, here the program
            // itself, so the missing data folder is what gets reported and not a bad argument.
            if (argumentos.first() == QLatin1String("exportar"))
                argumentos << m_amb->raiz();
            if (argumentos.first() == QLatin1String("importar"))
                argumentos << AmbienteTeste::executavel() << QStringLiteral("--sim");
            const auto r = rodar(argumentos);
            QCOMPARE(r.codigo, 1);
            // The whole text is compared, so an extra warning or a changed line break fails the
            // test too.
            QCOMPARE(r.textoErro(),
                     QStringLiteral("Selecione uma pasta de dados: nenhuma está definida. Defina-a com "
                                    "\"Lumivox pasta-dados PASTA\".\nA pasta de exemplo está em ") +
                         exemplo + QStringLiteral("; para usá-la: Lumivox pasta-dados \"") + exemplo +
                         QStringLiteral("\"\n"));
        }
        QDir(exemplo).removeRecursively();
        // With the sample folder gone the text must end right after the instruction, with no
        // pointer to a path that does not exist.
        QVERIFY(
            rodar({"atualizar"}).textoErro().endsWith(QStringLiteral("\"Lumivox pasta-dados PASTA\".\n")));
    }

    void atualizarExportarImportar()
    {
        const QString dados = m_amb->caminho(QStringLiteral("dados"));
        QDir().mkpath(dados);
        QCOMPARE(rodar({"pasta-dados", dados}).codigo, 0);
        escreverArquivo(dados + QStringLiteral("/csv/CampanhaArquivos.csv"), "c1;v.mp4\n");
        escreverArquivo(dados + QStringLiteral("/csv/CampanhaAgendamento.csv"), "c1;;;;\n");
        escreverArquivo(dados + QStringLiteral("/propaganda/v.mp4"), "video");
        // No campaign names this file, so it is the one the clean-up should pick; v.mp4, used by
        // c1, must survive.
        escreverArquivo(dados + QStringLiteral("/propaganda/sobra.mp4"), "sobra");
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::blue);
        // QImage::save does not create folders, so this relies on pasta-dados having made the
        // images folder inside the data folder.
        QVERIFY(img.save(dados + QStringLiteral("/images/a.png")));

        auto r = rodar({"atualizar"});
        QCOMPARE(r.codigo, 0);
        QVERIFY(r.textoSaida().contains(QStringLiteral("(7/7) Processando produtos...")));
        // Without the option an unused file is named on standard error and stays in place, and the
        // exit code is still 0.
        QVERIFY(r.textoErro().contains(QStringLiteral("'sobra.mp4'")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/sobra.mp4")));
        QVERIFY(QFile::exists(m_amb->caminho(QStringLiteral("selecionados/pacote_produto_imagens.zip"))));

        r = rodar({"atualizar", "--excluir-nao-utilizados"});
        QCOMPARE(r.codigo, 0);
        QVERIFY(!QFile::exists(dados + QStringLiteral("/propaganda/sobra.mp4")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/v.mp4")));
        // Never deleted for good: moved aside in the data folder, where the output says.
        const QStringList guardadas =
            QDir(dados + QStringLiteral("/.lumivox-removidos")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // One clean-up makes one folder; its name is not known beforehand, so it is read from the
        // disk and then looked for in the output.
        QCOMPARE(guardadas.size(), 1);
        const QString guardada = dados + QStringLiteral("/.lumivox-removidos/") + guardadas.first();
        QCOMPARE(lerArquivo(guardada + QStringLiteral("/sobra.mp4")), QByteArray("sobra"));
        QVERIFY2(
            r.textoSaida().contains(
                QStringLiteral("retirado(s) da pasta de propagandas: sobra.mp4. Guardado(s) em ") + guardada),
            qPrintable(r.textoSaida()));
        // Checked first because the loop below would pass without testing anything on an empty or
        // unreadable package.
        QVERIFY(!lerZip(m_amb->caminho(QStringLiteral("pacote_multimidia_selecionado.zip"))).isEmpty());
        for (const EntradaZip &e :
             lerZip(m_amb->caminho(QStringLiteral("pacote_multimidia_selecionado.zip"))))
            QVERIFY2(!e.nome.contains(QStringLiteral("removidos")), qPrintable(e.nome));

        const QString destino = m_amb->caminho(QStringLiteral("exp"));
        QDir().mkpath(destino);
        QCOMPARE(rodar({"exportar", destino}).codigo, 0);
        QVERIFY(QFile::exists(destino + QStringLiteral("/export.lvz")));

        // Standard input is not a terminal: the import needs --sim.
        escreverArquivo(dados + QStringLiteral("/csv/extra.csv"), "x");
        // extra.csv was written after the export, so the archive does not hold it. It tells the
        // two outcomes apart: still there after the refused import, gone once the confirmed one
        // has replaced the data folder.
        r = rodar({"importar", destino + QStringLiteral("/export.lvz")});
        QCOMPARE(r.codigo, 1);
        QVERIFY(QFile::exists(dados + QStringLiteral("/csv/extra.csv")));
        r = rodar({"importar", destino + QStringLiteral("/export.lvz"), "--sim"});
        QCOMPARE(r.codigo, 0);
        QVERIFY(!QFile::exists(dados + QStringLiteral("/csv/extra.csv")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/infosPacote.txt")));
    }

    // The clean-up runs only on campaign files read completely and cleanly: a damaged or
    // missing file deletes nothing and says why.
    void limpezaRecusadaComCampanhasIlegiveis_data()
    {
        QTest::addColumn<QByteArray>("arquivos");
        QTest::addColumn<QByteArray>("agendamento");
        // The length is given because the text has a zero byte inside; without it the array would
        // stop after the first two bytes.
        QTest::newRow("lixo binário") << QByteArray("\xff\xfe\x00\x9c lixo\n", 8) << QByteArray("c1;;;;\n");
        QTest::newRow("lixo em texto") << QByteArray("asdf qwer\nzxcv\n") << QByteArray("c1;;;;\n");
        // A null array stands for a file that does not exist, unlike the empty one in the last
        // row, which is written with no bytes.
        QTest::newRow("agendamento ausente") << QByteArray("c1;v.mp4\n") << QByteArray();
        // c2 has a video but no line in the schedule, so the two files disagree although each line
        // can be read.
        QTest::newRow("campanha sem agendamento")
            << QByteArray("c1;v.mp4\nc2;w.mp4\n") << QByteArray("c1;;;;\n");
        // Damage that reads "cleanly" line by line: a copy cut in the middle of a line (head -c),
        // a schedule line cut to 2 of its 5 fields, both files emptied by a failed save.
        QTest::newRow("cortado no meio de uma linha")
            << QByteArray("c1;v.mp4\nc2;w.m") << QByteArray("c1;;;;\nc2;;;;\n");
        // The line for c2 ends after its second field, where a complete one such as "c1;;;;" has
        // five.
        QTest::newRow("agendamento com 2 campos")
            << QByteArray("c1;v.mp4\nc2;w.mp4\n") << QByteArray("c1;;;;\nc2;01/01/2020-\n");
        QTest::newRow("ambos vazios") << QByteArray("") << QByteArray("");
    }
    void limpezaRecusadaComCampanhasIlegiveis()
    {
        QFETCH(QByteArray, arquivos);
        QFETCH(QByteArray, agendamento);
        const QString dados = m_amb->caminho(QStringLiteral("dadosLimpeza"));
        // A clean folder for each row, so that a .lumivox-removidos found at the end could only
        // come from this run.
        QDir(dados).removeRecursively();
        QDir().mkpath(dados);
        QCOMPARE(rodar({"pasta-dados", dados}).codigo, 0);
        escreverArquivo(dados + QStringLiteral("/csv/CampanhaArquivos.csv"), arquivos);
        // isNull and not isEmpty: the row with both files emptied must still write them.
        if (agendamento.isNull())
            QFile::remove(dados + QStringLiteral("/csv/CampanhaAgendamento.csv"));
        else
            escreverArquivo(dados + QStringLiteral("/csv/CampanhaAgendamento.csv"), agendamento);
        // Both videos are on disk in each row. In the row cut in the middle of a line the list
        // names "w.m", so a clean-up that believed it would take w.mp4 for unused.
        escreverArquivo(dados + QStringLiteral("/propaganda/v.mp4"), "video");
        escreverArquivo(dados + QStringLiteral("/propaganda/w.mp4"), "video");

        const auto r = rodar({"atualizar", "--excluir-nao-utilizados"});
        QVERIFY(r.codigo != 0);
        QVERIFY2(r.textoErro().contains(
                     QStringLiteral("As campanhas não puderam ser lidas; nenhum arquivo foi excluído.")),
                 qPrintable(r.textoErro()));
        // The message alone is not enough: the output must not report a removal, both videos must
        // remain, and no folder for removed files may appear.
        QVERIFY(!r.textoSaida().contains(QStringLiteral("retirado(s)")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/v.mp4")));
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/w.mp4")));
        QVERIFY(!QFileInfo::exists(dados + QStringLiteral("/.lumivox-removidos")));
    }

    // Pictures that cannot be prepared never fail the run nor ship an older copy: each is named
    // on standard error, left out of the image list and the packages, exit code 2; the other
    // pictures and the packages are done. A later run warns again instead of taking it as done.
    void imagensQueFicamDeFora()
    {
        const QString dados = m_amb->caminho(QStringLiteral("dadosRuins"));
        QDir().mkpath(dados);
        QCOMPARE(rodar({"pasta-dados", dados}).codigo, 0);
        const QString imagens = dados + QStringLiteral("/images");
        const QString ajustadas =
            m_amb->localAppData() + QStringLiteral("/Norvel/Lumivox/images_ajustadas/images");
        // The prepared copies live in the per-user folder, not in the data folder, so those of
        // earlier tests would upset the exact file list checked below.
        QDir(ajustadas).removeRecursively();
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(imagens + QStringLiteral("/boa.png")));
        // This run succeeds so that foto.jpg has a prepared copy; the later runs must drop that
        // older copy instead of shipping it.
        QVERIFY(img.save(imagens + QStringLiteral("/foto.jpg")));
        auto r = rodar({"atualizar"});
        QCOMPARE(r.codigo, 0);
        QVERIFY(r.textoSaida().contains(QStringLiteral("Dados atualizados com sucesso.")));
        QVERIFY(QFile::exists(ajustadas + QStringLiteral("/foto.jpg")));

        // The product photo is replaced by a file that does not decode; and new odd pictures come.
        escreverArquivo(imagens + QStringLiteral("/foto.jpg"), "não é mais uma foto");
        // scaled ignores the proportions by default, so these are really 200x1 and 4000x2 pixels.
        QVERIFY(img.scaled(200, 1).save(imagens + QStringLiteral("/fina.jpg")));
        QVERIFY(img.scaled(4000, 2).save(imagens + QStringLiteral("/fina.png")));
        // The image list separates its fields with ";" and its entries with line breaks, so either
        // character in a name would corrupt it.
        QVERIFY(img.save(imagens + QStringLiteral("/nome;com;ponto.jpg")));
        QVERIFY(img.save(imagens + QStringLiteral("/duas\nlinhas.png")));
        // In the second pass nothing has changed on disk, which is when a run could wrongly take
        // the bad pictures as done; it must give the same five warnings and code 2.
        for (int vez = 0; vez < 2; ++vez) {
            r = rodar({"atualizar"});
            QCOMPARE(r.codigo, 2);
            QVERIFY2(r.textoErro().contains(
                         QStringLiteral("Aviso: 5 imagem(ns) não preparada(s), fora da lista de imagens "
                                        "e dos pacotes:")),
                     qPrintable(r.textoErro()));
            // The leading line break makes each name start a line of its own. The line break
            // inside a name must come out as a backslash and an n, so that one picture stays on
            // one line.
            for (const QString &linha : {QStringLiteral("\nduas\\nlinhas.png: o nome tem"),
                                         QStringLiteral("\nfina.jpg: proporção extrema"),
                                         QStringLiteral("\nfina.png: proporção extrema"),
                                         QStringLiteral("\nfoto.jpg: não foi possível ler a imagem"),
                                         QStringLiteral("\nnome;com;ponto.jpg: o nome tem")})
                QVERIFY2(r.textoErro().contains(linha),
                         qPrintable(linha + QStringLiteral(" em ") + r.textoErro()));
            QVERIFY(r.textoSaida().contains(QStringLiteral("Dados atualizados com avisos.")));
            QVERIFY(!r.textoSaida().contains(QStringLiteral("com sucesso")));

            // The older copy of foto.jpg must be gone from here as well, not just left out of the
            // list and the package.
            QCOMPARE(QDir(ajustadas).entryList(QDir::Files), QStringList{"boa.png"});
            const QByteArray md5 =
                QCryptographicHash::hash(lerArquivo(ajustadas + QStringLiteral("/boa.png")),
                                         QCryptographicHash::Md5)
                    .toHex();
            const QByteArray md5Original =
                QCryptographicHash::hash(lerArquivo(imagens + QStringLiteral("/boa.png")),
                                         QCryptographicHash::Md5)
                    .toHex();
            // Each line holds the name, the MD5 of the original and then the MD5 of the prepared
            // copy; swapping the two sums would fail here.
            QCOMPARE(lerArquivo(dados + QStringLiteral("/csv/listaImagens.csv")),
                     "boa.png;" + md5Original + ";" + md5 + "\n");
            QStringList entradas;
            for (const EntradaZip &e :
                 lerZip(m_amb->caminho(QStringLiteral("selecionados/pacote_produto_imagens.zip"))))
                entradas << e.nome;
            QCOMPARE(entradas, QStringList{"images/boa.png"});
        }
    }

    // After the first run, a picture added or replaced in any format the run prepares is
    // prepared again and shipped (.webp and .gif once kept their first copy, or got none).
    void formatosNovosESubstituidosChegamAoPacote()
    {
        const QString dados = novaPastaDados(*m_amb, QStringLiteral("dadosFormatos"));
        const QString imagens = dados + QStringLiteral("/images");
        // Starts with no prepared copies, so the first run has to make one for each format.
        QDir(pastaUsuario() + QStringLiteral("/images_ajustadas")).removeRecursively();
        QStringList formatos{"jpg", "jpeg", "png", "bmp", "gif", "webp"};
        // Writing TIFF depends on an optional Qt plugin, so these two are tested only where it is
        // installed.
        for (const char *talvez : {"tiff", "tif"}) {
            if (QImageWriter::supportedImageFormats().contains(talvez))
                formatos << QString::fromLatin1(talvez);
        }
        for (const QString &ext : formatos)
            salvarImagem(cheia({600, 400}, Qt::red), imagens + QStringLiteral("/f.") + ext);
        auto r = rodar({"atualizar"});
        QVERIFY2(r.codigo == 0, qPrintable(r.textoErro()));

        for (const QString &ext : formatos) {
            // The replacement changes the shape as well as the colour, from 600x400 to 200x300, so
            // an old copy that was kept shows up in the size.
            salvarImagem(cheia({200, 300}, Qt::blue), imagens + QStringLiteral("/f.") + ext);
            salvarImagem(cheia({100, 100}, Qt::green), imagens + QStringLiteral("/novo.") + ext);
        }
        r = rodar({"atualizar"});
        QVERIFY2(r.codigo == 0, qPrintable(r.textoErro()));
        const QHash<QString, QSize> tamanhos =
            tamanhosNoPacote(m_amb->caminho(QStringLiteral("selecionados/pacote_produto_imagens.zip")));
        const QByteArray lista = lerArquivo(dados + QStringLiteral("/csv/listaImagens.csv"));
        for (const QString &ext : formatos) {
            // Pictures are scaled to a height of 400 here: 200x300 gives 200 * 400 / 300 = 266
            // after truncation, and 100x100 gives 400x400.
            QCOMPARE(tamanhos.value(QStringLiteral("images/f.") + ext), QSize(266, 400));
            QCOMPARE(tamanhos.value(QStringLiteral("images/novo.") + ext), QSize(400, 400));
            // The name must start a line and be followed by ";", otherwise novo.tiff would be
            // accepted as proof of novo.tif.
            QVERIFY2(lista.contains("\nnovo." + ext.toLatin1() + ';') ||
                         lista.startsWith("novo." + ext.toLatin1() + ';'),
                     qPrintable(ext));
        }
    }

    // Our own files in the per-user folder are never followed through a link nor taken when
    // they are something else: the operation is refused with the reason, never run unguarded,
    // and the file a link points to is neither emptied nor created.
    void arquivosDaPastaDoUsuarioSoArquivosComuns_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("comando");
        QTest::addColumn<QString>("motivo");
        // The columns are the planted name, what is put there, the command to run and the reason
        // expected. "link" points to an existing file, "pendente" to one that does not exist, and
        // "pasta" is a folder in place of the file.
        const QString link = QStringLiteral("é um link simbólico, recusado");
        QTest::newRow("trava: link para um arquivo") << "operacao.lock"
                                                     << "link" << QStringList{"atualizar"} << link;
        QTest::newRow("trava: link pendente") << "operacao.lock"
                                              << "pendente" << QStringList{"atualizar"} << link;
        QTest::newRow("trava: pasta, atualizar")
            << "operacao.lock"
            << "pasta" << QStringList{"atualizar"} << "o caminho é uma pasta";
        // x.lvz holds a single letter and is no archive, yet the reason expected is the one about
        // the lock.
        QTest::newRow("trava: pasta, importar")
            << "operacao.lock"
            << "pasta" << QStringList{"importar", "x.lvz", "--sim"} << "o caminho é uma pasta";
        QTest::newRow("registro da exportação: link") << "exportacao-em-curso.txt"
                                                      << "link" << QStringList{"exportar", "."} << link;
    }
    void arquivosDaPastaDoUsuarioSoArquivosComuns()
    {
        QFETCH(QString, nome);
        QFETCH(QString, tipo);
        QFETCH(QStringList, comando);
        QFETCH(QString, motivo);
        novaPastaDados(*m_amb, QStringLiteral("dadosTrava"));
        escreverArquivo(m_amb->caminho(QStringLiteral("x.lvz")), "x");
        const QString caminho = pastaUsuario() + QLatin1Char('/') + nome;
        const QString alvo = m_amb->caminho(QStringLiteral("alvo-do-link"));
        // The target is removed so that it exists only in the "link" rows, where it is written
        // again below.
        QFile::remove(alvo);
        QFile::remove(caminho); // the lock file the earlier runs made
        if (tipo == QLatin1String("link"))
            escreverArquivo(alvo, "do usuário");
        if (tipo == QLatin1String("pasta"))
            QVERIFY(QDir().mkpath(caminho));
        else
            QVERIFY(QFile::link(alvo, caminho));
        const auto antesTrava = lerArquivo(alvo);

        const auto r = rodar(comando);
        // Cleaned up before the checks, since a failed check leaves the function at once and the
        // planted item would then block the rows and tests that follow. remove deletes the link
        // itself and not its target; removeRecursively deals with the folder case.
        QFile::remove(caminho);
        QDir(caminho).removeRecursively();
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.textoErro().contains(caminho + QStringLiteral(": ") + motivo), qPrintable(r.textoErro()));
        QVERIFY(!r.textoSaida().contains(QStringLiteral("com sucesso")));
        QCOMPARE(lerArquivo(alvo), antesTrava);
        // True only in the "link" rows: in the "pendente" row the program must not have created
        // the file by writing through the link.
        QCOMPARE(QFileInfo::exists(alvo), tipo == QLatin1String("link"));
    }

    // The reason of a failure is printed under the product's words, not left in app.log: a
    // refused archive, and a disk that fills up while a package or the export file is written.
    void motivoDaFalhaNaSaidaDeErro()
    {
        const QString dados = novaPastaDados(*m_amb, QStringLiteral("dadosMotivo"));
        // Noise: its copy does not fit the small file system, whatever the order of the packages.
        QImage img(300, 200, QImage::Format_RGB32);
        // Random pixels hardly compress, so 300 x 200 of them take far more than the 4 KB disk
        // used below. The fixed seed gives the same picture in each run.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(img.bits()), int(img.sizeInBytes() / 4));
        QVERIFY(img.save(dados + QStringLiteral("/images/a.png")));
        {
            // The entry name climbs out of the destination folder, which the import must refuse.
            // The inner block destroys the writer before the program opens the file.
            ZipEscritor mau(m_amb->caminho(QStringLiteral("mau.lvz")));
            mau.adicionarBytes(QStringLiteral("../fora.txt"), "x", QDateTime::currentDateTime(), 0644);
            mau.concluir();
        }
        auto r = rodar({"importar", m_amb->caminho(QStringLiteral("mau.lvz")), "--sim"});
        QCOMPARE(r.codigo, 1);
        QCOMPARE(r.textoErro(),
                 QStringLiteral("Falha ao importar dados.\nArquivo de importação com caminho inválido "
                                "recusado: ../fora.txt\n"));

        // The part above needs no mount and has already been checked when the rest is skipped.
        if (!podeMontarTmpfs())
            QSKIP("sem unshare/mount para um sistema de arquivos pequeno");
        const QString cheio = m_amb->caminho(QStringLiteral("cheio"));
        QDir().mkpath(cheio);
        // The mount covers the destination folder, so the export has 4 KB to write into while the
        // rest of the disk works normally.
        r = rodarComMontagem(cheio, QStringLiteral("size=4k"), {QStringLiteral("exportar"), cheio});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.textoErro().startsWith(QStringLiteral("Falha ao exportar os dados.\n")),
                 qPrintable(r.textoErro()));
        QVERIFY2(r.textoErro().contains(QStringLiteral("sem espaço em disco")), qPrintable(r.textoErro()));
        // The advice to check the folders would mislead here, as the folders are fine and the disk
        // is full.
        QVERIFY2(!r.textoErro().contains(QStringLiteral("verifique as pastas")), qPrintable(r.textoErro()));

        // A mount needs an existing folder, and this test may run alone, with no earlier run
        // having created it.
        QDir().mkpath(m_amb->caminho(QStringLiteral("selecionados")));
        r = rodarComMontagem(m_amb->caminho(QStringLiteral("selecionados")), QStringLiteral("size=4k"),
                             {QStringLiteral("atualizar")});
        QCOMPARE(r.codigo, 1);
        // The text names the package that failed, the one with the noisy picture, right after the
        // general message.
        QVERIFY2(r.textoErro().startsWith(
                     QStringLiteral("Falha ao atualizar os dados. Verifique as pastas.\n"
                                    "Falha ao gerar os pacotes: pacote_produto_imagens.zip (")),
                 qPrintable(r.textoErro()));
        QVERIFY2(r.textoErro().contains(QStringLiteral("sem espaço em disco")), qPrintable(r.textoErro()));

        // A data folder that is a read-only disk mounted there cannot be swapped: the import
        // says so at once (it once retried for a minute), and nothing beside it is left.
        ZipEscritor bom(m_amb->caminho(QStringLiteral("bom.lvz")));
        bom.adicionarBytes(QStringLiteral("csv/produto.csv"), "1;x\n", QDateTime::currentDateTime(), 0644);
        bom.concluir();
        // Inside the namespace the data folder is itself a mount point, and the system refuses to
        // rename one, so it cannot be exchanged for the imported folder.
        r = rodarComMontagem(
            dados, QStringLiteral("ro"),
            {QStringLiteral("importar"), m_amb->caminho(QStringLiteral("bom.lvz")), QStringLiteral("--sim")});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.textoErro().startsWith(QStringLiteral("Falha ao importar dados.\n")),
                 qPrintable(r.textoErro()));
        QVERIFY2(r.textoErro().contains(QStringLiteral("ponto de montagem")), qPrintable(r.textoErro()));
        // The pattern also lists hidden entries and those with a longer name, so a temporary
        // folder left beside dadosMotivo would appear here.
        QCOMPARE(
            QDir(m_amb->raiz()).entryList({QStringLiteral("dadosMotivo*")}, QDir::AllEntries | QDir::Hidden),
            QStringList{QStringLiteral("dadosMotivo")});
        // The mount is gone by now, so this looks at the real folder and shows that the failed
        // import left its files alone.
        QVERIFY(QFile::exists(dados + QStringLiteral("/propaganda/v.mp4")));
    }

    // An export whose pictures could not all be prepared says which are missing from it.
    void exportacaoSemCopiaReduzidaAvisa()
    {
        const QString dados = novaPastaDados(*m_amb, QStringLiteral("dadosExportacaoAviso"));
        QVERIFY(cheia({300, 200}, Qt::gray).save(dados + QStringLiteral("/images/boa.png")));
        // Text under a picture's name: it is found with the others but does not decode, so it has
        // no reduced copy to export.
        escreverArquivo(dados + QStringLiteral("/images/quebrada.png"), "não é uma imagem");
        const QString destino = m_amb->caminho(QStringLiteral("expAviso"));
        QDir().mkpath(destino);
        const auto r = rodar({"exportar", destino});
        QCOMPARE(r.codigo, 2);
        QVERIFY2(r.textoErro().startsWith(
                     QStringLiteral("Aviso: 1 imagem(ns) não preparada(s), sem cópia reduzida, "
                                    "fora do arquivo exportado:\nquebrada.png: ")),
                 qPrintable(r.textoErro()));
        // The closing line must speak of warnings too, since an operator may read no further than
        // the end of the output.
        QCOMPARE(r.textoSaida().trimmed().split(QLatin1Char('\n')).last(),
                 QStringLiteral("Dados exportados com avisos."));
        QVERIFY(QFile::exists(destino + QStringLiteral("/export.lvz")));
    }

    // Every package and list reaches the disk before it takes its name, and its folder after
    // (a power cut once could leave an empty or short file under the name). Seen with strace.
    void arquivosVaoAoDiscoAntesDoNome()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace ausente");
        const QString dados = novaPastaDados(*m_amb, QStringLiteral("dadosDisco"));
        QVERIFY(cheia({300, 200}, Qt::darkRed).save(dados + QStringLiteral("/images/a.png")));
        const QString registro = m_amb->caminho(QStringLiteral("strace.txt"));
        // -f follows the threads and child processes and starts each line with the process number,
        // -y adds the path to each descriptor as in "fsync(7</d/x>)", and the filter keeps just
        // the sync and rename calls. The search below relies on these three.
        const auto r = rodar({QStringLiteral("atualizar")},
                             // The leak checker cannot run under ptrace and would fail the run.
                             {QStringLiteral("env"), QStringLiteral("LSAN_OPTIONS=detect_leaks=0"),
                              QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-y"),
                              QStringLiteral("-qq"), QStringLiteral("-e"),
                              QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"),
                              QStringLiteral("-o"), registro});
        QVERIFY2(r.codigo == 0, qPrintable(r.textoErro()));
        const QStringList linhas = QString::fromUtf8(lerArquivo(registro)).split(QLatin1Char('\n'));
        // The first group is the old name and the second the new one. The part between them
        // accepts the folder argument that renameat and renameat2 put before the second name.
        static const QRegularExpression renomeia(
            QStringLiteral("rename\\w*\\(.*\"([^\"]+)\", [^\"]*\"([^\"]+)\""));
        static const QRegularExpression sincroniza(QStringLiteral("f(data)?sync\\(\\d+<([^>]+)>"));
        QStringList alvos;
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            const auto m = renomeia.match(linhas.at(i));
            if (!m.hasMatch())
                continue;
            // Other renames are passed over; what matters here is a .zip or .csv taking its final
            // name.
            const QString alvo = QFileInfo(m.captured(2)).fileName();
            if (!alvo.endsWith(QLatin1String(".zip")) && !alvo.endsWith(QLatin1String(".csv")))
                continue;
            const QString pasta = QFileInfo(m.captured(2)).absolutePath();
            // Calls from different threads are mixed in the log, so a sync counts only when the
            // same thread made it.
            const QString pid = linhas.at(i).section(QLatin1Char(' '), 0, 0);
            bool antes = false;
            // Searches back for a sync of something inside the target's folder. The temporary name
            // is not compared. The space after the number keeps process 12 from matching 123.
            for (qsizetype j = i - 1; j >= 0 && !antes; --j) {
                const auto s = sincroniza.match(linhas.at(j));
                antes = linhas.at(j).startsWith(pid + QLatin1Char(' ')) && s.hasMatch() &&
                        s.captured(2).startsWith(pasta + QLatin1Char('/'));
            }
            // Searches forward for a sync of the folder itself, which is what makes the new name
            // last through a power cut. Here the path must be equal, not just start the same.
            bool depois = false;
            for (qsizetype j = i + 1; j < linhas.size() && !depois; ++j) {
                const auto s = sincroniza.match(linhas.at(j));
                depois =
                    linhas.at(j).startsWith(pid + QLatin1Char(' ')) && s.hasMatch() && s.captured(2) == pasta;
            }
            QVERIFY2(antes && depois, qPrintable(alvo));
            alvos << alvo;
        }
        // The loop above says nothing about a file that was never renamed, so these five must be
        // among those it checked.
        for (const char *esperado :
             {"pacote_multimidia_selecionado.zip", "pacote_produto_imagens.zip",
              "pacote_multimidia_propaganda.zip", "pacote_produto_dados.zip", "listaImagens.csv"})
            QVERIFY2(alvos.contains(QLatin1String(esperado)), esperado);
    }
};

// No window system is needed: QImage works without a GUI application, so the tests can run on a
// machine with no display.
QTEST_GUILESS_MAIN(TstComandosPacote)
#include "tst_comandosPacote.moc"
