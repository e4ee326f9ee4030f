// The firmware catalogue: file-name and version rules, registration, selection, deletion and
// the download from a vendor server played by a local socket.
#include "AmbienteTeste.h"

#include "atualizacao/ControleAtualizacaoException.h"
#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "atualizacao/falhaDownload.h"
#include "db/iniciarTabelas.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using Opt = std::optional<QString>;
// Lets the optional string serve as a column type, so that the compararVersao rows can pass an
// absent version as well as an empty one.
Q_DECLARE_METATYPE(Opt)

// Answers every connection with the given raw bytes, then closes it.
class ServidorFornecedor : public QTcpServer
{
public:
    // Read when the answer is written, so it must be set before a client sends its request.
    QByteArray resposta;
    ServidorFornecedor()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write(resposta);
                    // Closes only after the pending bytes are written, so a large body still goes
                    // out whole. The close also marks the end of an answer that has no
                    // Content-Length.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free one; the tests read it back with serverPort().
        listen(QHostAddress::LocalHost, 0);
    }
};

// The cases run in the order they are declared and share one environment, so the table and the
// update folder keep what earlier cases left. Each case therefore works with its own version
// numbers, and counts are compared with a value taken beforehand. A new case should pick a version
// that is not used here.
class TstCatalogo : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    ControleAtualizacaoKVN42 &cat() { return ControleAtualizacaoKVN42::instancia(); }

    // Reads the rows through the DAO and not from the controller's list, so the checks see what
    // was stored.
    QList<AtualizacaoDisponivel> linhasDa(const QString &versao)
    {
        QList<AtualizacaoDisponivel> r;
        for (const auto &a : DaoAtualizacaoDisponivel().getList())
            if (a.versao == versao)
                r << a;
        return r;
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    // A name is accepted with three numbers of at most three digits after "KVN42_", in either
    // letter case, plus an optional short tag. The tag never reaches the version:
    // "kvn42_1.2.3_rc1.SIG" gives 1.2.3.
    void nomesDeArquivo_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("versao"); // empty: refused
        QTest::newRow("simples") << QStringLiteral("KVN42_1.2.3.sig") << QStringLiteral("1.2.3");
        QTest::newRow("minusculas com tag")
            << QStringLiteral("kvn42_1.2.3_rc1.SIG") << QStringLiteral("1.2.3");
        QTest::newRow("tres sublinhados")
            << QStringLiteral("KVN42_10.20.300___ab.sig") << QStringLiteral("10.20.300");
        QTest::newRow("dois numeros") << QStringLiteral("KVN42_1.2.sig") << QString();
        QTest::newRow("quatro numeros") << QStringLiteral("KVN42_1.2.3.4.sig") << QString();
        QTest::newRow("hifen") << QStringLiteral("KVN42-1.2.3.sig") << QString();
        QTest::newRow("quatro digitos") << QStringLiteral("KVN42_1000.2.3.sig") << QString();
        QTest::newRow("tag longa") << QStringLiteral("KVN42_1.2.3_abcdef.sig") << QString();
        // The file name is valid but for the folder in front, so this row alone shows that a path
        // is refused.
        QTest::newRow("pasta") << QStringLiteral("../KVN42_1.2.3.sig") << QString();
        QTest::newRow("extensao") << QStringLiteral("KVN42_1.2.3.zip") << QString();
    }

    // One column serves both functions: an empty expected version means that validation must say
    // no and that the extraction must return an empty string.
    void nomesDeArquivo()
    {
        QFETCH(QString, nome);
        QFETCH(QString, versao);
        QCOMPARE(ControleAtualizacaoKVN42::validarNomeVersao(nome), !versao.isEmpty());
        QCOMPARE(ControleAtualizacaoKVN42::getVersaoViaNomeArquivo(nome), versao);
    }

    // The expected value is 1 when a is newer, -1 when b is newer and 0 when they are equal.
    void compararVersao_data()
    {
        QTest::addColumn<Opt>("a");
        QTest::addColumn<Opt>("b");
        QTest::addColumn<int>("esperado");
        QTest::newRow("maior") << Opt(QStringLiteral("1.2.3")) << Opt(QStringLiteral("1.2.2")) << 1;
        QTest::newRow("tag ignorada") << Opt(QStringLiteral("1.2.3")) << Opt(QStringLiteral("1.2.3_b")) << 0;
        // A missing part is not zero: it ranks below an explicit one, so 1.2 is older than 1.2.0.
        QTest::newRow("bugfix ausente") << Opt(QStringLiteral("1.2")) << Opt(QStringLiteral("1.2.0")) << -1;
        // As text "1.9.9" would sort after "1.10.0"; as numbers 9 is below 10, hence -1.
        QTest::newRow("numerico nao textual")
            << Opt(QStringLiteral("1.9.9")) << Opt(QStringLiteral("1.10.0")) << -1;
        QTest::newRow("b ausente") << Opt(QStringLiteral("1.2.3")) << Opt() << 1;
        QTest::newRow("ambos ausentes") << Opt() << Opt() << 0;
        // Text with no version in it ranks below a real version, just as an absent one does.
        QTest::newRow("b invalido") << Opt(QStringLiteral("1.2.3")) << Opt(QStringLiteral("versao x")) << 1;
        QTest::newRow("a invalido") << Opt(QStringLiteral("")) << Opt(QStringLiteral("1")) << -1;
        QTest::newRow("so major") << Opt(QStringLiteral("2")) << Opt(QStringLiteral("1.9.9")) << 1;
        // Taken as a whole number, 1234 would beat 123 and give 1; the expected -1 pins down that
        // a four-digit run is not read that way.
        QTest::newRow("1234 e major 123")
            << Opt(QStringLiteral("1234")) << Opt(QStringLiteral("123.0")) << -1;
        QTest::newRow("zeros a esquerda")
            << Opt(QStringLiteral("01.02.03")) << Opt(QStringLiteral("1.2.3")) << 0;
    }

    void compararVersao()
    {
        QFETCH(Opt, a);
        QFETCH(Opt, b);
        QFETCH(int, esperado);
        QCOMPARE(ControleAtualizacaoKVN42::compararVersao(a, b), esperado);
    }

    // Registering a version again replaces its row but leaves the earlier file on disk. The two
    // names differ only in the tag, so both stand for 1.2.3, and path and hash must afterwards
    // describe the second file.
    void mesmaVersaoDuasVezes()
    {
        QSignalSpy alteracoes(&cat(), &ControleAtualizacaoKVN42::alterado);
        const QString primeiro = m_amb->caminho(QStringLiteral("origem/KVN42_1.2.3.sig"));
        const QString segundo = m_amb->caminho(QStringLiteral("origem/KVN42_1.2.3_b.sig"));
        escreverArquivo(primeiro, "primeiro");
        escreverArquivo(segundo, "segundo");
        cat().AtualizarArquivoUpdate(primeiro);
        cat().AtualizarArquivoUpdate(segundo);
        // One signal for each registration, the replacing one included.
        QCOMPARE(alteracoes.count(), 2);
        const auto linhas = linhasDa(QStringLiteral("1.2.3"));
        QCOMPARE(linhas.size(), 1);
        QCOMPARE(*linhas.first().path, QStringLiteral("./update/KVN42_1.2.3_b.sig"));
        // The stored hash is the SHA-1 of the file's contents in lower-case hex. The contents
        // differ between the two files, so a hash left over from the first would show up here.
        QCOMPARE(*linhas.first().hash,
                 QString::fromLatin1(QCryptographicHash::hash("segundo", QCryptographicHash::Sha1).toHex()));
        QVERIFY(QFile::exists(QStringLiteral("update/KVN42_1.2.3.sig")));
        QVERIFY(QFile::exists(QStringLiteral("update/KVN42_1.2.3_b.sig")));
        // The controller's own list must keep step with the table after a replacement.
        QCOMPARE(cat().listaAtualizacoes().size(), DaoAtualizacaoDisponivel().getList().size());
    }

    // Here source and destination are the same file. A copy that first removed the destination
    // would lose the only copy, so the contents are compared afterwards and not just the file's
    // existence.
    void arquivoJaNaPastaNaoEDestruido()
    {
        escreverArquivo(QStringLiteral("update/KVN42_2.0.0.sig"), "no lugar");
        cat().AtualizarArquivoUpdate(QStringLiteral("./update/KVN42_2.0.0.sig"));
        QCOMPARE(lerArquivo(QStringLiteral("update/KVN42_2.0.0.sig")), QByteArray("no lugar"));
        QCOMPARE(linhasDa(QStringLiteral("2.0.0")).size(), 1);
    }

    void nomeForaDoPadrao()
    {
        const QString origem = m_amb->caminho(QStringLiteral("origem/firmware.sig"));
        escreverArquivo(origem, "x");
        try {
            cat().AtualizarArquivoUpdate(origem);
            QFAIL("no exception");
        } catch (const ControleAtualizacaoException &e) {
            QCOMPARE(e.texto(), QStringLiteral("Arquivo não esta no padrão correto."));
        }
        // The refusal must come before the copy, so nothing may be left in the update folder.
        QVERIFY(!QFile::exists(QStringLiteral("update/firmware.sig")));
    }

    // A 0-byte file is no firmware: refused, nothing registered, nothing copied, and an older
    // file of that name is left alone.
    void arquivoVazioRecusado()
    {
        // Written straight to the folder without registering it, so the later check for no rows
        // speaks only of the refused call.
        escreverArquivo(QStringLiteral("update/KVN42_6.0.0.sig"), "anterior");
        const QString origem = m_amb->caminho(QStringLiteral("origem/KVN42_6.0.0.sig"));
        escreverArquivo(origem, "");
        try {
            cat().AtualizarArquivoUpdate(origem);
            QFAIL("no exception");
        } catch (const ControleAtualizacaoException &e) {
            // The name is valid, so the refusal must come from the size check; the exact text
            // tells it apart from the name error.
            QCOMPARE(e.texto(), QStringLiteral("Arquivo de atualização vazio."));
        }
        QVERIFY(linhasDa(QStringLiteral("6.0.0")).isEmpty());
        QCOMPARE(lerArquivo(QStringLiteral("update/KVN42_6.0.0.sig")), QByteArray("anterior"));
    }

    // Follows one version through selection, eligibility and deletion. With 3.0.0 selected, a
    // device on 2.9.9 may update and one on 3.0.0 may not, unless the second argument says "sim";
    // " Sim " shows that outer spaces and letter case do not matter.
    void selecionarEApagarAAtiva()
    {
        const QString origem = m_amb->caminho(QStringLiteral("origem/KVN42_3.0.0.sig"));
        escreverArquivo(origem, "tres");
        cat().AtualizarArquivoUpdate(origem);
        const auto entrada = linhasDa(QStringLiteral("3.0.0")).first();
        cat().SelecionarAtualizacaoAtiva(entrada);
        QVERIFY(cat().atualizacaoSelecionada());
        QCOMPARE(cat().atualizacaoSelecionada()->versao, QStringLiteral("3.0.0"));
        QVERIFY(cat().podeAtualizarKVNSelecionado(QStringLiteral("2.9.9"), std::nullopt));
        QVERIFY(!cat().podeAtualizarKVNSelecionado(QStringLiteral("3.0.0"), std::nullopt));
        QVERIFY(cat().podeAtualizarKVNSelecionado(QStringLiteral("3.0.0"), QStringLiteral(" Sim ")));

        cat().DeletarAtualizacaoDisponivel(entrada);
        // Deleting the active entry clears the selection in the controller, yet the stored
        // parameter still reads 3.0.0 and the file stays in the folder.
        QVERIFY(!cat().atualizacaoSelecionada());
        QCOMPARE(_getAtualizacaoSelecionado().getParametro(),
                 std::optional<QString>(QStringLiteral("3.0.0")));
        QVERIFY(QFile::exists(QStringLiteral("update/KVN42_3.0.0.sig")));
        // With nothing selected there is nothing to offer, so even "sim" cannot force an update.
        QVERIFY(!cat().podeAtualizarKVNSelecionado(std::nullopt, QStringLiteral("sim")));
    }

    // Nothing is selected again after novaExecucao, so the selection must come back from stored
    // data. The tables are set up before atualizar is called, as the controller reads from them.
    void selecaoSobreviveAoReinicio()
    {
        const QString origem = m_amb->caminho(QStringLiteral("origem/KVN42_4.0.0.sig"));
        escreverArquivo(origem, "quatro");
        cat().AtualizarArquivoUpdate(origem);
        cat().SelecionarAtualizacaoAtiva(linhasDa(QStringLiteral("4.0.0")).first());
        m_amb->novaExecucao(false);
        iniciarTabelas();
        cat().atualizar(); // the start-up step
        QVERIFY(cat().atualizacaoSelecionada());
        QCOMPARE(cat().atualizacaoSelecionada()->versao, QStringLiteral("4.0.0"));
    }

    void hostDoServidorDeAtualizacao()
    {
        // Needs a state in which no host has been defined, so this case has to stay ahead of the
        // download cases, which define one.
        QVERIFY_THROWS_EXCEPTION(ControleAtualizacaoException, cat().urlServidorAtualizacao());
        // Only a bare host passes: a path, user part, port, inner space, dots alone or a scheme is
        // refused, since the controller adds scheme, port and path itself.
        for (const char *ruim : {"evil.com/x", "user@host", "host:80", "a b", "..", "http://h"})
            QVERIFY_THROWS_EXCEPTION(ControleAtualizacaoException,
                                     ControleAtualizacaoKVN42::definirHost(QLatin1String(ruim)));
        // Outer spaces are trimmed, as the expected URL shows.
        ControleAtualizacaoKVN42::definirHost(QStringLiteral(" atualiza.exemplo.local "));
        QCOMPARE(cat().urlServidorAtualizacao(),
                 QUrl(QStringLiteral("http://atualiza.exemplo.local:9195/update/KVN42/update.sig")));
    }

    // The verdict on an answer, in the order the operator is told: no answer, status, size, disk.
    void motivoDaFalha_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("erro");
        QTest::addColumn<qint64>("anunciado"); // -1: no Content-Length
        QTest::addColumn<qint64>("recebidos");
        QTest::addColumn<bool>("falhaEscrita");
        QTest::addColumn<QString>("motivo"); // empty: the file may be registered
        using R = QNetworkReply;
        const QString semConexao =
            QStringLiteral("Não foi possível conectar ao servidor de atualização 'h'.");
        const QString gravar = QStringLiteral("Não foi possível gravar o arquivo de atualização baixado.");
        QTest::newRow("inteiro") << 200 << int(R::NoError) << qint64(10) << qint64(10) << false << QString();
        // With no announced size there is nothing to compare the 7 bytes with, so the answer
        // passes.
        QTest::newRow("sem tamanho") << 200 << int(R::NoError) << qint64(-1) << qint64(7) << false
                                     << QString();
        QTest::newRow("nome desconhecido")
            << 0 << int(R::HostNotFoundError) << qint64(-1) << qint64(0) << false
            << QStringLiteral("Servidor de atualização 'h' não encontrado.");
        // Both codes must give the same message, so a request that is cancelled reads to the
        // operator like one that timed out.
        for (const R::NetworkError e : {R::TimeoutError, R::OperationCanceledError})
            QTest::addRow("sem resposta a tempo %d", int(e))
                << 0 << int(e) << qint64(-1) << qint64(0) << false
                << QStringLiteral("O servidor de atualização 'h' não respondeu a tempo.");
        QTest::newRow("recusada") << 0 << int(R::ConnectionRefusedError) << qint64(-1) << qint64(0) << false
                                  << semConexao;
        // All 4 announced bytes arrived and a network error is set as well, yet the status is what
        // gets reported.
        QTest::newRow("404 vence o erro de rede")
            << 404 << int(R::ContentNotFoundError) << qint64(4) << qint64(4) << false
            << QStringLiteral("O servidor de atualização respondeu com o código 404 em vez de 200.");
        // Three faults at once: the connection was cut, 4 of 10 bytes arrived and writing failed.
        // The size message wins.
        QTest::newRow("truncado vence a escrita")
            << 200 << int(R::RemoteHostClosedError) << qint64(10) << qint64(4) << true
            << QStringLiteral("Arquivo de atualização incompleto: recebidos 4 de 10 bytes.");
        // The sizes must be equal; 12 bytes for an announced 10 is refused just like too few.
        QTest::newRow("mais que o anunciado")
            << 200 << int(R::NoError) << qint64(10) << qint64(12) << false
            << QStringLiteral("Arquivo de atualização incompleto: recebidos 12 de 10 bytes.");
        QTest::newRow("disco") << 200 << int(R::NoError) << qint64(10) << qint64(10) << true << gravar;
        // Without an announced size the count cannot reveal the cut, so the network error has to,
        // even though the status is 200.
        QTest::newRow("cortado sem tamanho")
            << 200 << int(R::RemoteHostClosedError) << qint64(-1) << qint64(3) << false << semConexao;
    }

    // Turns the column markers into what the function takes: -1 leaves tamanhoAnunciado unset, and
    // an empty motivo becomes an absent result, meaning no failure.
    void motivoDaFalha()
    {
        QFETCH(int, status);
        QFETCH(int, erro);
        QFETCH(qint64, anunciado);
        QFETCH(qint64, recebidos);
        QFETCH(bool, falhaEscrita);
        QFETCH(QString, motivo);
        RespostaDownload r;
        r.status = status;
        r.erro = QNetworkReply::NetworkError(erro);
        if (anunciado >= 0)
            r.tamanhoAnunciado = anunciado;
        r.recebidos = recebidos;
        r.falhaEscrita = falhaEscrita;
        QCOMPARE(motivoFalhaDownload(r, QStringLiteral("h")), motivo.isEmpty() ? Opt() : Opt(motivo));
    }

    // Each refused row breaks one thing and keeps the rest valid, so a failure points at a single
    // rule. The body is 200 * 1024 = 204800 bytes, and that number is also the Content-Length
    // announced.
    void download_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("versaoRegistrada"); // empty: nothing registered
        const QByteArray corpo(200 * 1024, 'z');
        const QByteArray tam = QByteArray::number(corpo.size());
        QTest::newRow("completo") << "HTTP/1.1 200 OK\r\nnome-pacote: KVN42_5.0.1.sig\r\nContent-Length: " +
                                         tam + "\r\n\r\n" + corpo
                                  << QStringLiteral("5.0.1");
        QTest::newRow("sem tamanho")
            << "HTTP/1.1 200 OK\r\nnome-pacote: KVN42_5.0.2.sig\r\nConnection: close\r\n\r\n" + corpo
            << QStringLiteral("5.0.2");
        // Announces 204800 bytes but sends 1000 and closes.
        QTest::newRow("truncado") << "HTTP/1.1 200 OK\r\nnome-pacote: KVN42_5.0.3.sig\r\nContent-Length: " +
                                         tam + "\r\n\r\n" + corpo.left(1000)
                                  << QString();
        // Name and length are right here; only the status stands against registering.
        QTest::newRow("status 404")
            << QByteArray(
                   "HTTP/1.1 404 Not Found\r\nnome-pacote: KVN42_5.0.4.sig\r\nContent-Length: 4\r\n\r\nnada")
            << QString();
        // 0 of 0 bytes is a complete answer, so the refusal has to come from the rule against
        // empty files.
        QTest::newRow("vazio")
            << QByteArray("HTTP/1.1 200 OK\r\nnome-pacote: KVN42_5.0.7.sig\r\nContent-Length: 0\r\n\r\n")
            << QString();
        // The file name comes from the nome-pacote header; without it there is no version to
        // register.
        QTest::newRow("sem nome") << "HTTP/1.1 200 OK\r\nContent-Length: " + tam + "\r\n\r\n" + corpo
                                  << QString();
        QTest::newRow("nome com pasta")
            << "HTTP/1.1 200 OK\r\nnome-pacote: ../KVN42_5.0.6.sig\r\nContent-Length: " + tam + "\r\n\r\n" +
                   corpo
            << QString();
    }

    // Server and client share this thread's event loop, so the exchange runs while fim.wait()
    // spins it. The spy is created before the download starts, so the final signal cannot be
    // missed.
    void download()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, versaoRegistrada);
        ServidorFornecedor fornecedor;
        fornecedor.resposta = resposta;
        ControleAtualizacaoKVN42::definirHost(QStringLiteral("127.0.0.1"));
        cat().setPortaServidorParaTestes(fornecedor.serverPort());
        // Rows that succeeded earlier stay in the table, so a failed download is judged by an
        // unchanged count and not by an empty table.
        const qsizetype antes = DaoAtualizacaoDisponivel().getList().size();
        QSignalSpy fim(&cat(), &ControleAtualizacaoKVN42::downloadTerminado);
        cat().BaixarAtualizacaoServidor();
        // The call must return while the download is still under way.
        QVERIFY(cat().baixando());
        QVERIFY(fim.wait(10000));
        QVERIFY(!cat().baixando());
        // Checked for every row: the temporary file must be gone after success and failure alike.
        QVERIFY(!QFile::exists(ControleAtualizacaoKVN42::nomeArquivoTemporario()));
        const auto status = cat().getUltimoStatusDownload();
        QVERIFY(status);
        QVERIFY(!cat().getUltimoStatusDownload()); // taken once
        if (versaoRegistrada.isEmpty()) {
            QCOMPARE(status->mensagem, QStringLiteral("Falha no Download"));
            QCOMPARE(DaoAtualizacaoDisponivel().getList().size(), antes);
        } else {
            QCOMPARE(status->mensagem, QStringLiteral("Sucesso no download"));
            const auto linhas = linhasDa(versaoRegistrada);
            QCOMPARE(linhas.size(), 1);
            QCOMPARE(QFileInfo(*linhas.first().path).size(), 200 * 1024);
        }
        // "../" from the update folder would land here, in the working folder; this guards the row
        // whose name carries a folder.
        QVERIFY(!QFile::exists(QStringLiteral("KVN42_5.0.6.sig")));
    }

    void downloadSemServidor()
    {
        ControleAtualizacaoKVN42::definirHost(QStringLiteral("127.0.0.1"));
        // Binding to port 0 and closing again yields a port number that was free a moment ago, so
        // the connection is refused at once instead of reaching some other service.
        QTcpServer livre;
        livre.listen(QHostAddress::LocalHost, 0);
        cat().setPortaServidorParaTestes(livre.serverPort());
        livre.close(); // nobody listens there now
        QSignalSpy fim(&cat(), &ControleAtualizacaoKVN42::downloadTerminado);
        cat().BaixarAtualizacaoServidor();
        QVERIFY(fim.wait(10000));
        // A refused connection ends like a bad answer: the signal still arrives and the status
        // carries the same message.
        QCOMPARE(cat().getUltimoStatusDownload()->mensagem, QStringLiteral("Falha no Download"));
    }
};

// Supplies a core application without a GUI: the sockets get their event loop and no display is
// needed.
QTEST_GUILESS_MAIN(TstCatalogo)
#include "tst_catalogo.moc"
