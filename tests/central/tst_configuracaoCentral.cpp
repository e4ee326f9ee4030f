// The central database's settings (no password ever stored), the feed's state as the operator
// reads it, and the COPY text form of a field. No server needed.
#include "AmbienteTeste.h"

#include "central/ConfiguracaoCentral.h"
#include "central/EstadoAlimentacao.h"
#include "central/FalhaCentral.h"
#include "central/alimentacaoCentral.h"
#include "db/iniciarTabelas.h"

#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(EstadoAlimentacao)

class TstConfiguracaoCentral : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    void stringDeConexao_data()
    {
        QTest::addColumn<QString>("conexao");
        QTest::addColumn<QString>("problema"); // a part of the refusal; empty: accepted
        QTest::newRow("palavras-chave") << u"host=central.rede dbname=lumivox user=loja"_s << QString();
        QTest::newRow("URI") << u"postgresql://loja@central.rede:5433/lumivox?sslmode=require"_s << QString();
        QTest::newRow("serviço") << u"service=central"_s << QString();
        QTest::newRow("arquivo de senhas") << u"host=h passfile=/etc/lumivox/pgpass"_s << QString();
        QTest::newRow("senha vazia") << u"host=h password="_s << QString();
        QTest::newRow("senha") << u"host=h dbname=d password=segredo"_s << u"senha (password)"_s;
        QTest::newRow("senha entre aspas") << u"host=h password='a b'"_s << u"PGPASSFILE"_s;
        QTest::newRow("senha na URI")
            << u"postgresql://loja:segredo@central.rede/lumivox"_s << u"(password)"_s;
        QTest::newRow("senha da chave TLS") << u"host=h sslpassword=x"_s << u"(sslpassword)"_s;
        QTest::newRow("ilegível") << u"host='h"_s << u"não pôde ser lida"_s;
        QTest::newRow("palavra desconhecida") << u"host=h senha=x"_s << u"não pôde ser lida"_s;
        QTest::newRow("vazia") << u"  "_s << u"Informe"_s;
    }

    void stringDeConexao()
    {
        QFETCH(QString, conexao);
        QFETCH(QString, problema);
        const QString obtido = problemaConexao(conexao);
        if (problema.isEmpty())
            QVERIFY2(obtido.isEmpty(), qPrintable(obtido));
        else
            QVERIFY2(obtido.contains(problema), qPrintable(obtido));
    }

    void codigoDaLoja_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("simples") << u"SP-012"_s << true;
        QTest::newRow("ponto e sublinhado") << u"loja_1.b"_s << true;
        QTest::newRow("acentos") << u"Açaí"_s << true;
        QTest::newRow("espaço") << u"São Paulo"_s << false;
        QTest::newRow("aspas") << u"a'b"_s << false;
        QTest::newRow("vazio") << QString() << false;
        QTest::newRow("64") << QString(64, u'x') << true;
        QTest::newRow("65") << QString(65, u'x') << false;
    }

    void codigoDaLoja()
    {
        QFETCH(QString, codigo);
        QFETCH(bool, aceito);
        QCOMPARE(problemaCodigoLoja(codigo).isEmpty(), aceito);
    }

    void gravarNuncaGuardaSenha()
    {
        ConfiguracaoCentral c;
        c.conexao = u"host=h user=u password=segredo"_s;
        c.loja = u"SP-1"_s;
        try {
            c.gravar();
            QFAIL("stored a password");
        } catch (const FalhaCentral &falha) {
            QCOMPARE(falha.tipoFalha(), FalhaCentral::Tipo::Configuracao);
        }
        QVERIFY(!ConfiguracaoCentral::ler(true).configurada());

        c.conexao = u" host=h user=u "_s;
        c.nome = u"  Loja\tdo Centro \n"_s;
        c.intervaloMinutos = 15;
        c.gravar();
        const ConfiguracaoCentral lida = ConfiguracaoCentral::ler(true);
        QVERIFY(lida.configurada());
        QCOMPARE(lida.conexao, u"host=h user=u"_s);
        QCOMPARE(lida.nome, u"Lojado Centro"_s);
        QCOMPARE(lida.intervaloMinutos, 15);
        // The installation's identity is made once and kept.
        QVERIFY(!lida.instalacao.isEmpty());
        QCOMPARE(ConfiguracaoCentral::ler(true).instalacao, lida.instalacao);

        c.nome.clear();
        c.gravar();
        QCOMPARE(ConfiguracaoCentral::ler(true).nomeEfetivo(), nomeLojaPadrao());
        ConfiguracaoCentral::remover();
        QVERIFY(!ConfiguracaoCentral::ler(true).configurada());
    }

    void textoDoEstado_data()
    {
        QTest::addColumn<EstadoAlimentacao>("estado");
        QTest::addColumn<QString>("texto");
        const QDateTime agora(QDate(2024, 5, 6), QTime(15, 0));
        EstadoAlimentacao e;
        QTest::newRow("não configurada") << e << u"Central: não configurada"_s;
        e.configurada = true;
        e.pendentes = 1230;
        QTest::newRow("nunca enviou")
            << e << u"Central: aguardando o primeiro envio, 1.230 votos aguardando"_s;
        e.ultimoSucesso = QDateTime(agora.date(), QTime(14, 5));
        QTest::newRow("em dia") << e << u"Central: em dia às 14:05"_s;
        e.ultimoSucesso = QDateTime(QDate(2024, 5, 5), QTime(23, 55));
        QTest::newRow("em dia ontem") << e << u"Central: em dia em 05/05 23:55"_s;
        e.semConexaoDesde = QDateTime(agora.date(), QTime(13, 40));
        e.falhaDeConexao = true;
        QTest::newRow("sem conexão") << e << u"Central: sem conexão desde 13:40, 1.230 votos aguardando"_s;
        e.pendentes = 1;
        QTest::newRow("um voto") << e << u"Central: sem conexão desde 13:40, 1 voto aguardando"_s;
        e.pendentes = -1;
        e.falhaDeConexao = false;
        QTest::newRow("recusa sem contagem") << e << u"Central: falha desde 13:40"_s;
    }

    void textoDoEstado()
    {
        QFETCH(EstadoAlimentacao, estado);
        QFETCH(QString, texto);
        QCOMPARE(textoEstadoCentral(estado, QDateTime(QDate(2024, 5, 6), QTime(15, 0))), texto);
    }

    void campoDeCopia_data()
    {
        QTest::addColumn<QByteArray>("entrada");
        QTest::addColumn<QByteArray>("copia");
        QTest::newRow("simples") << QByteArray("Caixa 1") << QByteArray("Caixa 1");
        QTest::newRow("separadores") << QByteArray("a\tb\nc\rd") << QByteArray("a\\tb\\nc\\rd");
        QTest::newRow("barra") << QByteArray("C:\\N") << QByteArray("C:\\\\N");
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("ab");
        QTest::newRow("UTF-8") << QByteArray("Açougue") << QByteArray("Açougue");
        QTest::newRow("UTF-8 inválido") << QByteArray("A\xff") << QByteArray("A\xef\xbf\xbd");
    }

    void campoDeCopia()
    {
        QFETCH(QByteArray, entrada);
        QFETCH(QByteArray, copia);
        QByteArray linha;
        acrescentarCampoCopia(linha, entrada.constData(), entrada.size());
        QCOMPARE(linha, copia);
    }
};

QTEST_GUILESS_MAIN(TstConfiguracaoCentral)
#include "tst_configuracaoCentral.moc"
