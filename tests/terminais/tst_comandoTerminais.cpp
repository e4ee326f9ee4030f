// The "terminais" command of the executable on a fixture of three terminals in the three states.
#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"

#include "db/ConexaoLeitura.h"
#include "db/TerminalRegistrado.h"
#include "db/iniciarTabelas.h"
#include "pacote/ConfiguracaoRetaguarda.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Writes a placeholder file and then sets its modification time to ms. That time is what the
// fixture treats as the package version: a terminal record holding the same number as text counts
// as up to date.
void pacoteComVersao(const QString &arquivo, qint64 ms)
{
    escreverArquivo(arquivo, "zip");
    QFile f(arquivo);
    // Opened as ReadWrite because setting the file time needs an open file, and this mode keeps
    // the content just written.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime));
}

// Builds a record whose last contact lies vistoHaMs before now, so the argument is an age and not
// a timestamp. First contact is fixed at one day ago, so ages must stay below 86'400'000 to keep
// the two in order. Packages are left empty for the caller to fill.
TerminalRegistrado terminal(const QString &nome, const QString &mac, qint64 vistoHaMs)
{
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    TerminalRegistrado t;
    // The MAC is used as given, so it must already be in the uppercase colon form that
    // IdentificacaoTerminal puts in its keys.
    t.chave = u"mac:"_s + mac;
    t.nome = nome;
    t.loja = u"Centro"_s;
    t.mac = mac;
    t.ip = u"192.168.0.10"_s;
    t.versaoFirmware = u"1.2.3"_s;
    t.primeiroContato = agora - 86'400'000;
    t.ultimoContato = agora - vistoHaMs;
    return t;
}
} // namespace

