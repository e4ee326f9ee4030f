// What the schedule rules mean at a moment, for a group, and whether a campaign can still play.
#include "AmbienteTeste.h"

#include "logs/LogOutputs.h"
#include "model/campanha/avaliacaoAgenda.h"
#include "model/campanha/date_utils.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The rules in the schedule file's own notation ("01/12/2026-25/12/2026,26/12/2026-").
CampanhaMarketAgendaModel agenda(const QString &periodos, const QString &faixas, const QString &dias,
                                 const QString &grupos)
{
    CampanhaMarketAgendaModel a;
    for (const QString &peca : periodos.split(u',', Qt::SkipEmptyParts)) {
        // Empty parts are kept here, so "26/12/2026-" still gives two parts and p.at(1) exists. A
        // piece without a dash would give one part and break the index, so rows write the dash
        // even when one side is open.
        const QStringList p = peca.split(u'-');
        // An empty side becomes nullopt, meaning no limit on that side: "-06/01/2027" has no start
        // and ends on 06/01/2027.
        a.listRangeData << RangeData{p.at(0).isEmpty() ? std::nullopt : stringToDate(p.at(0)),
                                     p.at(1).isEmpty() ? std::nullopt : stringToDate(p.at(1))};
    }
    for (const QString &peca : faixas.split(u',', Qt::SkipEmptyParts)) {
        const QStringList p = peca.split(u'-');
        a.listRangeHora << RangeHora{p.at(0).isEmpty() ? std::nullopt : stringToHora(p.at(0)),
                                     p.at(1).isEmpty() ? std::nullopt : stringToHora(p.at(1))};
    }
    // The result of the lookup is dereferenced without a check, so rows must use abbreviations it
    // knows, such as "seg" or "sab".
    for (const QString &peca : dias.split(u',', Qt::SkipEmptyParts))
        a.listDiaSemana << *StringToDiaSemana(peca);
    // Groups go in as written, with no change of case, so "Loja1" reaches the evaluation with its
    // capital letter and the row about letter case really tests the comparison.
    a.listParametroGrupo = grupos.split(u',', Qt::SkipEmptyParts);
    return a;
}

// The text has no seconds, so the moment is the exact start of a minute and the conversion to
// minutes of the day in ativaNoMomento loses nothing.
QDateTime momento(const QString &texto)
{
    const QDateTime m = QDateTime::fromString(texto, u"dd/MM/yyyy HH:mm"_s);
    Q_ASSERT(m.isValid());
    return m;
}

} // namespace

