// Campaign list, editing controller and media checks.
#include "AmbienteTeste.h"

#include "base/tarefas.h"

#include "controller/CampanhaController.h"
#include "controller/ListaCampanhasController.h"
#include "controller/recarregarCampanhas.h"
#include "controller/valoresTelaCampanha.h"
#include "controller/verificacaoMultimidias.h"
#include "db/iniciarTabelas.h"
#include "logs/LogOutputs.h"
#include "logs/loggers.h"
#include "model/campanha/Avisos.h"
#include "model/campanha/NomeInvalidoException.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/csv/CSVHelper.h"
#include "pacote/pastaDados.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The data tables carry these types through QTest::addColumn and QFETCH, which store values by
// metatype.
Q_DECLARE_METATYPE(std::optional<Avisos>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(QList<qsizetype>)

namespace {

// The entries start unchecked. The caller keeps the same object it hands to a controller, so it
// can look at changes made in place.
CampanhaPtr campanhaCom(const QString &nome, const QStringList &arquivos)
{
    auto c = std::make_shared<CampanhaMarketModel>(nome);
    for (const QString &a : arquivos)
        c->listMultimidia << Multimidia(a);
    return c;
}

QStringList nomesNumerados(int n)
{
    QStringList nomes;
    for (int i = 0; i < n; ++i)
        nomes << u"m%1.jpg"_s.arg(i);
    return nomes;
}

// Each call creates a new list object, which lets the tests tell "same list" from "equal list" by
// comparing pointers.
ListaCampanhasPtr lista(std::initializer_list<CampanhaPtr> campanhas)
{
    return std::make_shared<const ListaCampanhas>(campanhas);
}

// Waits for the list checks started by setNewList / updateListUI.
bool esperarVerificacoes(ListaCampanhasController &controller)
{
    // With no check running the signal will not come, and waiting for it would end in a timeout.
    if (controller.verificacoesEmAndamento() == 0)
        return true;
    // The spy is connected before the event loop runs again, so the signal cannot slip by between
    // the count above and the wait. The result is false after 20 seconds without it.
    QSignalSpy fim(&controller, &ListaCampanhasController::verificacoesConcluidas);
    return fim.wait(20000);
}

} // namespace

// Covers the path from the CSV files to the installed list, the background media checks and the
// edits of one campaign. The tests share one data folder and, in the last ones, the global list
// controller; they write the CSV files they need, but images stay behind. A name that one test
// expects to be missing, such as falta.jpg or x.jpg, must therefore not be created by another.
class TstListaCampanhas : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_dados;

    QString propaganda(const QString &nome) const { return m_dados + u"/propaganda/"_s + nome; }
    // QVERIFY returns from this helper only: a failed save marks the test as failed, but the
    // calling test goes on.
    void imagem(const QString &nome, int largura, int altura)
    {
        QImage img(largura, altura, QImage::Format_RGB32);
        // A QImage created from a size starts with uninitialized pixels, so it is filled before
        // being saved.
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(propaganda(nome)));
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        ConsoleOutputS::setHabilitado(false);
        iniciarTabelas();
        m_dados = m_amb->criarPastaDados();
    }

    // The expected lists are the number of entries per worker. Up to 25 files the batches hold 10;
    // for 100 files that would take ten workers, so with eight the size rises to 13 (100 / 8
    // rounded up): seven batches of 13 make 91 and the last takes 9.
    void umTrabalhadorPorLote_data()
    {
        QTest::addColumn<int>("arquivos");
        QTest::addColumn<QList<qsizetype>>("lotes");
        // An empty list gives one batch of size 0, not an empty result.
        QTest::newRow("vazia: um trabalhador que nada envia") << 0 << QList<qsizetype>{0};
        QTest::newRow("10") << 10 << QList<qsizetype>{10};
        QTest::newRow("25") << 25 << QList<qsizetype>{10, 10, 5};
        QTest::newRow("100: oito trabalhadores") << 100 << QList<qsizetype>{13, 13, 13, 13, 13, 13, 13, 9};
    }
    void umTrabalhadorPorLote()
    {
        QFETCH(int, arquivos);
        QFETCH(QList<qsizetype>, lotes);
        const CampanhaPtr c = campanhaCom(u"C"_s, nomesNumerados(arquivos));
        QCOMPARE(executarAteFim(processarMultimidias(c)), lotes);
        // Results are written into the existing entries; none is added or lost, whichever batch it
        // was in.
        QCOMPARE(c->listMultimidia.size(), arquivos);
        for (const Multimidia &m : c->listMultimidia) {
            QVERIFY(m.processado);
            // None of the numbered files exists, so the answer is a definite false; nullopt would
            // mean that nobody looked.
            QCOMPARE(m.existeNaPasta, std::optional(false));
        }
    }

    void verificacaoDeCadaArquivo_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<std::optional<double>>("proporcao");
        QTest::addColumn<std::optional<Avisos>>("aviso");
        // The proportion is width divided by height, and 1.7 is the lowest that passes: 169 x 100
        // gives 1.69 and a size warning, 170 x 100 gives exactly 1.7 and none.
        QTest::newRow("2:1") << u"largo.png"_s << std::optional(2.0) << std::optional(Avisos::AVISO_OK);
        QTest::newRow("1.69") << u"estreito.png"_s << std::optional(1.69)
                              << std::optional(Avisos::AVISO_SIZE);
        QTest::newRow("1.7") << u"limite.jpg"_s << std::optional(1.7) << std::optional(Avisos::AVISO_OK);
        // A video has no proportion, so the old 1.0 must be cleared; if it stayed, the file would
        // get a size warning. Its bytes are arbitrary, so presence is enough.
        QTest::newRow("vídeo") << u"clip.mp4"_s << std::optional<double>() << std::optional(Avisos::AVISO_OK);
        // The old 1.0 would deserve a size warning, but a missing file is reported first.
        QTest::newRow("ausente guarda a proporção antiga")
            << u"ausente.jpg"_s << std::optional(1.0) << std::optional(Avisos::AVISO_NOT_IN_PROPAGANDA);
    }
    void verificacaoDeCadaArquivo()
    {
        QFETCH(QString, arquivo);
        QFETCH(std::optional<double>, proporcao);
        QFETCH(std::optional<Avisos>, aviso);
        imagem(u"largo.png"_s, 200, 100);
        imagem(u"estreito.png"_s, 169, 100);
        imagem(u"limite.jpg"_s, 170, 100);
        escreverArquivo(propaganda(u"clip.mp4"_s), QByteArray(4096, '\x11'));

        Multimidia m(arquivo);
        m.proporcao = 1.0; // from an earlier check
        const Multimidia verificada = ajustarAvisosMultimidia(m, m_dados + u"/propaganda"_s);
        // Optionals are compared exactly, without the tolerance QCOMPARE gives plain doubles. This
        // works because one division of 170 by 100 rounds to the same double as the literal 1.7.
        QCOMPARE(verificada.proporcao, proporcao);
        QCOMPARE(avisoDaMidia(verificada), aviso);
    }

    void soAsNaoVerificadasSaoMedidas()
    {
        const CampanhaPtr c = campanhaCom(u"C"_s, {u"visto.png"_s, u"novo.png"_s});
        c->listMultimidia[0].processado = true;
        c->listMultimidia[0].existeNaPasta = true; // the file is absent: a new check would say so
        executarAteFim(processarMultimidias(c));
        QCOMPARE(c->listMultimidia.at(0).existeNaPasta, std::optional(true));
        // The file was never created, so false here shows that this entry really was looked up.
        QCOMPARE(c->listMultimidia.at(1).existeNaPasta, std::optional(false));
        QVERIFY(c->listMultimidia.at(1).processado);
    }

    void falhaEncerraOTrabalhador()
    {
        QList<Multimidia> lote{Multimidia(u"a.jpg"_s), Multimidia(u"b.jpg"_s), Multimidia(u"c.jpg"_s)};
        lote[0].processado = true;
        QStringList enviados;
        // The batch function is called directly, without the task around it. The exception thrown
        // by the callback must be caught inside: if it escaped, it would leave this test before
        // the comparison.
        _verificarLote(lote, std::nullopt, [&](qsizetype, const Multimidia &m) {
            enviados << m.nomeArquivo;
            throw Excecao(u"disco falhou"_s);
        });
        // The checked entry is skipped; the failure on b ends the batch, c stays unchecked.
        QCOMPARE(enviados, QStringList{u"b.jpg"_s});
    }

    void entradaRemovidaDuranteAVerificacaoEDescartada()
    {
        // Thirty entries need more than one worker, and the two removed ones are near the start
        // and at the very end.
        const CampanhaPtr c = campanhaCom(u"C"_s, nomesNumerados(30));
        CampanhaController controller;
        controller.setBaseCampanha(c);
        // The workers start now; their results can only land once the loop runs again.
        auto verificacao = processarMultimidias(c);
        // After this m6 sits at index 5, and so on. A result that trusted the index its worker
        // started with would land on the wrong entry, and the one for m29 would point past the
        // end.
        controller.removeFromListMultimidia(Multimidia(u"m5.jpg"_s));
        controller.removeFromListMultimidia(Multimidia(u"m29.jpg"_s));
        executarAteFim(std::move(verificacao));
        // The late results for the two removed files must not bring them back, and those for the
        // others must still arrive.
        QCOMPARE(c->listMultimidia.size(), 28);
        QVERIFY(!controller.getListNameMultimidia().contains(u"m5.jpg"_s));
        QVERIFY(!controller.getListNameMultimidia().contains(u"m29.jpg"_s));
        for (const Multimidia &m : c->listMultimidia)
            QVERIFY(m.processado);
    }

    // A file listed twice: each entry gets its own result (the second never stays loading).
    void arquivoRepetidoRecebeCadaResultado()
    {
        imagem(u"dup.png"_s, 200, 100);
        const CampanhaPtr c = campanhaCom(u"C"_s, {u"dup.png"_s, u"x.jpg"_s, u"dup.png"_s});
        c->listMultimidia[0].processado = true; // checked before; only the second is measured
        executarAteFim(processarMultimidias(c));
        // Still without an answer: the result for the third entry, which has the same name, was
        // not written to the first match.
        QCOMPARE(c->listMultimidia.at(0).existeNaPasta, std::nullopt);
        QCOMPARE(avisoDaMidia(c->listMultimidia.at(2)), std::optional(Avisos::AVISO_OK));
        QCOMPARE(avisoDaMidia(c->listMultimidia.at(1)), std::optional(Avisos::AVISO_NOT_IN_PROPAGANDA));
    }

    // A list that did not come from the files never replaces them; once the files read, or
    // once there is nothing to replace, saving works.
    void listaQueNaoCarregouNaoESalva()
    {
        // A new controller already refuses to save, since its empty list says nothing about what
        // the files hold.
        ListaCampanhasController controller;
        QVERIFY(!controller.isCarregadaSemErro());
        QCOMPARE(controller.erroCarregamento(), u"As campanhas ainda não foram carregadas."_s);
        const QString arquivos = m_dados + u"/csv/CampanhaArquivos.csv"_s;
        const QString agendamento = m_dados + u"/csv/CampanhaAgendamento.csv"_s;
        const QByteArray planilha("Promo\xe7\xe3o;a.jpg\n");
        escreverArquivo(arquivos, planilha);
        // The letters b, a and d are written as escapes because they are hexadecimal digits:
        // directly after \xe1 the compiler would read them as part of that escape.
        escreverArquivo(agendamento, "Promo\xe7\xe3o;;;s\xe1\x62\x61\x64o;\n");
        QSignalSpy estado(&controller, &ListaCampanhasController::estadoCarregamentoChanged);
        QVERIFY_THROWS_EXCEPTION(CSVException, executarAteFim(controller.updateListUI()));
        // The failed load is announced once, because the reason changes from "not loaded yet" to
        // the encoding error.
        QCOMPARE(estado.size(), 1);
        QVERIFY(controller.erroCarregamento()->contains(u"não está em UTF-8"_s));

        // Editing the list stays possible after a failed load; what is refused is writing it to
        // the files.
        controller.addToList(campanhaCom(u"Nova"_s, {}));
        // A plain try block gives access to the message. QFAIL is reached only if the save did not
        // throw.
        try {
            executarAteFim(controller.salvarNosArquivos());
            QFAIL("salvou uma lista que não foi carregada");
        } catch (const CSVException &e) {
            // The refusal also carries the cause of the failed load, so the user learns what to
            // repair.
            QVERIFY2(e.texto().startsWith(u"Nada foi salvo"_s), qPrintable(e.texto()));
            QVERIFY(e.texto().contains(u"não está em UTF-8"_s));
        }
        QCOMPARE(lerArquivo(arquivos), planilha);

        // Nothing to lose: empty files (a save of the image list makes them) may be replaced.
        escreverArquivo(arquivos, "");
        escreverArquivo(agendamento, "");
        // The same call that was refused above now succeeds, because both files are empty and no
        // campaign can be lost.
        executarAteFim(controller.salvarNosArquivos());
        QCOMPARE(lerArquivo(arquivos), QByteArray("Nova\n"));
        // After a successful save the files and the list agree, which counts as loaded without
        // another read.
        QVERIFY(controller.isCarregadaSemErro());

        // Another data folder: the list read from the first one must not go over its files.
        const QString outra = m_amb->caminho(u"outra"_s);
        QDir().mkpath(outra + u"/csv"_s);
        escreverArquivo(outra + u"/csv/CampanhaArquivos.csv"_s, "Dela\n");
        escreverArquivo(outra + u"/csv/CampanhaAgendamento.csv"_s, "Dela;;;;\n");
        selecionarPastaDados(outra);
        // No load was attempted here. The answer comes from comparing the current folder with the
        // one the list belongs to, which is why returning to the first folder below clears the
        // error by itself.
        QCOMPARE(controller.erroCarregamento(),
                 u"A pasta de dados mudou desde que as campanhas foram carregadas; carregue-as de novo."_s);
        QVERIFY_THROWS_EXCEPTION(CSVException, executarAteFim(controller.salvarNosArquivos()));
        QCOMPARE(lerArquivo(outra + u"/csv/CampanhaArquivos.csv"_s), QByteArray("Dela\n"));
        selecionarPastaDados(m_dados);
        QVERIFY(controller.isCarregadaSemErro());
        // Lets the checks finish before this local controller is destroyed.
        QVERIFY(esperarVerificacoes(controller));
    }

    // What the files held and the list could not (a mistyped schedule name) is kept with the
    // list until a save has removed it from the files.
    void avisosDaCargaAteSalvar()
    {
        ListaCampanhasController controller;
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s, "Natal\n");
        // "Ntal" matches no campaign, so its rule cannot enter the list and survives only as a
        // warning.
        escreverArquivo(m_dados + u"/csv/CampanhaAgendamento.csv"_s, "Natal;;;;\nNtal;;;sab;\n");
        executarAteFim(controller.updateListUI());
        QCOMPARE(controller.avisosCarregamento().size(), 1);
        QVERIFY(controller.avisosCarregamento().first().startsWith(
            u"CampanhaAgendamento.csv, linha 2 (Ntal): "_s));
        // The save writes just what the list holds, so the "Ntal" line leaves the file and its
        // warning no longer has a subject.
        executarAteFim(controller.salvarNosArquivos());
        QVERIFY(controller.avisosCarregamento().isEmpty());
        QCOMPARE(lerArquivo(m_dados + u"/csv/CampanhaAgendamento.csv"_s), QByteArray("Natal;;;;\n"));
        QVERIFY(esperarVerificacoes(controller));
    }

    void flagContinuaVerdadeiraAposUpdateListUI()
    {
        imagem(u"natal01.png"_s, 200, 100);
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s, "Natal;natal01.png;falta.jpg\nOfertas\n");
        escreverArquivo(m_dados + u"/csv/CampanhaAgendamento.csv"_s, "Natal;;08:00-;;\nOfertas;;;;\n");
        ListaCampanhasController controller;
        int notificacoes = 0;
        // What the campaign screen does with every list notification.
        connect(&controller, &ListaCampanhasController::listaCampanhasChanged, this, [&] {
            ++notificacoes;
            controller.setIsAllSaved(false);
        });
        // Starting from false proves that the true seen after the load was set by the load.
        controller.setIsAllSaved(false);

        executarAteFim(controller.updateListUI());
        // The handler above cleared the flag when the list was announced, so updateListUI has to
        // set it after that announcement and not before.
        QVERIFY(controller.getIsAllSaved());
        QVERIFY(esperarVerificacoes(controller));
        // The end of the check announces the list again and the handler clears the flag again, yet
        // results of a check are no edit: the flag must come out as it went in.
        QVERIFY(controller.getIsAllSaved());
        QCOMPARE(notificacoes, 2); // installed, then the end of the check

        const ListaCampanhasPtr instalada = controller.getListaCampanhas();
        QCOMPARE(instalada->size(), 2);
        // A reference into the installed campaign, kept alive by instalada. The re-check below
        // changes these same entries, so the new state can be read through it.
        const auto &midias = instalada->first()->listMultimidia;
        QCOMPARE(avisoDaMidia(midias.at(0)), std::optional(Avisos::AVISO_OK));
        QCOMPARE(avisoDaMidia(midias.at(1)), std::optional(Avisos::AVISO_NOT_IN_PROPAGANDA));

        // A file deleted outside the program shows at the next re-check.
        QVERIFY(QFile::remove(propaganda(u"natal01.png"_s)));
        controller.reprocessarAvisos();
        QVERIFY(!avisoDaMidia(midias.at(0))); // loading again
        QVERIFY(esperarVerificacoes(controller));
        QCOMPARE(avisoDaMidia(midias.at(0)), std::optional(Avisos::AVISO_NOT_IN_PROPAGANDA));
        QVERIFY(controller.getIsAllSaved());
        QCOMPARE(notificacoes, 3); // same list object: only the end is announced
    }

    void falhaAoCarregarNaoMudaNada()
    {
        ListaCampanhasController controller;
        const ListaCampanhasPtr antes = lista({campanhaCom(u"A"_s, {})});
        controller.setNewList(antes);
        // False on purpose: a failed load that marked the list as saved would show here.
        controller.setIsAllSaved(false);
        // With the schedule file gone the load fails although the file list is readable, so the
        // campaign Natal must not be installed on its own.
        QFile::remove(m_dados + u"/csv/CampanhaAgendamento.csv"_s);
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s, "Natal\n");
        QVERIFY_THROWS_EXCEPTION(Excecao, executarAteFim(controller.updateListUI()));
        // The pointers are compared: the very same list object must still be installed.
        QCOMPARE(controller.getListaCampanhas(), antes);
        QVERIFY(!controller.getIsAllSaved());
        QVERIFY(esperarVerificacoes(controller));
    }

    void notificacoesDaListaEDaFlag()
    {
        ListaCampanhasController controller;
        QSignalSpy listaMudou(&controller, &ListaCampanhasController::listaCampanhasChanged);
        QSignalSpy flagMudou(&controller, &ListaCampanhasController::isAllSavedChanged);

        const CampanhaPtr a1 = campanhaCom(u"A"_s, {});
        const CampanhaPtr a2 = campanhaCom(u"A"_s, {}); // equal by value, another object
        const ListaCampanhasPtr inicial = lista({a1});
        controller.setNewList(inicial);
        QCOMPARE(listaMudou.size(), 1);
        // Installing the same object again is no change and must stay silent.
        controller.setNewList(inicial);
        QCOMPARE(listaMudou.size(), 1);

        const ListaCampanhasPtr comA2 = controller.addToList(a2);
        // A change builds a new list and leaves the old one as it was, so whoever still holds the
        // earlier pointer sees a stable list.
        QVERIFY(comA2 != inicial);
        QCOMPARE(inicial->size(), 1);
        QCOMPARE(*comA2, (ListaCampanhas{a1, a2}));
        QCOMPARE(listaMudou.size(), 2);

        const ListaCampanhasPtr semA2 = controller.removeFromList(a2);
        // The elements are compared by address, so this proves that a2 was removed and not a1,
        // which has equal contents.
        QCOMPARE(*semA2, ListaCampanhas{a1});
        QCOMPARE(controller.getListaCampanhas(), semA2);
        QCOMPARE(listaMudou.size(), 3);

        // The call returns the resulting value. The flag was already true, so no signal follows;
        // the change to false gives exactly one.
        QVERIFY(controller.setIsAllSaved(true));
        QCOMPARE(flagMudou.size(), 0);
        QVERIFY(!controller.setIsAllSaved(false));
        QCOMPARE(flagMudou.size(), 1);
        // Two installs started checks; each end is announced as a list notification.
        QVERIFY(esperarVerificacoes(controller));
        // Three changes of the list plus the ends of two checks.
        QCOMPARE(listaMudou.size(), 5);
        QVERIFY(!controller.getIsAllSaved()); // the end of a check leaves the flag alone
        QCOMPARE(flagMudou.size(), 1);
    }

    void nomesQueOsArquivosNaoGuardamSaoRecusados_data()
    {
        QTest::addColumn<std::function<void(CampanhaController &, ListaCampanhasController &)>>("operacao");
        using Op = std::function<void(CampanhaController &, ListaCampanhasController &)>;
        // The first name is valid and the second is not: nothing may be added, not even ok.jpg. A
        // semicolon would split one name into two fields in the file.
        QTest::newRow("arquivo com ;") << Op([](CampanhaController &c, ListaCampanhasController &) {
            c.addAllToListMultimidia({Multimidia(u"ok.jpg"_s), Multimidia(u"promo;2.jpg"_s)});
        });
        QTest::newRow("arquivo com quebra de linha")
            << Op([](CampanhaController &c, ListaCampanhasController &) {
                   c.addAllToListMultimidia({Multimidia(u"promo\n2.jpg"_s)});
               });
        QTest::newRow("renomear com ;")
            << Op([](CampanhaController &c, ListaCampanhasController &) { c.setNomeCampanha(u"Na;tal"_s); });
        // The comma separates the items inside a field, so this would be read back as two groups.
        QTest::newRow("grupo com ,") << Op([](CampanhaController &c, ListaCampanhasController &) {
            c.addToAgendaListParametroGrupo(u"loja1,loja2"_s);
        });
        QTest::newRow("nova campanha com quebra de linha")
            << Op([](CampanhaController &, ListaCampanhasController &l) {
                   l.addToList(campanhaCom(u"Nova\r\nCampanha"_s, {}));
               });
    }
    void nomesQueOsArquivosNaoGuardamSaoRecusados()
    {
        using Op = std::function<void(CampanhaController &, ListaCampanhasController &)>;
        QFETCH(Op, operacao);
        // Both controllers exist in each row, and an operation uses the one it needs; the other
        // must stay untouched.
        ListaCampanhasController lista;
        const CampanhaPtr c = campanhaCom(u"Natal"_s, {u"natal01.jpg"_s});
        // A copy by value, because c itself is the object the controller edits.
        const CampanhaMarketModel antes = *c;
        const ListaCampanhasPtr instalada = lista.getListaCampanhas();
        CampanhaController controller;
        controller.setBaseCampanha(c);
        QSignalSpy alterado(&controller, &CampanhaController::alterado);
        try {
            operacao(controller, lista);
            QFAIL("aceitou um nome que os arquivos de campanha não guardam");
        } catch (const NomeInvalidoException &e) {
            QVERIFY(!e.texto().isEmpty());
        }
        // The refusal must come before the first change: same contents, no announcement and the
        // same list object.
        QCOMPARE(*c, antes);
        QCOMPARE(alterado.size(), 0);
        QCOMPARE(lista.getListaCampanhas(), instalada);
    }

    void edicoesDaCampanha()
    {
        const CampanhaPtr c = campanhaCom(u"Natal"_s, {u"a.jpg"_s, u"b.jpg"_s});
        CampanhaController controller;
        controller.setBaseCampanha(c);
        QSignalSpy alterado(&controller, &CampanhaController::alterado);

        controller.setNomeCampanha(u"Natal2"_s);
        controller.addToAgendaListParametroGrupo(u"loja1"_s);
        controller.addToAgendaListParametroGrupo(u"loja2"_s);
        controller.addToAgendaListParametroGrupo(u"loja1"_s);
        // The list is loja1, loja2, loja1 at this point. Only the first match goes, leaving loja2,
        // loja1.
        controller.removeFromAgendaListParametroGrupo(u"loja1"_s);
        const RangeHora manha{QTime(8, 0), QTime(12, 0)};
        controller.addToAgendaListRangeHora(manha);
        // Duplicates are accepted, and removing takes out one of them, so one range remains.
        controller.addToAgendaListRangeHora(manha);
        controller.removeFromAgendaListRangeHora(manha);
        // With an invalid QTime, QDateTime uses midnight, so the period starts at 00:00 of
        // 01/12/2024; the missing end leaves it open.
        const RangeData dezembro{QDateTime(QDate(2024, 12, 1), QTime()), std::nullopt};
        controller.addToAgendaListRangeData(dezembro);
        controller.addAllToAgendaListDiaSemana();
        controller.removeFromAgendaListDiaSemana(DiaSemana::qua);
        controller.removeFromListMultimidia(Multimidia(u"a.jpg"_s));
        // One announcement for each of the twelve calls above, including those that add something
        // already present.
        QCOMPARE(alterado.size(), 12);

        QCOMPARE(c->nomeCampanha, u"Natal2"_s);
        QCOMPARE(c->agenda.listParametroGrupo, (QStringList{u"loja2"_s, u"loja1"_s}));
        QCOMPARE(c->agenda.listRangeHora, QList<RangeHora>{manha});
        QCOMPARE(c->agenda.listRangeData, QList<RangeData>{dezembro});
        QCOMPARE(c->agenda.listDiaSemana, (QList<DiaSemana>{DiaSemana::seg, DiaSemana::ter, DiaSemana::qui,
                                                            DiaSemana::sex, DiaSemana::sab, DiaSemana::dom}));
        QCOMPARE(controller.getListNameMultimidia(), QStringList{u"b.jpg"_s});
    }

    void midiasAdicionadasSaoVerificadasSemMudarAFlag()
    {
        imagem(u"nova.png"_s, 100, 100);
        ListaCampanhasController &global = listaCampanhasController();
        // This file does not exist, but it is marked as checked and present, so a needless new
        // check would turn the mark to false.
        const CampanhaPtr c = campanhaCom(u"C"_s, {u"antiga.jpg"_s});
        c->listMultimidia[0].processado = true;
        c->listMultimidia[0].existeNaPasta = true;
        CampanhaController controller;
        controller.setBaseCampanha(c);
        // What a campaign card does with every announcement.
        connect(&controller, &CampanhaController::alterado, this, [&] { global.setIsAllSaved(false); });
        QSignalSpy alterado(&controller, &CampanhaController::alterado);

        controller.addAllToListMultimidia({Multimidia(u"nova.png"_s)});
        // The addition is announced at once, before the check has a result, and counts as an edit.
        QCOMPARE(alterado.size(), 1);
        QVERIFY(!global.getIsAllSaved());
        QVERIFY(!avisoDaMidia(c->listMultimidia.at(1)));
        global.setIsAllSaved(true); // saved while the check runs
        // The second announcement is the end of the check. The handler clears the flag during it,
        // and it must be true again afterwards, or a save made meanwhile would look undone.
        QVERIFY(alterado.wait(20000));
        QVERIFY(global.getIsAllSaved());
        // 100 x 100 gives 1.0, below the limit of 1.7.
        QCOMPARE(avisoDaMidia(c->listMultimidia.at(1)), std::optional(Avisos::AVISO_SIZE));
        QCOMPARE(c->listMultimidia.at(0).existeNaPasta, std::optional(true)); // not measured again
    }

    void nomesDeTodasAsCampanhas()
    {
        ListaCampanhasController &global = listaCampanhasController();
        const ListaCampanhasPtr copiaAntes = listCampanhasValue();
        global.setNewList(lista({campanhaCom(u"Natal"_s, {u"a.jpg"_s, u"b.png"_s}),
                                 campanhaCom(u"Ofertas"_s, {u"b.png"_s, u"c.mp4"_s})}));
        // b.png belongs to both campaigns and appears once.
        QCOMPARE(global.getAllMultimidiasStrings(), (QStringList{u"a.jpg"_s, u"b.png"_s, u"c.mp4"_s}));
        QVERIFY(listCampanhasValue() != copiaAntes); // the screen's copy follows the list
        QCOMPARE(listCampanhasValue(), global.getListaCampanhas());
        // The comparison ignores case, so a new name may not differ from an existing one by
        // capitals alone.
        QVERIFY(verificarSeNomeCampanhaJaExiste(u"NATAL"_s));
        QVERIFY(verificarSeNomeCampanhaJaExiste(u"ofertas"_s));
        QVERIFY(!verificarSeNomeCampanhaJaExiste(u"Natal2"_s));
        // The global controller lives on after this test, so its checks must end here and not
        // during the next one.
        QVERIFY(esperarVerificacoes(global));
    }

    void recargaDaInicializacaoEDaImportacao()
    {
        ListaCampanhasController &global = listaCampanhasController();
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s, "Recarregada;r.jpg\n");
        escreverArquivo(m_dados + u"/csv/CampanhaAgendamento.csv"_s, "Recarregada;;;;\n");
        // Cleared first, so that the true below can only come from the reload.
        global.setIsAllSaved(false);
        // The call does not hand back a task to wait for, so the result is polled with
        // QTRY_COMPARE, which keeps the event loop running.
        recarregarListaCampanhas();
        QTRY_COMPARE(global.getListaCampanhas()->size(), 1);
        QCOMPARE(global.getListaCampanhas()->first()->nomeCampanha, u"Recarregada"_s);
        QVERIFY(global.getIsAllSaved());
        QVERIFY(esperarVerificacoes(global));

        // A failed reload is logged and leaves the list alone.
        const ListaCampanhasPtr antes = global.getListaCampanhas();
        QVERIFY(QFile::remove(m_dados + u"/csv/CampanhaArquivos.csv"_s));
        // Emptied so that a message from an earlier failure cannot satisfy the search below.
        fileOutputApp().clearLog();
        recarregarListaCampanhas();
        // Flushes before reading, since a line still in the buffer would not be in the file. It is
        // polled because the failure is logged some time after the call returns.
        const auto registrouFalha = [] {
            fileOutputApp().flushLog();
            return lerArquivo(u"app.log"_s).contains("|error|Falha ao recarregar campanhas: ");
        };
        QTRY_VERIFY(registrouFalha());
        // The installed list must still be the same object, not an empty or partly read
        // replacement.
        QCOMPARE(global.getListaCampanhas(), antes);
    }
};

QTEST_GUILESS_MAIN(TstListaCampanhas)
#include "tst_listaCampanhas.moc"
