// File answers of the package routes and the firmware route: the exact bytes a terminal gets.
#include "AmbienteTeste.h"
#include "ClienteTeste.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "db/iniciarTabelas.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "servidor/ServidorKVNRetaguarda.h"

#include <QFile>
#include <QtTest>

class TstRespostasArquivo : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;
    quint16 m_porta = 0;

    // Content of a package of the given size, not repeating within 251 bytes.
    static QByteArray conteudo(qsizetype tamanho, int semente)
    {
        QByteArray c(tamanho, Qt::Uninitialized);
        for (qsizetype i = 0; i < tamanho; ++i)
            c[i] = char((i * 7 + semente) % 251);
        return c;
    }

    // Selects a firmware file with this content as the active update 1.2.3.
    void ativarFirmware(const QByteArray &bytes)
    {
        ControleAtualizacaoKVN42 &cat = ControleAtualizacaoKVN42::instancia();
        const QString origem = m_amb->caminho(QStringLiteral("origem/KVN42_1.2.3.sig"));
        escreverArquivo(origem, bytes);
        cat.AtualizarArquivoUpdate(origem);
        for (const auto &a : cat.listaAtualizacoes()) {
            if (a.versao == QLatin1String("1.2.3"))
                cat.SelecionarAtualizacaoAtiva(a);
        }
        QVERIFY(cat.getUpdateKVNFileSelecionado());
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        ServidorKVNRetaguarda::getInstancia().setPorta(0);
        ServidorKVNRetaguarda::getInstancia().startServer();
        m_porta = ServidorKVNRetaguarda::getInstancia().portaEmUso();
    }

    // What a terminal that sends none of the conditional or range headers gets: exactly the
    // status line and headers it always got, in the same order, and the whole file.
    void getSimplesTemOsCabecalhosDeSempre_data()
    {
        QTest::addColumn<QByteArray>("alvo");
        QTest::addColumn<QByteArray>("pedido"); // header lines after the request line
        QTest::addColumn<bool>("head");
        QTest::addColumn<QByteArray>("esperado"); // %1: Content-Length

        const QByteArray zip =
            "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nCache-Control: no-store\r\n"
            "Content-Length: %1\r\n";
        const QByteArray fw =
            "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nCache-Control: no-store\r\n"
            "versaoupdate: 1.2.3\r\nContent-Length: %1\r\n";
        const QByteArray ident =
            "Host: 10.0.0.5:8000\r\nnome: Caixa 2\r\nmac: aa:bb\r\nversaofirmware: 1.2.2\r\n";
        for (const char *alvo : {"/test/", "/update/dadosProdutos", "/update/todasImagens",
                                 "/update/propagandas", "/atualizacaoKVN42"}) {
            const QByteArray base = QByteArray(alvo) == "/atualizacaoKVN42" ? fw : zip;
            QTest::addRow("%s keep-alive", alvo) << QByteArray(alvo) << ident << false << base + "\r\n";
            QTest::addRow("%s close", alvo) << QByteArray(alvo) << ident + "Connection: close\r\n"
                                            << false << base + "Connection: close\r\n\r\n";
            QTest::addRow("%s HEAD", alvo) << QByteArray(alvo) << ident << true << base + "\r\n";
        }
    }

    void getSimplesTemOsCabecalhosDeSempre()
    {
        QFETCH(QByteArray, alvo);
        QFETCH(QByteArray, pedido);
        QFETCH(bool, head);
        QFETCH(QByteArray, esperado);
        const QByteArray bytes = conteudo(700 * 1024 + 3, int(alvo.size()));
        if (alvo == "/atualizacaoKVN42") {
            ativarFirmware(bytes);
        } else {
            const QString arquivo =
                alvo == "/test/"                  ? ConfiguracaoRetaguarda::getZipEnvioName()
                : alvo == "/update/dadosProdutos" ? ConfiguracaoRetaguarda::getUpdateProduto()
                : alvo == "/update/todasImagens"  ? ConfiguracaoRetaguarda::getUpdateImagens()
                                                  : ConfiguracaoRetaguarda::getUpdatePropaganda();
            escreverArquivo(arquivo, bytes);
        }
        ClienteTeste c(m_porta);
        c.enviar((head ? "HEAD " : "GET ") + alvo + " HTTP/1.1\r\n" + pedido + "\r\n");
        const RespostaTeste r = c.ler(head);
        QCOMPARE(r.bruto, QString::fromLatin1(esperado).arg(bytes.size()).toLatin1());
        QVERIFY(head ? r.corpo.isEmpty() : r.corpo == bytes);
    }
};

QTEST_GUILESS_MAIN(TstRespostasArquivo)
#include "tst_respostasArquivo.moc"
