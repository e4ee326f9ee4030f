#include "AmbienteTeste.h"

#include "controller/ListaCampanhasController.h"
#include "controller/valoresTelaCampanha.h"
#include "db/iniciarTabelas.h"
#include "model/campanha/Multimidia.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/pastaDados.h"
#include "screens/campanha/LinhaChips.h"
#include "screens/campanha/TelaCampanha.h"
#include "screens/campanha/TileCampanha.h"
#include "screens/campanha/contadorNomeCampanha.h"
#include "utils/parametroCtr/ParametroControle.h"
#include "widgedsUteis/BannerUtil.h"
#include "widgedsUteis/CamadaAvisos.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs the step on the modal dialog as soon as it is open, from inside its own event loop.
void quandoAbrirDialogo(std::function<void(QWidget *)> passo, int tentativas = 300)
{
    QTimer::singleShot(10, [passo, tentativas] {
        QWidget *dialogo = QApplication::activeModalWidget();
        if (dialogo && dialogo->isVisible())
            passo(dialogo);
        else if (tentativas > 0)
            quandoAbrirDialogo(passo, tentativas - 1);
    });
}

void clicarNoDialogo(QWidget *dialogo, const char *botao)
{
    dialogo->findChild<QPushButton *>(QString::fromLatin1(botao))->click();
}

QString tituloAviso()
{
    AvisoToast *aviso = CamadaAvisos::instancia().avisoAtual();
    return aviso ? aviso->banner()->textoTitulo() : QString();
}

QString mensagemAviso()
{
    AvisoToast *aviso = CamadaAvisos::instancia().avisoAtual();
    return aviso ? aviso->banner()->textoMensagem() : QString();
}

QStringList nomesDaLista()
{
    QStringList nomes;
    for (const CampanhaPtr &campanha : *listaCampanhasController().getListaCampanhas())
        nomes << campanha->nomeCampanha;
    return nomes;
}

} // namespace

class TstTelaCampanha : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_ambiente;
    std::unique_ptr<TelaCampanha> m_tela;
    QString m_pasta;

    void definirPastaDados(bool definida)
    {
        if (definida) {
            getParametroPastaUnificada().setParametro(m_pasta);
            criarSubPastas();
        } else {
            getParametroPastaUnificada().setParametro(std::nullopt);
        }
    }

    void instalarLista(QList<CampanhaPtr> campanhas)
    {
        listaCampanhasController().setNewList(std::make_shared<const ListaCampanhas>(std::move(campanhas)));
        listaCampanhasController().setIsAllSaved(true);
        // Cards added to a shown column are shown by a queued call; edits count only on shown cards.
        QCoreApplication::processEvents();
    }

    TileCampanha *tile(int i) { return m_tela->tiles().at(i); }

