// Times the campaign screen inside the real main window with 50 campaigns of 20 media files:
// opening it (first draw), the edits of a card and the list changes. Prints the median of each
// phase over the runs, in milliseconds. Usage: bench_telaCampanha [runs] (offscreen or Xvfb).

#include "controller/ListaCampanhasController.h"
#include "db/iniciarTabelas.h"
#include "pacote/pastaDados.h"
#include "screens/KVNRetaguarda.h"
#include "screens/TelaPrincipal.h"
#include "screens/campanha/TelaCampanha.h"
#include "screens/campanha/TileCampanha.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int kCampanhas = 50;
constexpr int kMidias = 20;

// 14 files in proportion, 3 out of it, 3 videos that are not in the folder.
QString nomeMidia(int j)
{
    if (j < 14)
        return QStringLiteral("oferta_%1.png").arg(j, 2, 10, QLatin1Char('0'));
    if (j < 17)
        return QStringLiteral("faixa_larga_%1.png").arg(j);
    return QStringLiteral("video_ausente_%1.mp4").arg(j);
}

void criarMidias(const QString &propaganda)
{
    for (int j = 0; j < 17; ++j) {
        QImage imagem(j < 14 ? 160 : 320, 80, QImage::Format_RGB32);
        imagem.fill(QColor::fromHsv(j * 20, 160, 200));
        imagem.save(propaganda + QLatin1Char('/') + nomeMidia(j));
    }
}

CampanhaPtr novaCampanha(int i)
{
    auto campanha = std::make_shared<CampanhaMarketModel>(QStringLiteral("Campanha%1").arg(i));
    for (int j = 0; j < kMidias; ++j)
        campanha->listMultimidia << Multimidia(nomeMidia(j));
    campanha->agenda.listRangeData = {
        RangeData{QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 24), QTime(23, 59))},
        RangeData{QDateTime(QDate(2027, 1, 2), QTime(0, 0)), std::nullopt}};
    campanha->agenda.listRangeHora = {RangeHora{QTime(8, 0), QTime(12, 0)},
                                      RangeHora{QTime(14, 0), std::nullopt}};
    campanha->agenda.listDiaSemana = {DiaSemana::seg, DiaSemana::qua, DiaSemana::sex};
    campanha->agenda.listParametroGrupo = {QStringLiteral("Loja1"), QStringLiteral("Caixas"),
                                           QStringLiteral("Entrada")};
    return campanha;
}

ListaCampanhasPtr novaLista()
{
    ListaCampanhas lista;
    for (int i = 0; i < kCampanhas; ++i)
        lista << novaCampanha(i);
    return std::make_shared<const ListaCampanhas>(std::move(lista));
}

// Copies of the campaigns as new objects, as discarding or importing installs them.
ListaCampanhasPtr copiaProfunda(const ListaCampanhasPtr &lista)
{
    ListaCampanhas nova;
    for (const CampanhaPtr &campanha : *lista)
        nova << std::make_shared<CampanhaMarketModel>(*campanha);
    return std::make_shared<const ListaCampanhas>(std::move(nova));
}

void esperarVerificacoes()
{
    if (listaCampanhasController().verificacoesEmAndamento() == 0)
        return;
    QEventLoop laco;
    QObject::connect(&listaCampanhasController(), &ListaCampanhasController::verificacoesConcluidas, &laco,
                     &QEventLoop::quit);
    laco.exec();
}

// Everything an edit leaves for the event loop (queued calls, deferred deletes, layout) and the
// repaint of the window.
void assentar(QWidget *janela)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    janela->repaint();
}

// Cards that a screen builds later have no widgets yet (no check boxes).
bool todosConstruidos(TelaCampanha *tela)
{
    for (TileCampanha *tile : tela->tiles()) {
        if (!tile->findChild<QCheckBox *>())
            return false;
    }
    return true;
}

double medir(const std::function<void()> &passo)
{
    QElapsedTimer relogio;
    relogio.start();
    passo();
    return double(relogio.nsecsElapsed()) / 1e6;
}

double mediana(std::vector<double> valores)
{
    std::sort(valores.begin(), valores.end());
    const size_t n = valores.size();
    return n % 2 ? valores[n / 2] : (valores[n / 2 - 1] + valores[n / 2]) / 2;
}

