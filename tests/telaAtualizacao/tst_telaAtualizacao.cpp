// The firmware update screen over the real catalogue: hints, registration from a picked file,
// choosing and clearing the active update, removal, and the download button against a slow
// vendor server on 127.0.0.1.
#include "AjudaDialogos.h"
#include "AmbienteTeste.h"
#include "AvisosTeste.h"
#include "JanelaTeste.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "db/iniciarTabelas.h"
#include "screens/atualizacao/AtualizacaoWidget.h"
#include "screens/atualizacao/TelaAtualizacaoKVN42.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/seletores_uteis.h"

#include <QApplication>
#include <QLineEdit>

#include <QAccessible>
#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

// The vendor's server, answering each request only after a pause so a download stays running.
class ServidorLento : public QTcpServer
{
public:
    // The whole answer as raw bytes, status line and headers included. It is read when the pause
    // ends, not when the request arrives.
    QByteArray resposta;
    // Requests whose headers have ended, counted before the pause, so a test can tell that a
    // download is under way.
    int pedidos = 0;
    // Listens on a free loopback port that the test reads with serverPort(). The pause is a timer
    // and not a sleep, so the screen and the download go on working in the same thread meanwhile.
    explicit ServidorLento(int atrasoMs)
    {
        connect(this, &QTcpServer::newConnection, this, [this, atrasoMs] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s, atrasoMs] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    ++pedidos;
                    // The socket is the timer's context: if the client leaves during the pause and
                    // the socket is deleted, the answer is dropped and no dead pointer is used.
                    QTimer::singleShot(atrasoMs, s, [this, s] {
                        s->write(resposta);
                        // Closes only after the written bytes have gone out. An answer shorter
                        // than its Content-Length therefore ends in a close, which is how the
                        // incomplete download is produced.
                        s->disconnectFromHost();
                    });
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
};

// Drives the real screen with mouse clicks and reads back its labels, rows and notices. The window
// and the catalogue are shared by the cases, so init() empties the catalogue and removes the last
// notice before each one. The file dialog is replaced for the whole run by a function that returns
// m_escolha and keeps its arguments in m_pedidoSeletor.
class TstTelaAtualizacao : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;
    // The answer of the replaced file dialog; an empty optional stands for the operator
    // cancelling.
    std::optional<QString> m_escolha;
    QStringList m_pedidoSeletor;

    ControleAtualizacaoKVN42 &catalogo() { return ControleAtualizacaoKVN42::instancia(); }

    // The caller owns the screen and can destroy it before the window, its parent. Showing it
    // matters twice: it reloads the catalogue, and isVisible() on the hints is true only inside a
    // shown screen.
    std::unique_ptr<TelaAtualizacaoKVN42> abrirTela()
    {
        auto tela = std::make_unique<TelaAtualizacaoKVN42>(m_ambiente->janela());
        tela->resize(m_ambiente->janela()->size());
        tela->show();
        return tela;
    }

    // Picks the file through the screen's button, as the operator would.
    void escolher(TelaAtualizacaoKVN42 &tela, const std::optional<QString> &arquivo)
    {
        // Must be set before the click, because the replaced dialog reads it while the click is
        // handled.
        m_escolha = arquivo;
        QTest::mouseClick(tela.botaoArquivo(), Qt::LeftButton);
    }

    // Writes outside update/, so a file found there later was put there by the registration and
    // not by the test.
    QString novoArquivo(const QString &nome, const QByteArray &conteudo)
    {
        const QString caminho = m_ambiente->caminho(QStringLiteral("origem/") + nome);
        escreverArquivo(caminho, conteudo);
        return caminho;
    }

    // Finds the label by its object name, not by its position. A label with that name must exist
    // in the row, as the result is used directly.
    static QString texto(QWidget *linha, const char *nome)
    {
        return linha->findChild<QLabel *>(QLatin1String(nome))->text();
    }

    static QStringList versoes(const TelaAtualizacaoKVN42 &tela)
    {
        QStringList v;
        for (AtualizacaoWidget *linha : tela.entradas())
            v << texto(linha, "versao");
        return v;
    }

    // Removes the stored rows and the stored choice first and reloads last. The catalogue keeps
    // its own list in memory, so without the reload it would still show the entries of the case
    // before.
    void limparCatalogo()
    {
        for (const AtualizacaoDisponivel &a : DaoAtualizacaoDisponivel().getList())
            DaoAtualizacaoDisponivel().deleteRegistro(a);
        _getAtualizacaoSelecionado().setParametro(std::nullopt);
        catalogo().atualizar();
    }

private slots:
    void initTestCase()
    {
        m_ambiente = std::make_unique<JanelaTeste>(QSize(1000, 700));
        substituirSeletorArquivo([this](const QString &titulo, const QString &inicio, const QString &filtro) {
            m_pedidoSeletor = {titulo, inicio, filtro};
            return m_escolha;
        });
    }

