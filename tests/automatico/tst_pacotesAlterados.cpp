/*
 * Checks which of the four packages an update rebuilds and how little it reads to decide that.
 * Each case takes a snapshot of the packages, changes something in the data folder, calls rodar()
 * and compares the result lists, the package files and the part of the log written since. The
 * cases build on one another: they share one data folder, the identity record and the packages on
 * disk, so picture counts such as 26 and 52 depend on the rows that ran before.
 */
#include "AmbienteTeste.h"

#include "base/tarefas.h"
#include "db/iniciarTabelas.h"
#include "logs/loggers.h"
#include "operacoes/CoordenadorOperacoes.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/RegistroIdentidades.h"
#include "pacote/download/PacoteDownload.h"
#include "pacote/download/atualizacaoDados.h"
#include "pacote/download/zipIncremental.h"
#include "pacote/pastaDados.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray jpeg(QColor cor, int largura = 120)
{
    QImage imagem(largura, 90, QImage::Format_RGB32);
    imagem.fill(cor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The size of this uncompressed format depends only on width and height, so two colours give
    // files of equal length. mesmoTamanhoEHoraOutroInode relies on that.
    imagem.save(&buffer, "BMP");
    return bytes;
}

// What must stay equal when a package is kept: its bytes and its modification time. A package
// rewritten with the same bytes still counts as different.
struct Versao
{
    QByteArray bytes;
    qint64 modificacaoNs = 0;
    bool operator==(const Versao &) const = default;
};

Versao versaoDe(const QString &arquivo)
{
    const auto id = identidadeConteudoDe(arquivo);
    // A file whose identity cannot be obtained gets -1 as its time, which keeps it apart from an
    // existing one.
    return Versao{lerArquivo(arquivo), id ? id->modificacaoNs : -1};
}

// The order is fixed: the cases pick packages by index, 0 for the general one, 1 for images, 2 for
// propaganda and 3 for products.
const QStringList kPacotes{u"pacote_multimidia_selecionado.zip"_s, u"pacote_produto_imagens.zip"_s,
                           u"pacote_multimidia_propaganda.zip"_s, u"pacote_produto_dados.zip"_s};

// Finds the configured full path by its ending, so the cases can use the short names that the
// result lists hold. An unknown name gives an empty path.
QString caminhoPacote(const QString &nome)
{
    for (const QString &c :
         {ConfiguracaoRetaguarda::getZipEnvioName(), ConfiguracaoRetaguarda::getUpdateImagens(),
          ConfiguracaoRetaguarda::getUpdatePropaganda(), ConfiguracaoRetaguarda::getUpdateProduto()})
        if (c.endsWith(nome))
            return c;
    return {};
}

} // namespace

