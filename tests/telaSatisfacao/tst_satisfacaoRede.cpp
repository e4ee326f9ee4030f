// The satisfaction screen's "Rede" choice: shown only with a central database configured, reached
// by keyboard, and the grouped pages of the whole chain counted on the worker from a real
// PostgreSQL started by the test; a central that cannot answer says so on the screen.
#include "ServidorPostgres.h"
#include "TelaSatisfacaoTeste.h"

#include "central/ConexaoCentral.h"
#include "central/ConfiguracaoCentral.h"
#include "central/alimentacaoCentral.h"
#include "central/esquemaCentral.h"
#include "db/ConexaoLeitura.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList rotulos(const TelaSatisfacao &tela, Agrupamento agrupamento)
{
    QStringList lista;
    for (const RelatorioAgrupado &r : tela.relatoriosAgrupados()) {
        if (r.agrupamento == agrupamento) {
            for (const GrupoSatisfacao &g : r.grupos)
                lista << g.rotulo;
        }
    }
    return lista;
}

} // namespace

class TstSatisfacaoRede : public QObject
{
    Q_OBJECT
    std::unique_ptr<JanelaTeste> m_ambiente;
    std::unique_ptr<ServidorPostgres> m_pg;

    std::unique_ptr<TelaSatisfacao> abrir() { return abrirTelaNaSemana(*m_ambiente); }

private slots:
    void initTestCase()
    {
        m_ambiente = std::make_unique<JanelaTeste>(QSize(800, 600));
        m_pg = std::make_unique<ServidorPostgres>();
        m_pg->executar(u"CREATE DATABASE rede"_s);
        ConexaoCentral central(m_pg->conexao(u"rede"_s));
        prepararEsquemaCentral(central);
        gravarVoto(u"2024-05-06 10:00:00"_s, u"P1"_s, 1, u"T1"_s);
        gravarVoto(u"2024-05-07 10:00:00"_s, u"P1"_s, 5, u"T2"_s);
        gravarVoto(u"2024-05-08 10:00:00"_s, u"P2"_s, 4, u"T2"_s);
        // This shop's votes reach the central by its feed; another shop's are already there.
        PedidoEnvio pedido;
        pedido.configuracao.conexao = m_pg->conexao(u"rede"_s);
        pedido.configuracao.loja = u"SP"_s;
        pedido.configuracao.nome = u"Paulista"_s;
        pedido.configuracao.instalacao = u"teste"_s;
        pedido.caminhoBanco = ConexaoLeitura::caminhoBanco();
        pedido.versaoPrograma = u"teste"_s;
        QVERIFY(executarEnvio(pedido).ok());
        m_pg->executar(
            u"INSERT INTO lumivox.voto (loja, id_local, codigo_barra, nota, data_local, fuso_minutos, "
            u"hora, terminal) VALUES ('RJ', 1, 'P9', 2, '2024-05-09 10:00:00', -180, 10, 'Caixa')"_s,
            u"rede"_s);
    }

    void cleanupTestCase() { m_pg.reset(); }

    void semCentralNaoHaEscolha()
    {
        auto tela = abrir();
        QVERIFY(tela->seletorOrigem()->isHidden());
        QVERIFY(tela->avisoOrigem()->isHidden());
        QCOMPARE(rotulos(*tela, Agrupamento::Terminal), (QStringList{u"T2"_s, u"T1"_s}));
    }

    void redeContaNaCentral()
    {
        ConfiguracaoCentral configuracao;
        configuracao.conexao = m_pg->conexao(u"rede"_s);
        configuracao.loja = u"SP"_s;
        configuracao.gravar();
        auto tela = abrir();
        QComboBox *origem = tela->seletorOrigem();
        QVERIFY(origem->isVisible());
        QVERIFY(!origem->accessibleName().isEmpty());
        QVERIFY(origem->focusPolicy() & Qt::TabFocus);
        QCOMPARE(origem->currentText(), u"Esta loja"_s);

        // By keyboard: the chain's terminals, each with its shop; this shop's weekday table stays.
        origem->setFocus();
        QTest::keyClick(origem, Qt::Key_Down);
        QCOMPARE(origem->currentText(), u"Rede"_s);
        QVERIFY(tela->calculando());
        QVERIFY(esperarCalculo(tela.get()));
        QCOMPARE(rotulos(*tela, Agrupamento::Terminal),
                 (QStringList{u"T2 (SP)"_s, u"Caixa (RJ)"_s, u"T1 (SP)"_s}));
        QVERIFY(rotulos(*tela, Agrupamento::Produto).contains(u"P9"_s));
        QVERIFY(tela->avisoOrigem()->isVisible());
        QVERIFY(tela->avisoOrigem()->text().contains(u"todas as lojas da rede"_s));
        QCOMPARE(tela->relatorioDia().getTotal(), 3);

        // Back to this shop.
        QTest::keyClick(origem, Qt::Key_Up);
        QVERIFY(esperarCalculo(tela.get()));
        QCOMPARE(rotulos(*tela, Agrupamento::Terminal), (QStringList{u"T2"_s, u"T1"_s}));
        QVERIFY(tela->avisoOrigem()->isHidden());

        // The central down: the grouped pages are empty and the note says why; the shop's own
        // tables are still counted.
        m_pg->parar();
        origem->setCurrentIndex(1);
        QVERIFY(esperarCalculo(tela.get()));
        m_pg->iniciar();
        QVERIFY(tela->relatoriosAgrupados().isEmpty());
        QVERIFY2(tela->avisoOrigem()->text().contains(u"Rede indisponível: Sem conexão com a central"_s),
                 qPrintable(tela->avisoOrigem()->text()));
        QCOMPARE(tela->relatorioDia().getTotal(), 3);

        // Removed: the choice goes away at the next count and the shop's figures come back.
        ConfiguracaoCentral::remover();
        tela->updateListaSatisfacao();
        QVERIFY(esperarCalculo(tela.get()));
        QVERIFY(origem->isHidden());
        QCOMPARE(rotulos(*tela, Agrupamento::Terminal), (QStringList{u"T2"_s, u"T1"_s}));
    }
};

QTEST_MAIN(TstSatisfacaoRede)
#include "tst_satisfacaoRede.moc"
