/*
 * Asks StreamImagensDownload for bundles of named pictures, saves the stream it gives as a zip and
 * checks the entries read back, along with what remains in the temporary folder. Control runs from
 * a list of names through prepararDados, driven to its end by executarAteFim, to exists and
 * getStream. The tests share the folders and small files set up by initTestCase: b.jpg has only an
 * original, while c.jpg has an original and a resized copy. The disk limit is static state, so the
 * test that lowers it also sets it back.
 */
#include "AmbienteTeste.h"
#include "lerZip.h"

#include "base/Excecao.h"
#include "base/tarefas.h"
#include "db/iniciarTabelas.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/download/StreamImagensDownload.h"
#include "pacote/pastaDados.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <unzip.h>

namespace {
// Contents of every entry in archive order, duplicates included (libzip refuses an archive
// that names one entry twice; the terminals read it in order).
QList<QByteArray> conteudosEmOrdem(const QString &caminho)
{
    QList<QByteArray> conteudos;
    unzFile uf = unzOpen64(QFile::encodeName(caminho).constData());
    // A file that cannot be opened as a zip gives an empty list, which fails the callers' count
    // checks.
    if (!uf)
        return conteudos;
    for (int r = unzGoToFirstFile(uf); r == UNZ_OK; r = unzGoToNextFile(uf)) {
        // Holds entries of up to 64 KiB; the pictures used here are ten bytes each.
        QByteArray conteudo(1 << 16, Qt::Uninitialized);
        if (unzOpenCurrentFile(uf) != UNZ_OK)
            break;
        const int lidos = unzReadCurrentFile(uf, conteudo.data(), unsigned(conteudo.size()));
        // A read error is a negative number, which becomes empty content instead of a negative
        // size.
        conteudo.resize(qMax(lidos, 0));
        // minizip reports a checksum mismatch on closing, once the entry has been read to its end.
        // The marker equals neither picture's content, so the comparison fails at that entry.
        if (unzCloseCurrentFile(uf) != UNZ_OK)
            conteudo = "<CRC>";
        conteudos << conteudo;
    }
    unzClose(uf);
    return conteudos;
}
} // namespace