void semRuido(QtMsgType tipo, const QMessageLogContext &, const QString &texto)
{
    // The offscreen platform complains at every window; only real problems are printed.
    if (tipo != QtDebugMsg && !texto.contains(QLatin1String("propagateSizeHints")))
        std::fprintf(stderr, "%s\n", qPrintable(texto));
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(semRuido);
    QApplication app(argc, argv);
    const int execucoes = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir raiz;
    QStandardPaths::setTestModeEnabled(true);
    QDir::setCurrent(raiz.path());
    qputenv("LOCALAPPDATA", (raiz.path() + QStringLiteral("/lad")).toLocal8Bit());
    QDir().mkpath(raiz.path() + QStringLiteral("/lad"));
    iniciarTabelas();
    QDir().mkpath(raiz.path() + QStringLiteral("/dados"));
    selecionarPastaDados(raiz.path() + QStringLiteral("/dados"));
    criarMidias(*getParametroPastaPropaganda());

    ListaCampanhasController &controller = listaCampanhasController();
    controller.setNewList(novaLista());
    controller.setIsAllSaved(true);
    esperarVerificacoes();

    KVNRetaguarda janela;
    janela.resize(1280, 800);
    TelaPrincipal *principal = janela.telaPrincipal();
    principal->selecionar(JanelasTela::relatorioSatisfacao);
    janela.show();
    assentar(&janela);

    // Time spent by the screen in one list notification (the end of a media check).
    QElapsedTimer relogioAviso;
    double ultimoAviso = 0;
    QObject::connect(&controller, &ListaCampanhasController::listaCampanhasChanged, &app,
                     [&] { relogioAviso.start(); });

    std::map<QString, std::vector<double>> tempos;
    for (int r = 0; r < execucoes; ++r) {
        tempos["abrir (primeiro desenho)"].push_back(medir([&] {
            principal->selecionar(JanelasTela::campanhaMarket);
            assentar(&janela);
        }));
        auto *tela = qobject_cast<TelaCampanha *>(principal->corpo());
        // A screen may build the cards out of sight while idle: the edits start once all are there.
        tempos["abrir: ate todos os cards prontos"].push_back(
            tempos["abrir (primeiro desenho)"].back() + medir([&] {
                for (int espera = 0; espera < 2000 && !todosConstruidos(tela); ++espera)
                    QCoreApplication::processEvents();
            }));
        // Registered after the screen's own listener, so it runs after the redraw.
        auto conexao = QObject::connect(&controller, &ListaCampanhasController::listaCampanhasChanged, tela,
                                        [&] { ultimoAviso = double(relogioAviso.nsecsElapsed()) / 1e6; });

        TileCampanha *primeiro = tela->tiles().at(0);
        QCheckBox *domingo = primeiro->findChild<QCheckBox *>(QStringLiteral("dia_dom"));
        for (int k = 0; k < 2; ++k) {
            tempos["edicao: dia da semana"].push_back(medir([&] {
                domingo->click();
                assentar(&janela);
            }));
            // The card may have rebuilt its boxes.
            domingo = tela->tiles().at(0)->findChild<QCheckBox *>(QStringLiteral("dia_dom"));
        }

        const CampanhaPtr extra = std::make_shared<CampanhaMarketModel>(QStringLiteral("Extra"));
        tempos["lista: adicionar (copia)"].push_back(medir([&] {
            controller.addToList(extra);
            assentar(&janela);
        }));
        tempos["lista: remover (copia)"].push_back(medir([&] {
            controller.removeFromList(extra);
            assentar(&janela);
        }));

        QToolButton *chip = tela->tiles().at(0)->findChild<QToolButton *>(QStringLiteral("removerChip"));
        const QStringList grupos = controller.getListaCampanhas()->at(0)->agenda.listParametroGrupo;
        tempos["edicao: remover chip"].push_back(medir([&] {
            chip->click();
            assentar(&janela);
        }));
        controller.getListaCampanhas()->at(0)->agenda.listParametroGrupo = grupos;
        tela->tiles().at(0)->atualizar();
        assentar(&janela);

        controller.reprocessarAvisos();
        esperarVerificacoes();
        tempos["fim de verificacao (aviso)"].push_back(ultimoAviso);

        tempos["lista nova (descartar)"].push_back(medir([&] {
            controller.setNewList(copiaProfunda(controller.getListaCampanhas()));
            assentar(&janela);
        }));
        esperarVerificacoes();
        tempos["fim de verificacao da lista nova"].push_back(ultimoAviso);
        controller.setIsAllSaved(true);
        QObject::disconnect(conexao);

        tempos["sair da tela"].push_back(medir([&] {
            principal->selecionar(JanelasTela::relatorioSatisfacao);
            assentar(&janela);
        }));
    }

    std::printf("tela de campanhas, %d campanhas x %d midias, mediana de %d execucoes (ms):\n", kCampanhas,
                kMidias, execucoes);
    for (const auto &[fase, valores] : tempos)
        std::printf("  %-36s %9.1f\n", qPrintable(fase), mediana(valores));
    return 0;
}