// The tests share one database and Qt Test runs the slots in declaration order. The test that
// forgets a terminal therefore has to stay last, since the others expect all three.
class TstComandoTerminais : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

    using Resultado = ProcessoLumivox::Resultado;
    Resultado rodar(const QStringList &argumentos) const
    {
        return ProcessoLumivox(m_amb->raiz(), m_amb->localAppData()).executar(argumentos, 60000);
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        // Only these two packages get a file, so a terminal without an images version can still
        // count as up to date.
        pacoteComVersao(ConfiguracaoRetaguarda::getUpdatePropaganda(), 1'700'000'000'000);
        pacoteComVersao(ConfiguracaoRetaguarda::getUpdateProduto(), 1'700'000'000'000);

        // One minute is within the two-minute online limit, and leaves almost another minute
        // before the text would turn to "há 2 min".
        TerminalRegistrado online = terminal(u"Caixa 1"_s, u"00:00:00:00:00:01"_s, 60'000);
        online.pacotes[size_t(PacoteTerminal::Propaganda)] = u"1700000000000"_s;
        online.pacotes[size_t(PacoteTerminal::Produto)] = u"1700000000000"_s;
        // Ten minutes falls between the two-minute and one-hour limits. Its propaganda version is
        // older than the served file while produto matches, so just one package is outdated.
        TerminalRegistrado semContato = terminal(u"Caixa 2"_s, u"00:00:00:00:00:02"_s, 10 * 60'000);
        semContato.pacotes[size_t(PacoteTerminal::Propaganda)] = u"1600000000000"_s;
        semContato.pacotes[size_t(PacoteTerminal::Produto)] = u"1700000000000"_s;
        // Past one hour and without any package version. The markup in the name must come out
        // literally in the listing.
        TerminalRegistrado offline = terminal(u"Balcão <b>3</b>"_s, u"00:00:00:00:00:03"_s, 3 * 3'600'000);
        ConexaoEscrita conexao(ConexaoLeitura::caminhoBanco(), 5000);
        // The insertion order differs from the order of last contact, so the listing has to sort.
        DaoTerminalRegistrado().gravar(conexao, {offline, online, semContato}, {});
    }

    void listagem()
    {
        const Resultado r = rodar({u"terminais"_s});
        QCOMPARE(r.codigo, 0);
        const QStringList linhas = r.textoSaida().split(u'\n', Qt::SkipEmptyParts);
        // Three terminals plus the summary line; the empty part after the final newline was
        // skipped.
        QCOMPARE(linhas.size(), 4);
        // Most recently seen first, each with its state, "visto há" and data state.
        const QList<QStringList> esperado{
            {u"Caixa 1"_s, u"Centro"_s, u"00:00:00:00:00:01"_s, u"192.168.0.10"_s, u"firmware 1.2.3"_s,
             u"online"_s, u"há 1 min"_s, u"dados atualizados"_s},
            {u"Caixa 2"_s, u"sem contato"_s, u"há 10 min"_s, u"dados desatualizados: propaganda"_s},
            {u"Balcão <b>3</b>"_s, u"offline"_s, u"há 3 h"_s, u"sem registro de download"_s},
        };
        for (qsizetype i = 0; i < esperado.size(); ++i)
            for (const QString &parte : esperado[i])
                QVERIFY2(linhas[i].contains(parte), qPrintable(linhas[i] + u" / "_s + parte));
        QCOMPARE(linhas.last(),
                 u"3 terminais: 1 online, 1 sem contato, 1 offline; 1 com dados atualizados"_s);
    }

    void json()
    {
        const Resultado r = rodar({u"terminais"_s, u"--json"_s});
        QCOMPARE(r.codigo, 0);
        QJsonParseError erro;
        const QJsonArray lista = QJsonDocument::fromJson(r.saida, &erro).array();
        QCOMPARE(erro.error, QJsonParseError::NoError);
        QCOMPARE(lista.size(), 3);
        QCOMPARE(lista[0][u"nome"_s].toString(), u"Caixa 1"_s);
        QCOMPARE(lista[0][u"estado"_s].toString(), u"online"_s);
        QCOMPARE(lista[0][u"pacotes"_s][u"propaganda"_s].toString(), u"1700000000000"_s);
        // A missing key would be Undefined, for which isNull() is false, so this requires an
        // explicit null.
        QVERIFY(lista[0][u"pacotes"_s][u"imagens"_s].isNull());
        QCOMPARE(lista[1][u"estado"_s].toString(), u"sem contato"_s);
        QCOMPARE(lista[1][u"pacotesDesatualizados"_s].toArray(), QJsonArray{u"propaganda"_s});
        QCOMPARE(lista[2][u"estado"_s].toString(), u"offline"_s);
        QCOMPARE(lista[2][u"dados"_s].toString(), u"sem registro de download"_s);
        QCOMPARE(lista[2][u"mac"_s].toString(), u"00:00:00:00:00:03"_s);
    }

    void esquecer()
    {
        // The hyphenated spelling must find the terminal stored with colons.
        Resultado r = rodar({u"terminais"_s, u"esquecer"_s, u"00-00-00-00-00-02"_s});
        QCOMPARE(r.codigo, 0);
        QCOMPARE(r.textoSaida(), u"Terminal esquecido: Caixa 2\n"_s);
        // The first process has already removed the record, so a second one looking by name must
        // fail, which shows that the removal reached the database.
        r = rodar({u"terminais"_s, u"esquecer"_s, u"Caixa 2"_s});
        QCOMPARE(r.codigo, 1);
        QCOMPARE(r.textoErro(), u"Nenhum terminal com MAC ou nome Caixa 2.\n"_s);
        // A state with no terminals is left out of the summary instead of being shown as zero.
        QVERIFY(rodar({u"terminais"_s})
                    .textoSaida()
                    .contains(u"2 terminais: 1 online, 1 offline; 1 com dados atualizados"_s));
        // An unknown option and a missing argument both end with code 1 and the usage text on the
        // error output.
        for (const QStringList &errado :
             {QStringList{u"terminais"_s, u"--xml"_s}, QStringList{u"terminais"_s, u"esquecer"_s}}) {
            r = rodar(errado);
            QCOMPARE(r.codigo, 1);
            QVERIFY(r.textoErro().startsWith(u"Uso: Lumivox terminais"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TstComandoTerminais)
#include "tst_comandoTerminais.moc"