// Runs that rebuild only the packages whose inputs changed, and the identity record that spares
// reading unchanged files.
class TstPacotesAlterados : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;
    QString m_dados;

    // Runs one whole update and returns only when it has finished, so the reservation and the
    // callback outlive the coroutine that needs them.
    static ResultadoAtualizacao rodar(ModoPacotes modo)
    {
        const ReservaOperacao reserva =
            CoordenadorOperacoes::instancia().reservar(OperacaoDados::atualizacao);
        std::function<QCoro::Task<void>()> nada = []() -> QCoro::Task<void> { co_return; };
        return executarAteFim(executarAtualizacao(nada, modo));
    }

    static QHash<QString, Versao> versoes()
    {
        QHash<QString, Versao> v;
        for (const QString &nome : kPacotes)
            v.insert(nome, versaoDe(caminhoPacote(nome)));
        return v;
    }

    // Path of the adjusted copy made from a picture in images/; the copy keeps the same file name.
    QString copia(const QString &nome) const
    {
        return getParametroPastaImagesAjustadasTemporary() + u'/' + nome;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_ambiente = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        // The files here are written a moment before each run.
        RegistroIdentidades::definirMargemRecente(0);
        m_dados = m_ambiente->criarPastaDados();
        escreverArquivo(m_dados + u"/csv/produto.csv"_s, "codigo;nome\n1;Arroz\n");
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s, "c;video.mp4\n");
        // More than ten pictures: several workers report them.
        for (int i = 0; i < 25; ++i)
            escreverArquivo(m_dados + u"/images/78910001%1.bmp"_s.arg(i, 5, 10, QChar(u'0')),
                            jpeg(QColor(i * 9, 40, 90)));
        escreverArquivo(m_dados + u"/propaganda/video.mp4"_s, "filme");
        const ResultadoAtualizacao primeira = rodar(ModoPacotes::todos);
        // With no packages in place yet, all four are built, giving the later cases something to
        // compare with.
        QCOMPARE(primeira.pacotesGerados.size(), 4);
    }

    // Each row starts from the state the previous one left, so "nada" directly follows a finished
    // update, and "imagem nova" raises the count from 25 to 26 pictures.
    void soOsPacotesQueMudaram_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QStringList>("gerados");
        const QString geral = kPacotes[0], imagens = kPacotes[1], propaganda = kPacotes[2],
                      produtos = kPacotes[3];
        QTest::newRow("nada") << QString() << QByteArray() << QStringList();
        // The image list inside csv/ names the pictures' hashes: the products package changes too.
        QTest::newRow("uma imagem") << u"images/7891000100003.bmp"_s << jpeg(Qt::white)
                                    << QStringList{geral, imagens, produtos};
        QTest::newRow("produto.csv") << u"csv/produto.csv"_s << QByteArray("codigo;nome\n1;Feijão\n")
                                     << QStringList{geral, produtos};
        // This file lies in csv/ too, yet it belongs to the propaganda inputs: the products
        // package must stay as it is.
        QTest::newRow("arquivo de campanhas")
            << u"csv/CampanhaArquivos.csv"_s << QByteArray("c;video.mp4\nd;video.mp4\n")
            << QStringList{geral, propaganda};
        QTest::newRow("propaganda") << u"propaganda/video.mp4"_s << QByteArray("outro filme")
                                    << QStringList{geral, propaganda};
        QTest::newRow("imagem nova") << u"images/7891000199999.bmp"_s << jpeg(Qt::black)
                                     << QStringList{geral, imagens, produtos};
    }
    void soOsPacotesQueMudaram()
    {
        QFETCH(QString, arquivo);
        QFETCH(QByteArray, conteudo);
        QFETCH(QStringList, gerados);
        // Taken before the write and the run, so the difference shows exactly what this row
        // caused.
        const QHash<QString, Versao> antes = versoes();
        if (!arquivo.isEmpty())
            escreverArquivo(m_dados + u'/' + arquivo, conteudo);
        const ResultadoAtualizacao r = rodar(ModoPacotes::soAlterados);
        QStringList obtidos = r.pacotesGerados;
        // The order in which packages are built is not part of the rule, so both lists are sorted
        // before they are compared.
        obtidos.sort();
        gerados.sort();
        QCOMPARE(obtidos, gerados);
        const QHash<QString, Versao> depois = versoes();
        for (const QString &nome : kPacotes) {
            if (gerados.contains(nome)) {
                QVERIFY2(depois[nome].modificacaoNs != antes[nome].modificacaoNs, qPrintable(nome));
            } else {
                QVERIFY2(r.pacotesMantidos.contains(nome), qPrintable(nome));
                // Same file, same time: the same version for the terminals.
                QVERIFY2(depois[nome] == antes[nome], qPrintable(nome));
            }
        }
    }

    // The full mode ignores what the records say: all four packages are written again although
    // nothing has changed.
    void botaoRefazOsQuatro()
    {
        const QHash<QString, Versao> antes = versoes();
        const ResultadoAtualizacao r = rodar(ModoPacotes::todos);
        QCOMPARE(r.pacotesGerados.size(), 4);
        QVERIFY(r.pacotesMantidos.isEmpty());
        const QHash<QString, Versao> depois = versoes();
        for (const QString &nome : kPacotes)
            QVERIFY2(depois[nome].modificacaoNs != antes[nome].modificacaoNs, qPrintable(nome));
    }

    void semMudancaNadaELido()
    {
        // A first run settles whatever the earlier cases left, so the second one has nothing new
        // to read.
        rodar(ModoPacotes::soAlterados);
        const qsizetype inicio = logDoApp().size();
        rodar(ModoPacotes::soAlterados);
        // 26 pictures and their copies, all known to the record, in both passes of the run.
        QCOMPARE(logDoApp().mid(inicio).count(u"MD5 das imagens: 0 de 52 arquivos lidos"_s), 2);
    }

    // A new time alone must cost one read and nothing more: the content decides whether work is
    // redone.
    void tocadoNaoEhRefeito()
    {
        const QString foto = m_dados + u"/images/7891000100005.bmp"_s;
        const auto copiaAntes = identidadeConteudoDe(copia(u"7891000100005.bmp"_s));
        QVERIFY(copiaAntes);
        // A null time pointer sets both times of the file to now and leaves the content alone.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(foto).constData(), nullptr, 0) == 0);
        const qsizetype inicio = logDoApp().size();
        const ResultadoAtualizacao r = rodar(ModoPacotes::soAlterados);
        // Read again (its identity changed), found the same: not resized, no package rebuilt.
        QVERIFY(logDoApp().mid(inicio).contains(u"MD5 das imagens: 1 de 52 arquivos lidos"_s));
        // An equal identity shows that the copy was not even rewritten with the same content.
        QCOMPARE(identidadeConteudoDe(copia(u"7891000100005.bmp"_s)), copiaAntes);
        QVERIFY2(r.pacotesGerados.isEmpty(), qPrintable(r.pacotesGerados.join(u',')));
    }

    // Size and modification time alone would call this picture unchanged. It must still be
    // noticed, because renaming puts a different file under the old name.
    void mesmoTamanhoEHoraOutroInode()
    {
        // Another picture of the same size, given the old one's times, renamed over it.
        const QString foto = m_dados + u"/images/7891000100007.bmp"_s;
        const QString nova = foto + u".novo"_s;
        const QByteArray antes = lerArquivo(foto);
        QByteArray outra = jpeg(Qt::magenta);
        // Guards the premise: with different sizes the case would pass without testing anything.
        QCOMPARE(outra.size(), antes.size());
        escreverArquivo(nova, outra);
        struct stat st
        {
        };
        QVERIFY(::stat(QFile::encodeName(foto).constData(), &st) == 0);
        // utimensat expects the access time first and the modification time second.
        const struct timespec tempos[2] = {st.st_atim, st.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(nova).constData(), tempos, 0) == 0);
        // Renaming keeps the times just set and replaces the old picture in one step.
        QVERIFY(::rename(QFile::encodeName(nova).constData(), QFile::encodeName(foto).constData()) == 0);
        const QByteArray copiaAntes = lerArquivo(copia(u"7891000100007.bmp"_s));
        const ResultadoAtualizacao r = rodar(ModoPacotes::soAlterados);
        QVERIFY(lerArquivo(copia(u"7891000100007.bmp"_s)) != copiaAntes);
        QVERIFY(r.pacotesGerados.contains(kPacotes[1]));
    }

    // A package rebuilt from the one in place holds the bytes a whole build writes; what cannot
    // be trusted (a package changed by someone else, a damaged record) is built whole.
    void copiadosDoPacoteAnterior_data()
    {
        // The rows depend on their order: "imagem apagada" removes the picture that "imagem nova"
        // adds. "lidas" counts the entries that cannot be copied from the previous package.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("lidas"); // -1: built whole
        QTest::newRow("imagem trocada") << u"trocada"_s << 1;
        QTest::newRow("imagem nova") << u"nova"_s << 1;
        QTest::newRow("imagem apagada") << u"apagada"_s << 0;
        QTest::newRow("pacote copiado por cima") << u"pacote"_s << -1;
        QTest::newRow("registro danificado") << u"registro"_s << -1;
    }
    void copiadosDoPacoteAnterior()
    {
        QFETCH(QString, caso);
        QFETCH(int, lidas);
        const QString imagens = caminhoPacote(kPacotes[1]);
        // Absorbs earlier changes first, so the counts in the log come from this row alone.
        rodar(ModoPacotes::soAlterados);
        const QString foto = m_dados + u"/images/7891000100002.bmp"_s;
        if (caso == u"nova")
            escreverArquivo(m_dados + u"/images/7891000188888.bmp"_s, jpeg(Qt::darkGreen));
        else if (caso == u"apagada")
            QVERIFY(QFile::remove(m_dados + u"/images/7891000188888.bmp"_s));
        else
            escreverArquivo(foto, jpeg(QColor(caso.size() * 20, 200, 10)));
        if (caso == u"pacote") {
            // Same bytes, another file: nothing says what it holds.
            const QByteArray bytes = lerArquivo(imagens);
            QVERIFY(QFile::remove(imagens));
            escreverArquivo(imagens, bytes);
        } else if (caso == u"registro") {
            escreverArquivo(arquivoRegistroEntradas(m_dados, kPacotes[1]), "lumivox-entradas 1\nlixo\n");
        }
        const qsizetype inicio = logDoApp().size();
        const ResultadoAtualizacao r = rodar(ModoPacotes::soAlterados);
        QVERIFY(r.pacotesGerados.contains(kPacotes[1]));
        const QString log = logDoApp().mid(inicio);
        // Counted after the run, when the adjusted folder already reflects the added or removed
        // picture.
        const qsizetype total =
            QDir(getParametroPastaImagesAjustadasTemporary()).entryList(QDir::Files).size();
        const QString copiados = u"Pacote %1: "_s.arg(imagens);
        // The message about copied entries appears only when the previous package was used, so its
        // absence shows a whole build. With 26 copies and one changed picture the expected text is
        // "25 de 26".
        if (lidas < 0) {
            QVERIFY2(!log.contains(copiados), qPrintable(log));
        } else {
            QVERIFY2(log.contains(
                         copiados +
                         u"%1 de %2 arquivos copiados do pacote anterior."_s.arg(total - lidas).arg(total)),
                     qPrintable(log));
        }
        const PacoteGeral geral;
        const PacoteImagem imagem;
        // Both packages that contain pictures are built again from nothing and compared byte for
        // byte, so copying entries may save work but never alter the result.
        for (const PacoteDownload *pacote :
             {static_cast<const PacoteDownload *>(&geral), static_cast<const PacoteDownload *>(&imagem)}) {
            const QString inteiro = m_ambiente->caminho(u"inteiro.zip"_s);
            // A true result from _zipFile would mean failure here, hence the negation.
            QVERIFY(!PacoteDownload::_zipFile(inteiro, pacote->plano().caminhos, false));
            QVERIFY2(lerArquivo(inteiro) == lerArquivo(pacote->getFileDownload()),
                     qPrintable(pacote->getFileDownload()));
        }
    }

    // A damaged identity record may cost time but not correctness: all 52 files are read again,
    // and the outcome must match what an intact record gives.
    void registroDanificadoLeTudo()
    {
        const QByteArray lista = lerArquivo(m_dados + u"/csv/listaImagens.csv"_s);
        const QHash<QString, Versao> antes = versoes();
        escreverArquivo(RegistroIdentidades::arquivoDe(m_dados),
                        "lumivox-identidades 1\nlixo\tsem\tcampos\n");
        const qsizetype inicio = logDoApp().size();
        const ResultadoAtualizacao r = rodar(ModoPacotes::soAlterados);
        const QString log = logDoApp().mid(inicio);
        QVERIFY(log.contains(u"Registro de identidades danificado"_s));
        QVERIFY(log.contains(u"MD5 das imagens: 52 de 52 arquivos lidos"_s));
        // The same list and the same packages as the record would have given.
        QCOMPARE(lerArquivo(m_dados + u"/csv/listaImagens.csv"_s), lista);
        QVERIFY2(r.pacotesGerados.isEmpty(), qPrintable(r.pacotesGerados.join(u',')));
        // The modification times are compared as well, so the packages were left alone and not
        // rebuilt with equal bytes.
        QVERIFY(versoes() == antes);
        // And the record is whole again.
        const qsizetype depois = logDoApp().size();
        rodar(ModoPacotes::soAlterados);
        QVERIFY(logDoApp().mid(depois).contains(u"MD5 das imagens: 0 de 52 arquivos lidos"_s));
    }
};

QTEST_GUILESS_MAIN(TstPacotesAlterados)
#include "tst_pacotesAlterados.moc"