// Rows in file notation pass through agenda() and momento() and then to the evaluation functions.
// The moment is an argument, not the clock, so the answers do not depend on the day the tests run.
class TstAvaliacaoAgenda : public QObject
{
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        ConsoleOutputS::setHabilitado(false);
    }

    // 25/12/2026 is a Friday, 26/12/2026 a Saturday.
    void ativaNoMomento_data()
    {
        QTest::addColumn<QString>("periodos");
        QTest::addColumn<QString>("faixas");
        QTest::addColumn<QString>("dias");
        QTest::addColumn<QString>("grupos");
        QTest::addColumn<QString>("quando");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("esperado"); // "ativa" or the reason

        // These are the texts textoMotivo must return, so a row checks both which reason is chosen
        // and how it is worded.
        const char *ativa = "ativa", *periodo = "fora do período", *dia = "dia da semana não marcado",
                   *faixa = "fora da faixa horária", *grupo = "grupo não incluído";
        // name: periods, hour ranges, weekdays, groups (file notation) | moment, group | answer
        auto caso = [](const char *nome, const char *periodos, const char *faixas, const char *dias,
                       const char *grupos, const char *quando, const char *grupo, const char *esperado) {
            // The literals hold accented letters ("fora do período"), so they are converted as
            // UTF-8; a Latin-1 conversion would turn each accented letter into two characters and
            // the comparison would fail.
            QTest::newRow(nome) << QString::fromUtf8(periodos) << QString::fromUtf8(faixas)
                                << QString::fromUtf8(dias) << QString::fromUtf8(grupos)
                                << QString::fromUtf8(quando) << QString::fromUtf8(grupo)
                                << QString::fromUtf8(esperado);
        };
        // An empty list sets no restriction: with all four empty, any moment is active.
        caso("listas vazias, sem grupo", "", "", "", "", "26/12/2026 03:00", "", ativa);
        // The last date counts as a whole day: 25/12 at 23:59 is inside and 26/12 at 00:00 is
        // outside.
        caso("último dia do período, 23:59", "01/12/2026-25/12/2026", "", "", "", "25/12/2026 23:59", "",
             ativa);
        caso("dia seguinte ao último", "01/12/2026-25/12/2026", "", "", "", "26/12/2026 00:00", "", periodo);
        caso("primeiro dia desde 00:00", "25/12/2026-31/12/2026", "", "", "", "25/12/2026 00:00", "", ativa);
        caso("véspera do primeiro dia", "25/12/2026-31/12/2026", "", "", "", "24/12/2026 23:59", "", periodo);
        caso("período sem fim", "26/12/2026-", "", "", "", "01/06/2030 10:00", "", ativa);
        caso("período sem início", "-06/01/2027", "", "", "", "01/01/2000 10:00", "", ativa);
        caso("depois do período sem início", "-06/01/2027", "", "", "", "07/01/2027 00:00", "", periodo);
        // Periods are alternatives, and one that contains the moment is enough. 15/12 lies after
        // the first ends and before the second starts, so neither does.
        caso("entre dois períodos", "01/12/2026-10/12/2026,20/12/2026-", "", "", "", "15/12/2026 12:00", "",
             periodo);
        caso("dia não marcado", "", "", "seg,ter,sab", "", "25/12/2026 10:00", "", dia);
        caso("dia marcado", "", "", "seg,ter,sab", "", "26/12/2026 10:00", "", ativa);
        caso("sete dias marcados", "", "", "seg,ter,qua,qui,sex,sab,dom", "", "25/12/2026 10:00", "", ativa);
        // Hour ranges are half-open, unlike periods: 08:00 belongs to 08:00-12:00 and 12:00 does
        // not, so ranges that touch never share a minute.
        caso("faixa inclui o início", "", "08:00-12:00", "", "", "26/12/2026 08:00", "", ativa);
        caso("faixa exclui o fim", "", "08:00-12:00", "", "", "26/12/2026 12:00", "", faixa);
        caso("sem fim: até o fim do dia", "", "08:00-", "", "", "26/12/2026 23:59", "", ativa);
        caso("sem fim: antes do início", "", "08:00-", "", "", "26/12/2026 07:59", "", faixa);
        caso("sem início: desde 00:00", "", "-18:00", "", "", "26/12/2026 00:00", "", ativa);
        caso("sem início: no fim", "", "-18:00", "", "", "26/12/2026 18:00", "", faixa);
        // An end of 00:00 means the midnight that closes the day: 22:00-00:00 is minutes 1320 to
        // 1440, so 23:59 (1439) is in and 00:00 (0) is out.
        caso("termina em 00:00: 23:59", "", "22:00-00:00", "", "", "26/12/2026 23:59", "", ativa);
        caso("termina em 00:00: meia-noite", "", "22:00-00:00", "", "", "26/12/2026 00:00", "", faixa);
        // An end earlier than the start wraps around. On one date 22:00-02:00 covers minutes 0 to
        // 120 and 1320 to 1440: 01:59 (119) is in, 02:00 (120) and noon (720) are out.
        caso("passa da meia-noite: 01:59", "", "22:00-02:00", "", "", "26/12/2026 01:59", "", ativa);
        caso("passa da meia-noite: 02:00", "", "22:00-02:00", "", "", "26/12/2026 02:00", "", faixa);
        caso("passa da meia-noite: meio-dia", "", "22:00-02:00", "", "", "26/12/2026 12:00", "", faixa);
        // After midnight the moment's own weekday counts, not the evening's.
        caso("madrugada de sábado, só sexta", "", "22:00-02:00", "sex", "", "26/12/2026 01:00", "", dia);
        // Friday at 01:00 is active although Friday's 22:00 has not come yet, because the part
        // before 02:00 belongs to the date it falls on.
        caso("madrugada de sexta, só sexta", "", "22:00-02:00", "sex", "", "25/12/2026 01:00", "", ativa);
        // Equal ends make an empty range, not a whole day.
        caso("início igual ao fim", "", "08:00-08:00", "", "", "26/12/2026 08:00", "", faixa);
        caso("duas faixas, na segunda", "", "08:00-10:00,14:00-16:00", "", "", "26/12/2026 15:00", "", ativa);
        caso("grupo em outra caixa", "", "", "", "Loja1", "26/12/2026 10:00", "LOJA1", ativa);
        caso("grupo não listado", "", "", "", "loja1", "26/12/2026 10:00", "loja2", grupo);
        // A moment without a group does not match a campaign that lists groups, while a campaign
        // that lists none accepts any group, as the next row shows.
        caso("sem grupo não vê campanha de grupo", "", "", "", "loja1", "26/12/2026 10:00", "", grupo);
        caso("grupo vê campanha sem grupos", "", "", "", "", "26/12/2026 10:00", "loja9", ativa);
        // Here all four rules fail at once, and the next two rows drop the leading ones in turn.
        // The reported reason is the first failure in the order period, weekday, hour range,
        // group.
        caso("ordem: período primeiro", "01/01/2020-31/12/2020", "08:00-09:00", "seg", "x",
             "26/12/2026 20:00", "", periodo);
        caso("ordem: dia antes da faixa", "", "08:00-09:00", "seg", "x", "26/12/2026 20:00", "", dia);
        caso("ordem: faixa antes do grupo", "", "08:00-09:00", "", "x", "26/12/2026 20:00", "", faixa);
    }
    void ativaNoMomento()
    {
        QFETCH(QString, periodos);
        QFETCH(QString, faixas);
        QFETCH(QString, dias);
        QFETCH(QString, grupos);
        QFETCH(QString, quando);
        QFETCH(QString, grupo);
        QFETCH(QString, esperado);
        const CampanhaMarketAgendaModel a = agenda(periodos, faixas, dias, grupos);
        const QDateTime m = momento(quando);
        // An empty optional means active, so textoMotivo is called only when there is a reason to
        // describe.
        const auto motivo = motivoInativa(a, m, grupo);
        QCOMPARE(motivo ? textoMotivo(*motivo) : u"ativa"_s, esperado);

        // The day's intervals (timeline, weekly grid) say the same of that minute.
        const int minuto = m.time().hour() * 60 + m.time().minute();
        bool noIntervalo = false;
        // The same half-open test as the ranges: with an interval of 1320 to 1440, minute 1439 is
        // inside and 1440 would belong to the next day.
        for (const IntervaloMinutos &i : intervalosDoDia(a, m.date(), grupo))
            noIntervalo = noIntervalo || (i.inicio <= minuto && minuto < i.fim);
        // This holds for each row of the table, so motivoInativa and intervalosDoDia cannot drift
        // apart: a moment with a reason must lie in no interval, whether the date, the weekday,
        // the hour or the group excluded it.
        QCOMPARE(noIntervalo, !motivo);
    }

    void intervalosDoDiaUnidosEOrdenados()
    {
        // The ranges are given out of order and overlapping. 22:00-02:00 splits into 0-120 and
        // 1320-1440, 08:00-12:00 and 11:00-13:00 merge into 480-780, and 00:00-00:30 disappears
        // inside 0-120.
        const CampanhaMarketAgendaModel a =
            agenda(u""_s, u"22:00-02:00,08:00-12:00,11:00-13:00,-00:30"_s, u""_s, u""_s);
        QCOMPARE(intervalosDoDia(a, QDate(2026, 12, 26), QString()),
                 (QList<IntervaloMinutos>{{0, 120}, {480, 780}, {1320, 1440}}));
        // Without hour ranges the day is one full interval, not an empty list, which would read as
        // nothing to play.
        QCOMPARE(intervalosDoDia(agenda(u""_s, u""_s, u""_s, u""_s), QDate(2026, 12, 26), QString()),
                 (QList<IntervaloMinutos>{{0, 1440}}));
    }

    // Seen from Saturday 26/12/2026 15:00.
    void nuncaMaisExibida_data()
    {
        QTest::addColumn<QString>("periodos");
        QTest::addColumn<QString>("faixas");
        QTest::addColumn<QString>("dias");
        QTest::addColumn<QString>("motivo"); // empty: can still play

        auto caso = [](const char *nome, const char *periodos, const char *faixas, const char *dias,
                       const char *motivo) {
            QTest::newRow(nome) << QString::fromUtf8(periodos) << QString::fromUtf8(faixas)
                                << QString::fromUtf8(dias) << QString::fromUtf8(motivo);
        };
        // Shared by the rows in which today is the last possible day and its hours are over by
        // 15:00.
        const char *faixasPassaram = "as faixas horárias do último dia de exibição já passaram.";
        caso("sem regras", "", "", "", "");
        caso("todos os períodos terminaram", "01/11/2026-30/11/2026,01/12/2026-25/12/2026", "", "",
             "todos os períodos já terminaram.");
        // One period that has not ended is enough to keep the campaign alive, even if it starts a
        // year later.
        caso("um terminou, outro sem fim", "01/01/2026-31/01/2026,01/12/2027-", "", "", "");
        caso("termina hoje", "01/12/2026-26/12/2026", "", "", "");
        caso("termina hoje, faixa já passou", "01/12/2026-26/12/2026", "08:00-12:00", "", faixasPassaram);
        caso("termina hoje, faixa até a noite", "01/12/2026-26/12/2026", "08:00-12:00,14:00-16:00", "", "");
        // The evening part of 22:00-02:00 is still ahead at 15:00, so the last day is not over.
        caso("termina hoje, passa da meia-noite", "01/12/2026-26/12/2026", "22:00-02:00", "", "");
        // The period runs to 31/12, but the next Saturday is 02/01/2027, so today is the last day
        // that counts and its range ended at 12:00.
        caso("último sábado do período é hoje", "01/12/2026-31/12/2026", "08:00-12:00", "sab",
             faixasPassaram);
        // 28/12 to 30/12 is Monday to Wednesday, so neither marked day falls in it.
        caso("nenhum dia marcado no período", "28/12/2026-30/12/2026", "", "sab,dom",
             "nenhum dia da semana marcado cai em um período que ainda não terminou.");
        caso("período futuro com o dia", "01/02/2027-28/02/2027", "", "dom", "");
        caso("faixa sem duração", "", "08:00-08:00", "",
             "nenhuma faixa horária tem duração (início igual ao fim).");
        // Both dates lie ahead of the moment, so the message must speak of a period without days
        // and not of one that has ended.
        caso("período invertido", "10/01/2027-05/01/2027", "", "",
             "nenhum período tem dias (o início é posterior ao fim).");
    }
    void nuncaMaisExibida()
    {
        QFETCH(QString, periodos);
        QFETCH(QString, faixas);
        QFETCH(QString, dias);
        QFETCH(QString, motivo);
        // A group is always listed, yet the rows without rules expect an empty answer: the
        // question takes no group, so a group list alone does not end a campaign.
        const auto obtido = motivoNuncaMaisExibida(agenda(periodos, faixas, dias, u"loja1"_s),
                                                   momento(u"26/12/2026 15:00"_s));
        QCOMPARE(obtido.value_or(QString()), motivo);
    }
};

QTEST_GUILESS_MAIN(TstAvaliacaoAgenda)
#include "tst_avaliacaoAgenda.moc"