    // Drops the function that captures this before the test object is destroyed.
    void cleanupTestCase() { substituirSeletorArquivo({}); }

    void init()
    {
        // A notice left by an earlier case would be read by avisoAtual() as the result of this
        // one. With no notice there is nothing to do: deleting a null pointer has no effect.
        delete CamadaAvisos::instancia().avisoAtual();
        m_pedidoSeletor.clear();
        limparCatalogo();
    }

    // An empty list shows only the hint on how to get a file; the hint about choosing an entry
    // needs at least one row. Cancelling is silent, while a file whose name does not fit the
    // pattern gives a notice and is not copied.
    void catalogoVazioEArquivoForaDoPadrao()
    {
        auto tela = abrirTela();
        QVERIFY(tela->entradas().isEmpty());
        QVERIFY(tela->dicaListaVazia()->isVisible());
        QCOMPARE(tela->dicaListaVazia()->text(),
                 QStringLiteral("Escolha um arquivo .sig ou baixe do servidor."));
        QVERIFY(!tela->dicaSelecao()->isVisible());
        QCOMPARE(tela->botaoArquivo()->text(), QStringLiteral("Escolher arquivo de atualização"));
        QCOMPARE(tela->botaoDownload()->text(), QStringLiteral("Baixar última atualização do servidor"));

        escolher(*tela, std::nullopt); // cancelled
        // value() gives an empty text when the dialog was not asked for, so the comparison fails
        // cleanly where an index would be out of range.
        QCOMPARE(m_pedidoSeletor.value(0), QStringLiteral("Selecionar arquivo Sig do KVN42"));
        QCOMPARE(m_pedidoSeletor.value(1), QStringLiteral("./"));
        QVERIFY(m_pedidoSeletor.value(2).contains(QStringLiteral("*.sig")));
        QCOMPARE(avisoAtual(), QString());

        escolher(*tela, novoArquivo(QStringLiteral("setup.sig"), "firmware"));
        QString titulo;
        QCOMPARE(avisoAtual(&titulo), QStringLiteral("Arquivo não esta no padrão correto."));
        QCOMPARE(titulo, QStringLiteral("Erro"));
        QVERIFY(tela->entradas().isEmpty());
        QVERIFY(tela->dicaListaVazia()->isVisible());
        QVERIFY(!QFile::exists(QStringLiteral("update/setup.sig")));
    }