private slots:
    void initTestCase()
    {
        m_ambiente = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
        m_pasta = m_ambiente->caminho(QStringLiteral("dados"));
        QDir().mkpath(m_pasta);
    }

    void init()
    {
        definirPastaDados(true);
        instalarLista({});
        m_tela = std::make_unique<TelaCampanha>();
        m_tela->resize(1000, 700);
        m_tela->show();
        CamadaAvisos::instancia().instalar(m_tela.get());
        QVERIFY(QTest::qWaitForWindowExposed(m_tela.get()));
    }

    void cleanup() { m_tela.reset(); }

    void estadoInicialSemPendencias()
    {
        QVERIFY(m_tela->botaoAdicionar()->isEnabled());
        QVERIFY(!m_tela->botaoSalvar()->isEnabled());
        QVERIFY(!m_tela->botaoDescartar()->isEnabled());
        QCOMPARE(m_tela->caixaBanner()->maximumHeight(), 0);
        QCOMPARE(m_tela->banner()->textoTitulo(), QStringLiteral("Campanhas Pendentes"));
        QCOMPARE(m_tela->timerVerificacao()->interval(), 300 * 1000);
        QVERIFY(m_tela->timerVerificacao()->isActive());
    }

    void adicionarDaNomesConsecutivosPulandoOsUsados()
    {
        instalarLista({std::make_shared<CampanhaMarketModel>(QStringLiteral("campanha5"))});
        contadorNomeCampanha() = 3;
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        QCOMPARE(nomesDaLista(), (QStringList{QStringLiteral("campanha5"), QStringLiteral("Campanha3"),
                                              QStringLiteral("Campanha4"), QStringLiteral("Campanha6")}));
        QCOMPARE(contadorNomeCampanha(), 7);
        QCOMPARE(m_tela->tiles().size(), 4);
        QCOMPARE(tile(3)->campanha()->nomeCampanha, QStringLiteral("Campanha6"));
        // Pending: buttons enabled and the banner grows to its full height.
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        QVERIFY(m_tela->botaoSalvar()->isEnabled());
        QVERIFY(m_tela->botaoDescartar()->isEnabled());
        QTRY_VERIFY(m_tela->caixaBanner()->maximumHeight() > 20);
    }

    void semPastaDeDadosNadaEAdicionado()
    {
        definirPastaDados(false);
        QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        QVERIFY(listaCampanhasController().getListaCampanhas()->isEmpty());
        QCOMPARE(mensagemAviso(),
                 QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
        QVERIFY(listaCampanhasController().getIsAllSaved());
    }

    void validacoesDeNome_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("erro");
        QTest::newRow("vazio") << QString() << QStringLiteral("O nome da campanha precisa ser informado.");
        QTest::newRow("outra em maiusculas")
            << QStringLiteral("PASCOA") << QStringLiteral("Já existe uma campanha com esse nome.");
        QTest::newRow("propria em maiusculas")
            << QStringLiteral("NATAL") << QStringLiteral("Já existe uma campanha com esse nome.");
        QTest::newRow("inalterado") << QStringLiteral("Natal") << QString();
        QTest::newRow("novo") << QStringLiteral("Verao") << QString();
    }

    void validacoesDeNome()
    {
        QFETCH(QString, texto);
        QFETCH(QString, erro);
        instalarLista({std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal")),
                       std::make_shared<CampanhaMarketModel>(QStringLiteral("Pascoa"))});
        QCOMPARE(tile(0)->validarNome(texto).value_or(QString()), erro);
    }

    void renomearPeloDialogo()
    {
        instalarLista({std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"))});
        QString erroMostrado;
        quandoAbrirDialogo([&](QWidget *dialogo) {
            auto *campo = dialogo->findChild<QLineEdit *>(QStringLiteral("campoTexto"));
            QCOMPARE(campo->text(), QStringLiteral("Natal"));
            campo->clear();
            QTest::keyClicks(campo, QStringLiteral("NATAL"));
            clicarNoDialogo(dialogo, "botaoPositivo");
            erroMostrado = dialogo->findChild<QLabel *>(QStringLiteral("erroValidacao"))->text();
            campo->clear();
            QTest::keyClicks(campo, QStringLiteral("Natal 2026!"));
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("editarNome"))->click();
        QCOMPARE(erroMostrado, QStringLiteral("Já existe uma campanha com esse nome."));
        QCOMPARE(listaCampanhasController().getListaCampanhas()->at(0)->nomeCampanha,
                 QStringLiteral("Natal2026"));
        QVERIFY(!listaCampanhasController().getIsAllSaved());
    }

    void grupoEmOutraCaixaERecusado()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        campanha->agenda.listParametroGrupo = {QStringLiteral("loja1")};
        instalarLista({campanha});
        QVERIFY(tile(0)->verificarSeGrupoExiste(QStringLiteral("LOJA1")));
        QCOMPARE(tile(0)->validarGrupo(QStringLiteral("Loja1")).value_or(QString()),
                 QStringLiteral("Já existe um grupo com esse nome."));
        QCOMPARE(tile(0)->validarGrupo(QString()).value_or(QString()),
                 QStringLiteral("O nome do grupo precisa ser informado."));
        QVERIFY(!tile(0)->validarGrupo(QStringLiteral("Loja2")));
        quandoAbrirDialogo([](QWidget *dialogo) {
            QTest::keyClicks(dialogo->findChild<QLineEdit *>(QStringLiteral("campoTexto")),
                             QStringLiteral("Loja2"));
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarGrupo"))->click();
        QCOMPARE(campanha->agenda.listParametroGrupo,
                 (QStringList{QStringLiteral("loja1"), QStringLiteral("Loja2")}));
        QTRY_COMPARE(tile(0)->findChildren<QToolButton *>(QStringLiteral("removerChip")).size(), 2);
    }

    void regraDosDiasDaSemana()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        auto caixa = [this](const char *dia) {
            return tile(0)->findChild<QCheckBox *>(QStringLiteral("dia_") + QString::fromLatin1(dia));
        };
        QVERIFY(caixa("ter")->isChecked());
        caixa("ter")->click();
        QCOMPARE(campanha->agenda.listDiaSemana,
                 (QList<DiaSemana>{DiaSemana::seg, DiaSemana::qua, DiaSemana::qui, DiaSemana::sex,
                                   DiaSemana::sab, DiaSemana::dom}));
        QVERIFY(!caixa("ter")->isChecked());
        QVERIFY(caixa("seg")->isChecked());
        QVERIFY(!listaCampanhasController().getIsAllSaved());

        // Unchecking the last day leaves the campaign unrestricted again.
        campanha->agenda.listDiaSemana = {DiaSemana::sex};
        tile(0)->atualizar();
        QVERIFY(!caixa("seg")->isChecked());
        caixa("sex")->click();
        QVERIFY(campanha->agenda.listDiaSemana.isEmpty());
        for (const char *dia : {"seg", "ter", "qua", "qui", "sex", "sab", "dom"})
            QVERIFY2(caixa(dia)->isChecked(), dia);
    }

    void faixaHoraria_data()
    {
        QTest::addColumn<bool>("escolheInicio");
        QTest::addColumn<bool>("escolheFim");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("ambas canceladas") << false << false << QStringList();
        QTest::newRow("so o fim") << false << true << QStringList{QStringLiteral(" - 18:30")};
        QTest::newRow("as duas") << true << true << QStringList{QStringLiteral("08:15 - 18:30")};
    }

    void faixaHoraria()
    {
        QFETCH(bool, escolheInicio);
        QFETCH(bool, escolheFim);
        QFETCH(QStringList, chips);
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        QStringList ajudas;
        auto responder = [&ajudas](bool escolher, QTime hora) {
            return [&ajudas, escolher, hora](QWidget *dialogo) {
                ajudas << dialogo->findChild<QLabel *>(QStringLiteral("textoAjuda"))->text();
                dialogo->findChild<QTimeEdit *>(QStringLiteral("campoHora"))->setTime(hora);
                clicarNoDialogo(dialogo, escolher ? "botaoPositivo" : "botaoNegativo");
            };
        };
        quandoAbrirDialogo([&](QWidget *dialogo) {
            responder(escolheInicio, QTime(8, 15))(dialogo);
            quandoAbrirDialogo(responder(escolheFim, QTime(18, 30)));
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarFaixa"))->click();
        QCOMPARE(ajudas, (QStringList{QStringLiteral("Inicio da faixa horária"),
                                      QStringLiteral("Fim da faixa horária")}));
        auto *linha = tile(0)->findChild<LinhaChips *>();
        QCOMPARE(linha ? linha->textos() : QStringList(), chips);
        QCOMPARE(campanha->agenda.listRangeHora.size(), chips.size());
    }

    void salvarSemMidiaAvisaEGravaOsDoisArquivos()
    {
        QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        QTRY_VERIFY(m_tela->caixaBanner()->maximumHeight() > 20);
        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        QTRY_VERIFY(listaCampanhasController().getIsAllSaved());
        const QString csv = *getParametroPastaCSV();
        QVERIFY(QFile::exists(csv + QLatin1Char('/') + ArquivosCampanha::kArquivos));
        QVERIFY(QFile::exists(csv + QLatin1Char('/') + ArquivosCampanha::kAgendamento));
        QCOMPARE(tituloAviso(), QStringLiteral("Campanhas sem mídia"));
        QCOMPARE(mensagemAviso(), QStringLiteral("Campanhas salvas sem arquivos de mídia."));
        QVERIFY(!m_tela->botaoSalvar()->isEnabled());
        QVERIFY(!m_tela->botaoDescartar()->isEnabled());
        QTRY_COMPARE(m_tela->caixaBanner()->maximumHeight(), 0);
    }

    void apagarEDescartarTrazDeVolta()
    {
        QTest::mouseClick(m_tela->botaoAdicionar(), Qt::LeftButton);
        const QString nome = nomesDaLista().at(0);
        QTest::mouseClick(m_tela->botaoSalvar(), Qt::LeftButton);
        QTRY_VERIFY(listaCampanhasController().getIsAllSaved());

        QString mensagem;
        quandoAbrirDialogo([&](QWidget *dialogo) {
            mensagem = dialogo->findChild<QLabel *>(QStringLiteral("mensagemDialogo"))->text();
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("apagarCampanha"))->click();
        QCOMPARE(mensagem, QStringLiteral("Deseja apagar a campanha '") + nome + QStringLiteral("'?"));
        QVERIFY(listaCampanhasController().getListaCampanhas()->isEmpty());
        QCOMPARE(mensagemAviso(), QStringLiteral("Campanha apagada."));
        QVERIFY(!listaCampanhasController().getIsAllSaved());
        QTRY_VERIFY(m_tela->tiles().isEmpty());

        quandoAbrirDialogo([](QWidget *dialogo) { clicarNoDialogo(dialogo, "botaoPositivo"); });
        QTest::mouseClick(m_tela->botaoDescartar(), Qt::LeftButton);
        QTRY_COMPARE(nomesDaLista(), QStringList{nome});
        QTRY_VERIFY(listaCampanhasController().getIsAllSaved());
        QCOMPARE(mensagemAviso(), QStringLiteral("Alterações descartadas."));
        QCOMPARE(m_tela->tiles().size(), 1);
        QVERIFY(!m_tela->botaoSalvar()->isEnabled());
    }

    void adicionarMidiaCopiaEAvisaProporcao()
    {
        auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"));
        instalarLista({campanha});
        // 4:1, outside the recommended proportion; outside the "propaganda" folder.
        const QString origem = m_ambiente->caminho(QStringLiteral("faixa.png"));
        QImage imagem(400, 100, QImage::Format_RGB32);
        imagem.fill(Qt::blue);
        QVERIFY(imagem.save(origem));
        QString inicio;
        TileCampanha::substituirSeletorArquivos(
            [&](QWidget *, const QString &, const QString &pasta, const QString &) {
                inicio = pasta;
                return QStringList{origem};
            });
        QString pergunta;
        quandoAbrirDialogo([&](QWidget *dialogo) {
            pergunta = dialogo->findChild<QLabel *>(QStringLiteral("mensagemDialogo"))->text();
            clicarNoDialogo(dialogo, "botaoPositivo");
        });
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarMidia"))->click();
        QTRY_COMPARE(campanha->listMultimidia.size(), 1);
        QCOMPARE(inicio, *getParametroPastaPropaganda());
        QCOMPARE(pergunta, QStringLiteral("Deseja copiar/sobrescrever o(s) arquivo(s) 'faixa.png' na pasta "
                                          "'propaganda'?"));
        QVERIFY(QFile::exists(*getParametroPastaPropaganda() + QStringLiteral("/faixa.png")));
        QCOMPARE(tituloAviso(), QStringLiteral("Arquivo(s) fora da proporção recomendada"));
        QCOMPARE(CamadaAvisos::instancia().avisoAtual()->duracaoMs(), 14000);
        QVERIFY(!listaCampanhasController().getIsAllSaved());

        // The same file again: identical to the copy, nothing asked, nothing added twice.
        auto perguntou = std::make_shared<bool>(false);
        quandoAbrirDialogo(
            [perguntou](QWidget *dialogo) {
                *perguntou = true;
                clicarNoDialogo(dialogo, "botaoNegativo");
            },
            40);
        tile(0)->findChild<QToolButton *>(QStringLiteral("adicionarMidia"))->click();
        QTRY_VERIFY(!CamadaAvisos::instancia().esperaVisivel());
        QTest::qWait(600);
        QVERIFY(!*perguntou);
        QCOMPARE(campanha->listMultimidia.size(), 1);
        QTRY_VERIFY(tile(0)->findChild<QWidget *>(QStringLiteral("atualizarStatus")));
        TileCampanha::substituirSeletorArquivos(
            [](QWidget *, const QString &, const QString &, const QString &) { return QStringList(); });
    }

    // Screen captures for a person to look at; only when LUMIVOX_CAPTURAS names a folder.
    void capturas()
    {
        const QString destino = qEnvironmentVariable("LUMIVOX_CAPTURAS");
        if (destino.isEmpty())
            QSKIP("LUMIVOX_CAPTURAS not set");
        const QString propaganda = *getParametroPastaPropaganda();
        QImage certa(800, 400, QImage::Format_RGB32);
        certa.fill(Qt::darkGreen);
        QVERIFY(certa.save(propaganda + QStringLiteral("/oferta_semana.png")));
        QImage larga(1200, 300, QImage::Format_RGB32);
        larga.fill(Qt::darkRed);
        QVERIFY(larga.save(propaganda + QStringLiteral("/banner_muito_largo_para_o_kvn.png")));
        auto completa =
            std::make_shared<CampanhaMarketModel>(QStringLiteral("PromocaoDeVeraoComNomeBemComprido"));
        for (const char *nome :
             {"oferta_semana.png", "banner_muito_largo_para_o_kvn.png", "video_ausente.mp4"})
            completa->listMultimidia << Multimidia(QString::fromLatin1(nome));
        completa->agenda.listRangeData = {RangeData{QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
                                                    QDateTime(QDate(2026, 12, 24), QTime(23, 59))},
                                          RangeData{QDateTime(QDate(2027, 1, 2), QTime(0, 0)), std::nullopt}};
        completa->agenda.listRangeHora = {RangeHora{QTime(8, 0), QTime(12, 0)},
                                          RangeHora{QTime(14, 0), std::nullopt}};
        completa->agenda.listDiaSemana = {DiaSemana::seg, DiaSemana::qua, DiaSemana::sex};
        completa->agenda.listParametroGrupo = {QStringLiteral("Loja1"), QStringLiteral("Caixas"),
                                               QStringLiteral("Entrada")};
        instalarLista({completa, std::make_shared<CampanhaMarketModel>(QStringLiteral("Natal"))});
        QTRY_COMPARE(listaCampanhasController().verificacoesEmAndamento(), 0);
        m_tela->resize(1100, 760);
        QTest::qWait(300);
        QDir().mkpath(destino);
        QVERIFY(m_tela->grab().save(destino + QStringLiteral("/tela_campanha.png")));
        tile(1)->findChild<QCheckBox *>(QStringLiteral("dia_dom"))->click();
        QTest::qWait(400);
        QVERIFY(m_tela->grab().save(destino + QStringLiteral("/tela_campanha_pendente.png")));
    }
};

QTEST_MAIN(TstTelaCampanha)
#include "tst_telaCampanha.moc"
