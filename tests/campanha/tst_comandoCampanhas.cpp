// The "campanhas" command of the executable: listing, media states and exit codes.
#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"

#include <QDir>
#include <QImage>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Each test starts the real executable and judges it by exit code and printed text. Qt Test runs
// the slots in declaration order and the tests rely on it: the selected data folder, the CSV files
// and the images stay on disk for the following ones, so moving a test can change its starting
// state.
class TstComandoCampanhas : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    QString m_execucao; // the command's own current directory (database, app.log)
    // Handed to the executable with "pasta-dados"; the tests write its csv and propaganda folders
    // directly, behind the command's back.
    QString m_dados;

    using Resultado = ProcessoLumivox::Resultado;
    // A new process for each call keeps nothing in memory, so whatever one run leaves for the next
    // has to come from disk. The folders are passed in so that the command works inside the test
    // environment.
    Resultado rodar(const QStringList &argumentos) const
    {
        return ProcessoLumivox(m_execucao, m_amb->localAppData()).executar(argumentos, 60000);
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        m_execucao = m_amb->caminho(u"execucao"_s);
        m_dados = m_amb->caminho(u"dados"_s);
        QDir().mkpath(m_execucao);
        QDir().mkpath(m_dados);
    }

    // Has to run before a data folder is selected: the next test selects one, and from then on
    // this message can no longer appear.
    void semPastaDeDadosFalha()
    {
        const Resultado r = rodar({u"campanhas"_s});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.textoErro().contains(u"Pasta de dados não definida. Selecione uma em Configurações."_s),
                 qPrintable(r.textoErro()));
    }

    // Code 2 tells a listing with missing media apart from a failure (1) and from a complete
    // listing (0). The listing is still printed in full.
    void arquivosAusentesDaoCodigo2()
    {
        // The choice outlives this process: the later runs pass no folder and still find the data
        // here.
        QCOMPARE(rodar({u"pasta-dados"_s, m_dados}).codigo, 0);
        // Natal names a file that is never written in this test, falta.jpg, and Ofertas names
        // none, which gives the line "Sem arquivo carregado".
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s,
                        "Natal;largo.png;quadrado.png;falta.jpg\nOfertas\n");
        // The fields are name, periods, hour ranges, weekdays and groups; commas separate items
        // inside a field, and an empty side of a dash leaves that end open.
        escreverArquivo(m_dados + u"/csv/CampanhaAgendamento.csv"_s,
                        "Natal;01/12/2024-25/12/2024,26/12/2024-;08:00-12:00,-18:00;seg,ter,sab;loja1,loja2\n"
                        "Ofertas;;;;\n");
        // 200 by 100 is the recommended 2:1; the copy scaled to 100 by 100 gives the proportion
        // 1.00 in the warning. QImage::save creates no folders, so propaganda must exist by now.
        QImage largo(200, 100, QImage::Format_RGB32);
        largo.fill(Qt::red);
        QVERIFY(largo.save(m_dados + u"/propaganda/largo.png"_s));
        QVERIFY(largo.scaled(100, 100).save(m_dados + u"/propaganda/quadrado.png"_s));

        const Resultado r = rodar({u"campanhas"_s});
        QCOMPARE(r.codigo, 2);
        const QStringList linhas = r.textoSaida().split(u'\n');
        // Whole lines are compared, with their indentation and the trailing space an open end
        // leaves in "26/12/2024 - ". The order of the lines is not checked.
        for (const QString &esperada :
             {u"Campanha: Natal"_s, u"  Por Vigência Data: 01/12/2024 - 25/12/2024, 26/12/2024 - "_s,
              u"  Por Faixa Horária: 08:00 - 12:00,  - 18:00"_s, u"  Por Dia: seg, ter, sab"_s,
              u"  Por Grupos: loja1, loja2"_s, u"    largo.png: Tudo em ordem!"_s,
              u"    quadrado.png: fora da proporção recomendada (2:1), proporção 1.00"_s,
              u"    falta.jpg: não está na pasta de propagandas"_s, u"Campanha: Ofertas"_s,
              u"  Sem arquivo carregado"_s}) {
            QVERIFY2(linhas.contains(esperada), qPrintable(esperada + u"\n---\n"_s + r.textoSaida()));
        }
    }

    // Continues from the files of the previous test. Only falta.jpg was missing, so adding it
    // brings the code to 0, although its content is no image and quadrado.png still has the wrong
    // proportion: the code depends on presence alone.
    void todosPresentesDaoCodigo0()
    {
        escreverArquivo(m_dados + u"/propaganda/falta.jpg"_s, "não é imagem");
        const Resultado r = rodar({u"campanhas"_s});
        QCOMPARE(r.codigo, 0);
        QVERIFY2(r.textoSaida().contains(u"    falta.jpg: Tudo em ordem!"_s), qPrintable(r.textoSaida()));
    }

    void planilhaNaoUtf8FalhaSemTocarNosArquivos()
    {
        const QByteArray planilha("Promo\xe7\xe3o;a.jpg\n");
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s, planilha);
        const Resultado r = rodar({u"campanhas"_s});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.textoErro().contains(
                     u"Falha ao carregar as campanhas: O arquivo 'CampanhaArquivos.csv' não está em "
                     "UTF-8 (linha 1)."_s),
                 qPrintable(r.textoErro()));
        // The evaluation of a moment reads the same files and must fail too, instead of answering
        // from a partial list.
        QCOMPARE(rodar({u"campanhas"_s, u"--em"_s, u"26/12/2026 10:00"_s}).codigo, 1);
        QCOMPARE(lerArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s), planilha);
    }

    void avisosEMarcaDeCampanhaEncerrada()
    {
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s, "Velha\nNova\n");
        // "nova" differs from "Nova" only in case and is still reported as a schedule without a
        // campaign, so names are matched exactly between the two files.
        escreverArquivo(m_dados + u"/csv/CampanhaAgendamento.csv"_s,
                        "Velha;01/01/2020-31/01/2020;;;\nNova;;;;\nnova;;;sab;\n");
        const Resultado r = rodar({u"campanhas"_s});
        // Neither a warning nor an ended campaign changes the exit code.
        QCOMPARE(r.codigo, 0);
        const QStringList linhas = r.textoSaida().split(u'\n');
        QVERIFY2(linhas.at(0).startsWith(u"Atenção: 1 aviso(s) ao ler os arquivos de campanha"_s),
                 qPrintable(r.textoSaida()));
        QVERIFY2(linhas.at(1).startsWith(
                     u"  - CampanhaAgendamento.csv, linha 3 (nova): agendamento sem campanha"_s),
                 qPrintable(r.textoSaida()));
        // indexOf gives -1 for a missing line, so this also proves the line exists; the warnings
        // occupy the lines before it.
        const qsizetype velha = linhas.indexOf(u"Campanha: Velha"_s);
        QVERIFY(velha > 0);
        QCOMPARE(linhas.at(velha + 1),
                 u"  Esta campanha não será mais exibida: todos os períodos já terminaram."_s);
        const qsizetype nova = linhas.indexOf(u"Campanha: Nova"_s);
        // Requires the order of the file and, since velha is positive, that the line was found at
        // all.
        QVERIFY(nova > velha);
        QVERIFY(!linhas.at(nova + 1).contains(u"não será mais exibida"_s));
    }

    void argumentosInvalidos_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("erro");
        const QString uso = u"Uso: Lumivox campanhas"_s;
        // The text has the right shape, but February has no day 31, so the calendar must be
        // checked as well as the format.
        QTest::newRow("data impossível") << QStringList{u"--em"_s, u"31/02/2026 10:00"_s}
                                         << u"Data e hora inválidas: \"31/02/2026 10:00\""_s;
        QTest::newRow("sem a hora") << QStringList{u"--em"_s, u"26/12/2026"_s} << u"Data e hora inválidas"_s;
        // --em comes last, with nothing after it to take as its value.
        QTest::newRow("--em sem valor")
            << QStringList{u"--grupo"_s, u"loja1"_s, u"--em"_s} << u"Falta o valor"_s;
        // A group has a meaning only together with a moment or a week, so alone it yields the
        // usage text.
        QTest::newRow("grupo sem momento") << QStringList{u"--grupo"_s, u"loja1"_s} << uso;
        QTest::newRow("--em e --semana")
            << QStringList{u"--semana"_s, u"--em"_s, u"26/12/2026 10:00"_s} << uso;
        QTest::newRow("--a-partir sem --semana") << QStringList{u"--a-partir"_s, u"26/12/2026"_s} << uso;
    }
    void argumentosInvalidos()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, erro);
        const Resultado r = rodar(QStringList{u"campanhas"_s} + argumentos);
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.textoErro().contains(erro), qPrintable(r.textoErro()));
        // The error goes to the error stream alone, so a script reading the output never takes it
        // for a listing.
        QVERIFY(r.textoSaida().isEmpty());
    }

    // The sample's rules: Natal in 01/12/2026-25/12/2026 and from 26/12/2026 on, 08:00-12:00 and
    // until 18:00, Monday, Tuesday and Saturday, groups loja1 and loja2; Ofertas without rules.
    void exemploEmMomentosFixos_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("saida");
        // 19:00 is past the end of both ranges, 12:00 and 18:00. The group matches regardless of
        // case, so the hour is the reason, and the heading repeats it as typed.
        QTest::newRow("sábado 19:00, grupo em outra caixa")
            << QStringList{u"--em"_s, u"26/12/2026 19:00"_s, u"--grupo"_s, u"LOJA2"_s}
            << u"Campanhas em sab 26/12/2026 19:00, grupo LOJA2:\n  Natal: inativa — fora da faixa horária\n"
               "  Ofertas: ativa\n"_s;
        QTest::newRow("sábado 10:00, loja1")
            << QStringList{u"--em"_s, u"26/12/2026 10:00"_s, u"--grupo"_s, u"loja1"_s}
            << u"Campanhas em sab 26/12/2026 10:00, grupo loja1:\n  Natal: ativa\n  Ofertas: ativa\n"_s;
        QTest::newRow("sábado 10:00, sem grupo")
            << QStringList{u"--em"_s, u"26/12/2026 10:00"_s}
            << u"Campanhas em sab 26/12/2026 10:00, sem grupo:\n  Natal: inativa — grupo não incluído\n"
               "  Ofertas: ativa\n"_s;
        QTest::newRow("Natal é sexta")
            << QStringList{u"--em"_s, u"25/12/2026 10:00"_s, u"--grupo"_s, u"loja1"_s}
            << u"Campanhas em sex 25/12/2026 10:00, grupo loja1:\n"
               "  Natal: inativa — dia da semana não marcado\n"
               "  Ofertas: ativa\n"_s;
        // 28/11/2026 is a Saturday at an hour and for a group that fit, so the period is the one
        // rule that fails.
        QTest::newRow("antes do período")
            << QStringList{u"--em"_s, u"28/11/2026 10:00"_s, u"--grupo"_s, u"loja1"_s}
            << u"Campanhas em sab 28/11/2026 10:00, grupo loja1:\n  Natal: inativa — fora do período\n"
               "  Ofertas: ativa\n"_s;
        // Each hour takes two characters, so a campaign without rules fills 24 x 2 = 48.
        const QString ofertas = u"  Ofertas                   "_s + QString(48, u'#') + u'\n';
        // The range until 18:00 already contains 08:00-12:00: 18 hours give 36 marks and the other
        // 6 give 12 dots.
        const QString natal =
            u"  Natal                     "_s + QString(36, u'#') + QString(12, u'.') + u'\n';
        // Natal is left out on Sunday, Wednesday, Thursday and Friday, so a campaign with no hours
        // on a day gets no row of dots.
        QTest::newRow("semana da loja1")
            << QStringList{u"--semana"_s, u"--a-partir"_s, u"26/12/2026"_s, u"--grupo"_s, u"loja1"_s}
            << u"Campanhas por hora de sab 26/12/2026 a sex 01/01/2027, grupo loja1\n"
               "\"##\" a hora inteira, \"++\" parte da hora, \"..\" não exibe.\n\n"
               "                            0   2   4   6   8   10  12  14  16  18  20  22\n"_s +
                   u"sab 26/12/2026\n"_s + natal + ofertas + u"dom 27/12/2026\n"_s + ofertas +
                   u"seg 28/12/2026\n"_s + natal + ofertas + u"ter 29/12/2026\n"_s + natal + ofertas +
                   u"qua 30/12/2026\n"_s + ofertas + u"qui 31/12/2026\n"_s + ofertas + u"sex 01/01/2027\n"_s +
                   ofertas;
    }
    void exemploEmMomentosFixos()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, saida);
        const QString exemplo = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../Exemplo/csv/");
        // Copied for each row, so the sample itself is never used as a data folder.
        for (const QString &nome : {u"CampanhaArquivos.csv"_s, u"CampanhaAgendamento.csv"_s})
            escreverArquivo(m_dados + u"/csv/"_s + nome, lerArquivo(exemplo + nome));
        const Resultado r = rodar(QStringList{u"campanhas"_s} + argumentos);
        QCOMPARE(r.codigo, 0);
        // The whole output must match, so an unexpected warning line would fail the row as well.
        QCOMPARE(r.textoSaida(), saida);
    }

    // Part of an hour, a range past midnight, and a day on which nothing plays.
    void semanaComMeiaHoraEMadrugada()
    {
        escreverArquivo(m_dados + u"/csv/CampanhaArquivos.csv"_s, "Noite\n");
        escreverArquivo(m_dados + u"/csv/CampanhaAgendamento.csv"_s,
                        "Noite;01/12/2026-27/12/2026;22:30-01:00;;\n");
        const Resultado r = rodar({u"campanhas"_s, u"--semana"_s, u"--a-partir"_s, u"27/12/2026"_s});
        QCOMPARE(r.codigo, 0);
        const QStringList linhas = r.textoSaida().split(u'\n');
        const qsizetype domingo = linhas.indexOf(u"dom 27/12/2026"_s);
        QVERIFY2(domingo > 0, qPrintable(r.textoSaida()));
        // On Sunday 22:30-01:00 covers hour 0 fully, leaves hours 1 to 21 empty (21 x 2 = 42
        // dots), covers half of hour 22 and all of hour 23.
        QCOMPARE(linhas.at(domingo + 1), u"  Noite                     ##"_s + QString(42, u'.') + u"++##"_s);
        // Monday is outside the period, so the hour after Sunday's midnight does not carry over to
        // it.
        QCOMPARE(linhas.at(domingo + 2), u"seg 28/12/2026"_s);
        QCOMPARE(linhas.at(domingo + 3), u"  (nenhuma campanha)"_s);
        // No line may be wider than 80 characters, so the grid does not wrap in a console of that
        // width.
        for (const QString &linha : linhas)
            QVERIFY2(linha.size() <= 80, qPrintable(linha));
    }
};

QTEST_GUILESS_MAIN(TstComandoCampanhas)
#include "tst_comandoCampanhas.moc"
