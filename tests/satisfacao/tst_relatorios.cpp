// Weekday and hour reports of the satisfaction votes.
#include "AmbienteTeste.h"

#include "db/iniciarTabelas.h"
#include "satisfacao/RelatorioDia.h"
#include "satisfacao/RelatorioHora.h"
#include "satisfacao/atualizarSatisfacaoEvento.h"
#include "satisfacao/votoDataHora.h"

#include <QtTest>

namespace {
// Builds a vote in memory without touching the table. Date and hour are set separately and need
// not agree, which lets a test spoil one and keep the other valid. The id matters where the log is
// searched for it.
SatisfacaoEvento voto(int nota, const QString &data, int hora, qint64 id = 1)
{
    SatisfacaoEvento v;
    v.id = id;
    v.notaAvaliada = nota;
    v.dataEmitida = data;
    v.horaCheia = hora;
    return v;
}
// Five counters, ordered from grade 5 down to grade 1, as in the lists that getContadores returns.
const QList<int> zeros{0, 0, 0, 0, 0};
} // namespace

// Most tests feed votes made by voto straight into updateConteudo of both reports and read back
// keys, counters and totals. The last one goes through the database instead and is the only one
// that stores votes, so the period filter meets no rows from other tests.
class TstRelatorios : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    // Without votes the weekday report still has all its days, and the hour report has the ten
    // hours from 9 to 18, each with zero counters.
    void semVotos()
    {
        RelatorioDia dia;
        RelatorioHora hora;
        dia.updateConteudo({});
        hora.updateConteudo({});
        QCOMPARE(dia.getKeys(), DiasSemana::todos());
        for (auto k : dia.getKeys())
            QCOMPARE(dia.getContadores(k), zeros);
        QCOMPARE(hora.getKeys().size(), 10);
        QCOMPARE(hora.getChartString(hora.getKeys().first()), QStringLiteral("09:00 - 10:00"));
        QCOMPARE(hora.getChartString(hora.getKeys().last()), QStringLiteral("18:00 - 19:00"));
        for (auto k : hora.getKeys())
            QCOMPARE(hora.getContadores(k), zeros);
        QCOMPARE(dia.getTotal(), 0);
        QCOMPARE(hora.getTotal(), 0);
    }

    void votoForaDoHorarioComercial()
    {
        // 2024-05-08 is a Wednesday.
        const QList<SatisfacaoEvento> votos{voto(5, QStringLiteral("2024-05-08 07:15:00"), 7),
                                            voto(2, QStringLiteral("2024-05-11 23:40:00"), 23)};
        RelatorioDia dia;
        RelatorioHora hora;
        dia.updateConteudo(votos);
        hora.updateConteudo(votos);
        QCOMPARE(dia.getContadores(ChartDiaSemana::Quarta), (QList<int>{1, 0, 0, 0, 0}));
        QCOMPARE(dia.getContadores(ChartDiaSemana::Sabado), (QList<int>{0, 0, 0, 1, 0}));
        QCOMPARE(dia.getChartString(ChartDiaSemana::Quarta), QStringLiteral("Quarta-Feira"));
        const auto chaves = hora.getKeys();
        // The ten usual hours plus 7 and 23. Only hours that have votes are added: the key after 7
        // is 9, so 8 is not filled in, and the list stays sorted.
        QCOMPARE(chaves.size(), 12);
        QCOMPARE(hora.getChartString(chaves.first()), QStringLiteral("07:00 - 08:00"));
        QCOMPARE(hora.getChartString(chaves.at(1)), QStringLiteral("09:00 - 10:00"));
        // The end of the last hour wraps round to 00:00 instead of reading 24:00.
        QCOMPARE(hora.getChartString(chaves.last()), QStringLiteral("23:00 - 00:00"));
        QCOMPARE(hora.getContadores(ChartHorario::Sete), (QList<int>{1, 0, 0, 0, 0}));
        QCOMPARE(hora.getContadores(ChartHorario::VTres), (QList<int>{0, 0, 0, 1, 0}));
        QCOMPARE(dia.getTotais().at(NivelSatisfacao::Otimo), 1);
        QCOMPARE(hora.getTotais().at(NivelSatisfacao::Otimo), 1);
        QCOMPARE(dia.getTotal(), 2);
        // Recounting starts from scratch: the extra hour disappears.
        hora.updateConteudo({});
        QCOMPARE(hora.getKeys().size(), 10);
    }

    // Each report judges a vote by the field it needs. The weekday report reads the date and the
    // hour report reads horaCheia, so vote 3 (hour 25) is missing from one and vote 4 ("ontem")
    // from the other. Both end up with three votes, but not the same three.
    void votosQueNaoSeEncaixamSaoIgnorados()
    {
        const QList<SatisfacaoEvento> votos{voto(3, QStringLiteral("2024-05-06 10:00:00"), 10, 1),
                                            voto(7, QStringLiteral("2024-05-06 10:00:00"), 10, 2),
                                            voto(4, QStringLiteral("2024-05-06 10:00:00"), 25, 3),
                                            voto(4, QStringLiteral("ontem"), 10, 4),
                                            voto(1, QStringLiteral("2024-05-06 11:00:00"), 11, 5)};
        RelatorioDia dia;
        RelatorioHora hora;
        dia.updateConteudo(votos);
        hora.updateConteudo(votos);
        QCOMPARE(dia.getTotal(), 3);  // grade 7 and the undated vote skipped
        QCOMPARE(hora.getTotal(), 3); // grade 7 and hour 25 skipped
        QCOMPARE(dia.getContadores(ChartDiaSemana::Segunda),
                 (QList<int>{0, 1, 1, 0, 1})); // hour 25 still has a weekday
        // Vote 1 gives the 3 and vote 4 the 4: its date cannot be read, but its hour, 10, is
        // valid.
        QCOMPARE(hora.getContadores(ChartHorario::Dez), (QList<int>{0, 1, 1, 0, 0}));
        // A skipped vote leaves a line with its id in the log, which is why the votes above have
        // distinct ids.
        const QString log = QString::fromUtf8(lerArquivo(m_amb->caminho(QStringLiteral("app.log"))));
        QVERIFY(log.contains(QStringLiteral("Voto ignorado no relatório [id 2]")));
        QVERIFY(log.contains(QStringLiteral("Voto ignorado no relatório [id 4]")));
    }

    // Weekdays are found by the short or long Portuguese name or by the English one, and case
    // matters: "Saturday" works and "saturday" throws. Hours run from 0 to 23 and grades from 1 to
    // 5; the values just outside throw.
    void chaves()
    {
        QCOMPARE(getChartDiaSemanaByString(QStringLiteral("Sábado")), ChartDiaSemana::Sabado);
        QCOMPARE(getChartDiaSemanaByString(QStringLiteral("Saturday")), ChartDiaSemana::Sabado);
        QCOMPARE(getChartDiaSemanaByString(QStringLiteral("Terça-Feira")), ChartDiaSemana::Terca);
        QVERIFY_THROWS_EXCEPTION(Excecao, getChartDiaSemanaByString(QStringLiteral("saturday")));
        QCOMPARE(Horarios::label(getChartHorarioByInt(0)), QStringLiteral("00:00 - 01:00"));
        QCOMPARE(Horarios::label(getChartHorarioByInt(9)), QStringLiteral("09:00 - 10:00"));
        QVERIFY_THROWS_EXCEPTION(Excecao, getChartHorarioByInt(24));
        QVERIFY_THROWS_EXCEPTION(Excecao, getChartHorarioByInt(-1));
        QCOMPARE(Niveis::getByValue(5), NivelSatisfacao::Otimo);
        QCOMPARE(Niveis::getByValue(1), NivelSatisfacao::Pessimo);
        QCOMPARE(Niveis::label(NivelSatisfacao::Pessimo), QStringLiteral("Péssimo"));
        QVERIFY_THROWS_EXCEPTION(Excecao, Niveis::getByValue(0));
        QVERIFY_THROWS_EXCEPTION(Excecao, Niveis::getByValue(6));
    }

    // The result is the English weekday name. Text that is empty or not a real date gives an empty
    // string, not an exception.
    void diaDaSemanaDosFormatosAceitos_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("dia");
        QTest::newRow("sql") << QStringLiteral("2024-05-08 07:15:00") << QStringLiteral("Wednesday");
        // Read with the day first: 10 May 2024 is a Friday, whereas 5 October would be a Saturday.
        QTest::newRow("so data") << QStringLiteral("10/05/2024") << QStringLiteral("Friday");
        QTest::newRow("iso data") << QStringLiteral("2024-05-12") << QStringLiteral("Sunday");
        QTest::newRow("barras com hora") << QStringLiteral("2024/05/13 08:00:00") << QStringLiteral("Monday");
        QTest::newRow("vazio") << QString() << QString();
        QTest::newRow("invalido") << QStringLiteral("2024-13-40 00:00:00") << QString();
    }

    void diaDaSemanaDosFormatosAceitos()
    {
        QFETCH(QString, data);
        QFETCH(QString, dia);
        QCOMPARE(getDayOfWeek(voto(3, data, 0)), dia);
    }

    void votosGravadosEFiltradosPorPeriodo()
    {
        // One second before the period starts. The next two votes lie exactly on its first and
        // last second, and the fourth one second after its end.
        atualizarSatisfacaoEvento(QStringLiteral("1"), 5, QStringLiteral("2024-05-07 23:59:59"), 23,
                                  QStringLiteral("A"));
        atualizarSatisfacaoEvento(std::nullopt, 4, QStringLiteral("2024-05-08 00:00:00"), 0, QString());
        atualizarSatisfacaoEvento(QStringLiteral("2"), 3, QStringLiteral("2024-05-09 23:59:59"), 23,
                                  QStringLiteral("B"));
        atualizarSatisfacaoEvento(QStringLiteral("3"), 2, QStringLiteral("2024-05-10 00:00:00"), 0,
                                  QStringLiteral("C"));
        const auto votos = DaoSatisfacaoEvento().getListFilteredByDate(
            QDateTime(QDate(2024, 5, 8), QTime(0, 0)), QDateTime(QDate(2024, 5, 9), QTime(23, 59, 59)));
        // Both ends of the period are inclusive, so the two votes on the bounds come back and
        // their neighbours do not.
        QCOMPARE(votos.size(), 2);
        // The vote saved with std::nullopt as its code must be read back without one, not with an
        // empty string.
        QVERIFY(!votos.first().codigoBarra.has_value());
        RelatorioDia dia;
        dia.updateConteudo(votos);
        QCOMPARE(dia.getContadores(ChartDiaSemana::Quarta), (QList<int>{0, 1, 0, 0, 0}));
        QCOMPARE(dia.getContadores(ChartDiaSemana::Quinta), (QList<int>{0, 0, 1, 0, 0}));
    }
};

// As the reports need no window, a QCoreApplication is enough. The .moc include must follow the
// class because it holds the meta-object code for it.
QTEST_GUILESS_MAIN(TstRelatorios)
#include "tst_relatorios.moc"
