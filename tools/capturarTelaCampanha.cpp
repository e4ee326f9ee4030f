// Screen captures of the campaign screen for a person to look at: the sample folder made by the
// build, in the main window, before and after an unsaved change. Not a test; on demand:
//   QT_QPA_PLATFORM=offscreen build-test/capturarTelaCampanha PASTA_DESTINO (needs the exemplo target)
#include "AmbienteTeste.h"

#include "base/tarefas.h"
#include "base/trabalhosProcesso.h"
#include "controller/ListaCampanhasController.h"
#include "db/iniciarTabelas.h"
#include "pacote/pastaDados.h"
#include "screens/KVNRetaguarda.h"
#include "screens/TelaPrincipal.h"
#include "screens/campanha/TelaCampanha.h"
#include "screens/campanha/TileCampanha.h"
#include "widgedsUteis/CamadaAvisos.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>

namespace {

int falhar(const char *texto)
{
    std::fprintf(stderr, "%s\n", texto);
    return 1;
}

// The sample folder's campaign files and media, copied so the build's own copy stays as it is.
void copiarExemplo(const QString &exemplo, const QString &copia)
{
    for (const QString &sub : {QStringLiteral("csv"), QStringLiteral("propaganda")}) {
        QDir().mkpath(copia + QLatin1Char('/') + sub);
        for (const QString &nome :
             QDir(exemplo + QLatin1Char('/') + sub).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(exemplo + QLatin1Char('/') + sub + QLatin1Char('/') + nome,
                        copia + QLatin1Char('/') + sub + QLatin1Char('/') + nome);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return falhar("Uso: capturarTelaCampanha PASTA_DESTINO");
    const QString destino = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString exemplo = QStringLiteral(LUMIVOX_BIN_DIR "/Exemplo");
    if (!QFile::exists(exemplo + QStringLiteral("/csv/CampanhaArquivos.csv")))
        return falhar("Sem a pasta de exemplo: construa o alvo exemplo.");
    if (!QDir().mkpath(destino))
        return falhar("Não foi possível criar a pasta de destino.");

    AmbienteTeste ambiente;
    iniciarTabelas();
    const QString copia = ambiente.caminho(QStringLiteral("exemplo"));
    copiarExemplo(exemplo, copia);
    selecionarPastaDados(copia);
    executarAteFim(listaCampanhasController().updateListUI());
    if (!QTest::qWaitFor([] { return listaCampanhasController().verificacoesEmAndamento() == 0; }))
        return falhar("As verificações das mídias não terminaram.");

    int codigo = 0;
    {
        KVNRetaguarda janela;
        janela.resize(1280, 800);
        janela.telaPrincipal()->selecionar(JanelasTela::campanhaMarket);
        janela.show();
        auto *tela = qobject_cast<TelaCampanha *>(janela.telaPrincipal()->corpo());
        if (!QTest::qWaitForWindowExposed(&janela) || !tela || tela->tiles().size() < 2) {
            codigo = falhar("A tela de campanhas não abriu com as campanhas do exemplo.");
        } else {
            // Time for the cards' media checks and the pending banner's animation to settle.
            QTest::qWait(500);
            if (!janela.grab().save(destino + QStringLiteral("/tela_campanha.png")))
                codigo = 1;
            tela->tiles().at(1)->findChild<QCheckBox *>(QStringLiteral("dia_dom"))->click();
            QTest::qWait(500);
            if (!janela.grab().save(destino + QStringLiteral("/tela_campanha_pendente.png")))
                codigo = 1;
        }
    }
    CamadaAvisos::instancia().instalar(nullptr);
    encerrarTrabalhosDoProcesso();
    return codigo;
}