    void registrarSelecionarEApagar()
    {
        auto tela = abrirTela();
        escolher(*tela, novoArquivo(QStringLiteral("KVN42_1.2.3.sig"), "um"));
        QCOMPARE(avisoAtual(), QString());
        QCOMPARE(tela->entradas().size(), 1);
        AtualizacaoWidget *linha = tela->entradas().first();
        // The version comes from the file name, KVN42_1.2.3.sig, and not from the contents, which
        // are just "um".
        QCOMPARE(texto(linha, "versao"), QStringLiteral("Versao: 1.2.3"));
        QCOMPARE(texto(linha, "id"), QStringLiteral("id: ") + QString::number(*linha->atualizacao().id));
        QCOMPARE(texto(linha, "arquivo"), QStringLiteral("Arquivo: ./update/KVN42_1.2.3.sig"));
        QCOMPARE(texto(linha, "hash"),
                 QStringLiteral("Hash: ") +
                     QString::fromLatin1(QCryptographicHash::hash("um", QCryptographicHash::Sha1).toHex()));
        QVERIFY(!linha->estaSelecionado());
        QVERIFY(!tela->dicaListaVazia()->isVisible());
        QVERIFY(tela->dicaSelecao()->isVisible());

        QTest::mouseClick(linha->botaoSelecionar(), Qt::LeftButton);
        // The rows are fetched again after each action, because a change in the catalogue draws
        // new ones and a kept pointer may belong to an earlier drawing.
        QVERIFY(tela->entradas().first()->estaSelecionado());
        QVERIFY(!tela->dicaSelecao()->isVisible());
        // To a screen reader the selector is a named check box with its state, and the bin says
        // what it removes.
        for (bool ativa : {true, false}) {
            AtualizacaoWidget *l = tela->entradas().first();
            QAccessibleInterface *seletor = QAccessible::queryAccessibleInterface(l->botaoSelecionar());
            QCOMPARE(seletor->role(), QAccessible::CheckBox);
            QCOMPARE(seletor->text(QAccessible::Name), QStringLiteral("Usar a atualização da versão 1.2.3"));
            QCOMPARE(bool(seletor->state().checked), ativa);
            QCOMPARE(QAccessible::queryAccessibleInterface(l->botaoDeletar())->text(QAccessible::Name),
                     QStringLiteral("Remover a atualização da versão 1.2.3"));
            QAccessible::queryAccessibleInterface(l->botaoSelecionar())
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            // Each pass checks the state and then flips it: ticked to unticked, then back to
            // ticked, which the lines below rely on. Polling makes the check hold whether the
            // press acts at once or later.
            QTRY_COMPARE(tela->entradas().first()->estaSelecionado(), !ativa);
        }
        QVERIFY(tela->entradas().first()->estaSelecionado());

        // The text after the version is not part of it: KVN42_1.3.0_b.sig gives 1.3.0. Registering
        // a second file leaves the active choice where it was.
        escolher(*tela, novoArquivo(QStringLiteral("KVN42_1.3.0_b.sig"), "dois"));
        QCOMPARE(versoes(*tela),
                 QStringList({QStringLiteral("Versao: 1.2.3"), QStringLiteral("Versao: 1.3.0")}));
        QVERIFY(tela->entradas().at(0)->estaSelecionado());
        QVERIFY(!tela->entradas().at(1)->estaSelecionado());

        // Un-ticking the active entry leaves no active update.
        QTest::mouseClick(tela->entradas().at(0)->botaoSelecionar(), Qt::LeftButton);
        QVERIFY(!catalogo().atualizacaoSelecionada());
        // The stored choice must be cleared along with the one in memory, or the entry would be
        // active again after a reload.
        QCOMPARE(_getAtualizacaoSelecionado().getParametro(), std::optional<QString>());
        for (AtualizacaoWidget *l : tela->entradas())
            QVERIFY(!l->estaSelecionado());
        QVERIFY(tela->dicaSelecao()->isVisible());

        // Deleting the active entry removes its row and leaves nothing active.
        QTest::mouseClick(tela->entradas().at(1)->botaoSelecionar(), Qt::LeftButton);
        QVERIFY(tela->entradas().at(1)->estaSelecionado());
        QTest::mouseClick(tela->entradas().at(1)->botaoDeletar(), Qt::LeftButton);
        QCOMPARE(versoes(*tela), QStringList({QStringLiteral("Versao: 1.2.3")}));
        QVERIFY(tela->dicaSelecao()->isVisible());
        // Removing an entry takes it out of the catalogue only; its file stays in update/.
        QVERIFY(QFile::exists(QStringLiteral("update/KVN42_1.3.0_b.sig")));

        // This entry is not the active one. With the last row gone the hints swap: the one for an
        // empty list returns and the one about choosing goes.
        QTest::mouseClick(tela->entradas().at(0)->botaoDeletar(), Qt::LeftButton);
        QVERIFY(tela->entradas().isEmpty());
        QVERIFY(tela->dicaListaVazia()->isVisible());
        QVERIFY(!tela->dicaSelecao()->isVisible());
        // The rows of the earlier drawings are gone from the screen once the loop runs.
        QTRY_COMPARE(tela->findChildren<AtualizacaoWidget *>().size(), 0);
    }

    void mostrarRecarregaOCatalogo()
    {
        // A row written while no screen was open is not in the catalogue's memory yet.
        AtualizacaoDisponivel externa;
        externa.versao = QStringLiteral("2.0.0");
        externa.path = QStringLiteral("./update/KVN42_2.0.0.sig");
        DaoAtualizacaoDisponivel().save(externa);
        // Shows that the catalogue is still out of date, so the row seen below can only come from
        // the reload made when the screen is shown.
        QVERIFY(catalogo().listaAtualizacoes().isEmpty());
        auto tela = abrirTela();
        QCOMPARE(versoes(*tela), QStringList({QStringLiteral("Versao: 2.0.0")}));
        // A screen that was left hears nothing more.
        tela.reset();
        // Nothing to compare here: a connection left over from the destroyed screen would be
        // called by this update and fail.
        catalogo().atualizar();
    }