class TstPacoteImagens : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_imagens;
    QString m_ajustadas;

    QList<EntradaZip> pacote(const QStringList &nomes, bool esperado = true)
    {
        StreamImagensDownload s(nomes);
        // The task's result and exists() must both agree with esperado. When false is expected the
        // code still goes on to read the stream, so a bundle with nothing in it must also yield no
        // entries.
        if (executarAteFim(s.prepararDados()) != esperado || s.exists() != esperado) {
            EntradaZip erro;
            erro.nome = QStringLiteral("<prepararDados inesperado>");
            return {erro};
        }
        const QString zip = m_amb->caminho(QStringLiteral("lido.zip"));
        // WriteOnly truncates, so each call can reuse the same name without leftovers from a
        // longer earlier bundle.
        QFile f(zip);
        f.open(QIODevice::WriteOnly);
        f.write(s.getStream()->readAll());
        // Closing flushes the buffered bytes before lerZip opens the file by name.
        f.close();
        return lerZip(zip);
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        QDir().mkpath(m_amb->caminho(QStringLiteral("dados")));
        selecionarPastaDados(m_amb->caminho(QStringLiteral("dados")));
        m_imagens = *getParametroPastaImage();
        m_ajustadas = getParametroPastaImagesAjustadasTemporary();
        escreverArquivo(m_imagens + QStringLiteral("/b.jpg"), "original b");
        escreverArquivo(m_imagens + QStringLiteral("/c.jpg"), "original c");
        escreverArquivo(m_ajustadas + QStringLiteral("/c.jpg"), "reduzida c");
        // This file really exists outside dados, so its absolute path cannot be turned away merely
        // for pointing at nothing.
        escreverArquivo(m_amb->caminho(QStringLiteral("segredo.txt")), "segredo");
    }

    void faltandoEExistente()
    {
        const auto entradas = pacote({"a.jpg", "b.jpg", "c.jpg"});
        // Three names give two entries: a.jpg is in neither folder and is left out without failing
        // the bundle.
        QCOMPARE(entradas.size(), 2);
        QCOMPARE(entradas[0].nome, QStringLiteral("b.jpg"));
        QCOMPARE(entradas[0].conteudo, QByteArray("original b"));
        QCOMPARE(entradas[1].conteudo, QByteArray("reduzida c")); // the resized copy wins
        QCOMPARE(QDir(ConfiguracaoRetaguarda::getPathTmp()).entryList(QDir::Files | QDir::Hidden),
                 QStringList());

        // Before prepararDados runs, getStream must still return a usable device, with size 0, and
        // exists() must be false.
        StreamImagensDownload s({"b.jpg"});
        QCOMPARE(s.getControleVersao(), QStringLiteral("0"));
        QCOMPARE(s.getIdentificador(), QStringLiteral("ArquivoTemporario"));
        QVERIFY(!s.exists());
        QCOMPARE(s.getStream()->size(), 0);
    }

    void nomesQueSaemDasPastas()
    {
        // The names tried climb out with dots, are absolute, are the parent itself, are empty or
        // hold a backslash. With nothing else in the list, prepararDados has to report false.
        const QString fora = QStringLiteral("../../segredo.txt");
        QCOMPARE(
            pacote({fora, m_amb->caminho(QStringLiteral("segredo.txt")), "..", "", "sub\\x"}, false).size(),
            0);
        QCOMPARE(pacote({fora, "b.jpg"}).size(), 1);
    }

    // A picture named many times gives as many entries, in order; the bundle is read from a
    // file that has no name, not from memory.
    void repetidaMuitasVezesSemNomeNemMemoria()
    {
        QStringList nomes(300, QStringLiteral("b.jpg"));
        // Inserting at 150 leaves b.jpg at 0 to 149 and again at 151 to 300, 301 names in all, so
        // a lost, merged or reordered entry shows up in the loop below.
        nomes.insert(150, QStringLiteral("c.jpg"));
        StreamImagensDownload s(nomes);
        QVERIFY(executarAteFim(s.prepararDados()));
        const std::unique_ptr<QIODevice> fluxo = s.getStream();
        // A memory buffer is no QFileDevice, so the cast would give null for one.
        QVERIFY(dynamic_cast<QFileDevice *>(fluxo.get()));
        // The folder is listed while fluxo is still open, which shows that the file is already
        // nameless during reading and not just removed afterwards.
        QCOMPARE(QDir(ConfiguracaoRetaguarda::getPathTmp()).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
        const QString zip = m_amb->caminho(QStringLiteral("repetida.zip"));
        escreverArquivo(zip, fluxo->readAll());
        const QList<QByteArray> conteudos = conteudosEmOrdem(zip);
        QCOMPARE(conteudos.size(), 301);
        for (qsizetype i = 0; i < conteudos.size(); ++i)
            QCOMPARE(conteudos[i], QByteArray(i == 150 ? "reduzida c" : "original b"));
    }

    // Past the disk cap the bundle is refused, saying why, before anything is written.
    void limiteDeDisco()
    {
        // The contents alone are 200 times 10, or 2000 bytes, well under 20000; a refusal
        // therefore means that the estimate counts more than contents for each entry. Twenty
        // entries have to fit under the same limit.
        StreamImagensDownload::definirLimiteDisco(20000);
        StreamImagensDownload grande(QStringList(200, QStringLiteral("b.jpg")));
        try {
            executarAteFim(grande.prepararDados());
            QFAIL("expected refusal");
        } catch (const Excecao &e) {
            // Sizes are given in whole megabytes, which is why the 20000-byte limit reads as 0 MB.
            QVERIFY2(
                e.texto().startsWith(QStringLiteral("Pacote de imagens solicitadas recusado: ocuparia 1 MB "
                                                    "em disco, acima do limite de 0 MB [Qtd. 200].")),
                qPrintable(e.texto()));
        }
        QVERIFY(!grande.exists());
        QCOMPARE(QDir(ConfiguracaoRetaguarda::getPathTmp()).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
        StreamImagensDownload cabe(QStringList(20, QStringLiteral("b.jpg")));
        QVERIFY(executarAteFim(cabe.prepararDados()));
        const QString zip = m_amb->caminho(QStringLiteral("cabe.zip"));
        escreverArquivo(zip, cabe.getStream()->readAll());
        QCOMPARE(conteudosEmOrdem(zip).size(), 20);
        // The limit belongs to the class, not to one object, so 20000 must not carry over into
        // later bundles.
        StreamImagensDownload::definirLimiteDisco(0);
    }

    void nomeTemporario()
    {
        const QString a = StreamImagensDownload::nextTmpFile();
        const QString b = StreamImagensDownload::nextTmpFile();
        // The first group accepts 01 to 12, so 00 and 13 do not match; the second captures the
        // counter.
        static const QRegularExpression forma(
            QStringLiteral("^\\./selecionados/tmp/temp\\d{8}_(0[1-9]|1[0-2])\\d{4}_(\\d+)\\.images\\.lvx$"));
        const auto ma = forma.match(a);
        const auto mb = forma.match(b);
        QVERIFY2(ma.hasMatch(), qPrintable(a));
        QVERIFY(mb.hasMatch());
        // The counter rises by exactly one from call to call, and this keeps two names with the
        // same time stamp apart.
        QCOMPARE(mb.captured(2).toInt(), ma.captured(2).toInt() + 1);
        // The suffix has no underscore, so the last one stands just before the counter and the cut
        // leaves folder and time stamp.
        QCOMPARE(a.left(a.lastIndexOf('_')), b.left(b.lastIndexOf('_')));
    }
};

QTEST_GUILESS_MAIN(TstPacoteImagens)
#include "tst_pacoteImagens.moc"