    void downloadUmaVezSo_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("linhas");
        // Exactly the 4096 bytes announced in both answers, so the only difference between the
        // rows is the package name header.
        const QByteArray corpo(4096, 'f');
        QTest::newRow("sucesso")
            << "HTTP/1.1 200 OK\r\nnome-pacote: KVN42_7.0.0.sig\r\nContent-Length: 4096\r\n\r\n" + corpo
            << QStringLiteral("Sucesso no download") << QStringList{QStringLiteral("Versao: 7.0.0")};
        QTest::newRow("sem nome") << "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + corpo
                                  << QStringLiteral("Falha no Download") << QStringList();
    }

    void downloadUmaVezSo()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, status);
        QFETCH(QStringList, linhas);
        // The pause leaves time for the second click and the direct call while the first download
        // is still running.
        ServidorLento servidor(1200);
        servidor.resposta = resposta;
        ControleAtualizacaoKVN42::definirHost(QStringLiteral("127.0.0.1"));
        catalogo().setPortaServidorParaTestes(servidor.serverPort());
        QSignalSpy fim(&catalogo(), &ControleAtualizacaoKVN42::downloadTerminado);

        auto tela = abrirTela();
        QPushButton *botao = tela->botaoDownload();
        QTest::mouseClick(botao, Qt::LeftButton);
        QCOMPARE(botao->text(), QStringLiteral("Baixando atualizacão, Aguarde."));
        QVERIFY(!botao->isEnabled());
        // Waits until the request has reached the server, so that what follows surely happens
        // during a download and not before it.
        QTRY_COMPARE(servidor.pedidos, 1);
        QTest::mouseClick(botao, Qt::LeftButton);
        // A disabled button ignores the click above, which proves nothing about the method.
        // Calling it directly shows that it refuses a second download by itself.
        tela->baixarAtualizacao(); // the press itself, whatever the button's state
        QCOMPARE(botao->text(), QStringLiteral("Baixando atualizacão, Aguarde."));

        QVERIFY(fim.wait(10000));
        QCOMPARE(fim.count(), 1);
        // Checked after the end, when a second request started by either attempt would have had
        // time to arrive.
        QCOMPARE(servidor.pedidos, 1);
        QCOMPARE(botao->text(), status);
        QVERIFY(botao->isEnabled());
        QCOMPARE(versoes(*tela), linhas);
        // The result shows once: the next drawing has the normal label again.
        catalogo().atualizar();
        QCOMPARE(botao->text(), QStringLiteral("Baixar última atualização do servidor"));
        // Holds for both rows: the temporary file is gone after a success and after a failure.
        QVERIFY(!QFile::exists(ControleAtualizacaoKVN42::nomeArquivoTemporario()));
    }

    // A new install has no vendor host: the screen says so, lets it be set with the text dialog
    // (validated as the command validates it) and every failed download tells why.
    void servidorDeAtualizacaoNaTela()
    {
        ControleAtualizacaoKVN42::definirHost(QString());
        auto tela = abrirTela();
        QCOMPARE(tela->rotuloHost()->text(), QStringLiteral("Configure o servidor de atualização"));
        QSignalSpy fim(&catalogo(), &ControleAtualizacaoKVN42::downloadTerminado);
        QTest::mouseClick(tela->botaoDownload(), Qt::LeftButton);
        // Compares the count instead of calling wait(), which would miss a signal already emitted
        // during the click. Without a host the failure may come that early.
        QTRY_COMPARE(fim.count(), 1);
        QCOMPARE(tela->botaoDownload()->text(), QStringLiteral("Falha no Download"));
        QString titulo;
        QCOMPARE(avisoAtual(&titulo), QStringLiteral("Servidor de atualização não configurado."));
        QCOMPARE(titulo, QStringLiteral("Erro"));

        QString digitado, erro, erroUrl, erroCaractere, tituloDialogo;
        bool abertoAposErro = false;
        // Registered before the button is pressed, to run when the dialog opens. It only stores
        // what it sees: a failed check in here would return from the lambda and not from the case,
        // so the comparisons come after the dialog.
        quandoAbrirDialogo([&](QWidget *d) {
            tituloDialogo = d->windowTitle();
            auto *campo = d->findChild<QLineEdit *>(QStringLiteral("campoTexto"));
            // A scheme, a port or a path is kept as typed and refused with the reason ("http://x:80/a"
            // used to lose its ':' and '/' silently and pass as "httpx80a").
            QTest::keyClicks(campo, QStringLiteral("http://loja:80/x"));
            digitado = campo->text();
            d->findChild<QPushButton *>(QStringLiteral("botaoPositivo"))->click();
            erroUrl = d->findChild<QLabel *>(QStringLiteral("erroValidacao"))->text();
            // This one has only allowed characters but starts with a hyphen, so it gets the
            // general message. The underscore in "loja_1" gets the one about characters.
            campo->setText(QStringLiteral("-loja.com"));
            d->findChild<QPushButton *>(QStringLiteral("botaoPositivo"))->click();
            erro = d->findChild<QLabel *>(QStringLiteral("erroValidacao"))->text();
            // Read after two refusals: a refused text must leave the dialog open for correction.
            abertoAposErro = d->isVisible();
            campo->setText(QStringLiteral("loja_1"));
            d->findChild<QPushButton *>(QStringLiteral("botaoPositivo"))->click();
            erroCaractere = d->findChild<QLabel *>(QStringLiteral("erroValidacao"))->text();
            campo->setText(QStringLiteral("192.168.0.10"));
            d->findChild<QPushButton *>(QStringLiteral("botaoPositivo"))->click();
        });
        tela->botaoEditarHost()->click();
        // The label changes without the screen being made again, which shows that it follows the
        // stored host.
        QTRY_COMPARE(tela->rotuloHost()->text(), QStringLiteral("Servidor de atualização: 192.168.0.10"));
        QCOMPARE(tituloDialogo, QStringLiteral("Qual o servidor de atualização?"));
        QCOMPARE(digitado, QStringLiteral("http://loja:80/x"));
        QCOMPARE(erroUrl, QStringLiteral("Informe só o nome ou o endereço IPv4 do servidor, sem \"http://\", "
                                         "porta (\":\") ou caminho (\"/\")."));
        QCOMPARE(erro, QStringLiteral("Endereço do servidor de atualização inválido."));
        QCOMPARE(erroCaractere,
                 QStringLiteral("O endereço só pode ter letras sem acento, números, pontos e hífens."));
        QVERIFY(abertoAposErro);
        QCOMPARE(ControleAtualizacaoKVN42::parametroHost().getParametro(),
                 std::optional<QString>(QStringLiteral("192.168.0.10")));
        // A screen made later shows it too.
        tela.reset();
        QCOMPARE(abrirTela()->rotuloHost()->text(), QStringLiteral("Servidor de atualização: 192.168.0.10"));
    }

    void motivoDaFalhaDoDownload_data()
    {
        QTest::addColumn<QByteArray>("resposta"); // empty: nobody listens on the port
        QTest::addColumn<QString>("motivo");
        const QByteArray corpo(4096, 'f');
        // An empty answer makes the case close its server, so the connection is refused.
        QTest::newRow("sem servidor")
            << QByteArray()
            << QStringLiteral("Não foi possível conectar ao servidor de atualização "
                              "'127.0.0.1'.");
        QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnada")
                             << QStringLiteral(
                                    "O servidor de atualização respondeu com o código 404 em vez de 200.");
        // The length counts only the body: 100 bytes arrive before the close, out of the 4096
        // announced.
        QTest::newRow("incompleto")
            << "HTTP/1.1 200 OK\r\nnome-pacote: KVN42_7.0.1.sig\r\nContent-Length: 4096\r\n\r\n" +
                   corpo.left(100)
            << QStringLiteral("Arquivo de atualização incompleto: recebidos 100 de 4096 bytes.");
        // The name sent by the server must fit the same pattern as a picked file, even when the
        // body is complete.
        QTest::newRow("nome fora do padrao")
            << "HTTP/1.1 200 OK\r\nnome-pacote: setup.sig\r\nContent-Length: 4096\r\n\r\n" + corpo
            << QStringLiteral("O servidor enviou um arquivo com nome fora do padrão: 'setup.sig'.");
        QTest::newRow("sem nome") << "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + corpo
                                  << QStringLiteral("Download não contem os dados necessarios.");
    }

    void motivoDaFalhaDoDownload()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, motivo);
        ServidorLento servidor(0);
        servidor.resposta = resposta;
        ControleAtualizacaoKVN42::definirHost(QStringLiteral("127.0.0.1"));
        // The port must be read before the server is closed below, since a closed QTcpServer
        // reports port 0.
        catalogo().setPortaServidorParaTestes(servidor.serverPort());
        if (resposta.isEmpty())
            servidor.close();
        QSignalSpy fim(&catalogo(), &ControleAtualizacaoKVN42::downloadTerminado);
        auto tela = abrirTela();
        QTest::mouseClick(tela->botaoDownload(), Qt::LeftButton);
        QVERIFY(fim.wait(10000));
        QCOMPARE(tela->botaoDownload()->text(), QStringLiteral("Falha no Download"));
        QCOMPARE(avisoAtual(), motivo);
        // No failure, however late it comes, may leave an entry in the catalogue.
        QVERIFY(tela->entradas().isEmpty());
    }
};

// Widgets need a full QApplication, which this macro creates; the guiless one would not do.
QTEST_MAIN(TstTelaAtualizacao)
#include "tst_telaAtualizacao.moc"
