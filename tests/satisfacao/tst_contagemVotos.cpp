// The reports counted in one pass over the database against the in-memory rule over the vote list.
// Runs in São Paulo time, where the clock skipped and repeated hours.
#include "AmbienteTeste.h"

#include "db/ConexaoLeitura.h"
#include "db/SatisfacaoEvento.h"
#include "db/iniciarTabelas.h"
#include "satisfacao/PeriodoRelatorio.h"
#include "satisfacao/RelatoriosSatisfacao.h"
#include "satisfacao/contarVotos.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

// One stored row as SQLite keeps it: values go in with their own type and the column's affinity.
struct LinhaVoto
{
    QVariant data;
    QVariant hora;
    QVariant nota;
};
using LinhasVoto = QList<LinhaVoto>;
Q_DECLARE_METATYPE(LinhaVoto)

namespace {

// Before main, so that the first local time Qt computes is already São Paulo's.
const bool g_fusoSaoPaulo = qputenv("TZ", "America/Sao_Paulo");

void gravar(const LinhasVoto &linhas)
{
    DbCore::instance().transaction([&](Transacao &t) {
        for (const LinhaVoto &l : linhas)
            t.execute(u"INSERT INTO satisfacaoEvento(dataEmitida, horaCheia, notaAvaliada, terminalEmitida)"
                      " VALUES (?, ?, ?, 'T1')"_s,
                      {l.data, l.hora, l.nota});
    });
}

LinhaVoto voto(const QString &data, int hora, int nota)
{
    return {data, hora, nota};
}

// Every row of a report (label and counts) and then its totals.
template <typename R> QStringList tabela(const R &relatorio)
{
    QStringList linhas;
    for (const auto chave : relatorio.getKeys()) {
        QStringList celulas{relatorio.getChartString(chave)};
        for (int c : relatorio.getContadores(chave))
            celulas << QString::number(c);
        linhas << celulas.join(u' ');
    }
    QStringList totais{u"Total"_s};
    for (const auto &par : relatorio.getTotais())
        totais << QString::number(par.second);
    return linhas << totais.join(u' ');
}

// The "Voto ignorado" lines written to app.log after `desde` bytes, without their time stamp.
QStringList ignoradosNoLog(qint64 desde)
{
    QStringList linhas;
    const QString log = QString::fromUtf8(lerArquivo(u"app.log"_s).mid(desde));
    for (const QString &linha : log.split(u'\n')) {
        const qsizetype i = linha.indexOf(u"Voto ignorado no relatório"_s);
        if (i >= 0)
            linhas << linha.mid(i);
    }
    return linhas;
}

qint64 tamanhoLog()
{
    return lerArquivo(u"app.log"_s).size();
}

// A year of ordinary votes with a few odd rows spread in, from a fixed seed.
LinhasVoto anoMisturado()
{
    QRandomGenerator aleatorio(17);
    LinhasVoto linhas;
    const QDateTime inicio(QDate(2018, 6, 1), QTime(0, 0));
    for (int i = 0; i < 3000; ++i) {
        const QDateTime quando = inicio.addSecs(qint64(aleatorio.bounded(366 * 86400)));
        LinhaVoto l =
            voto(quando.toString(u"yyyy-MM-dd HH:mm:ss"_s), quando.time().hour(), aleatorio.bounded(1, 6));
        switch (aleatorio.bounded(40)) {
        case 0:
            l.nota = aleatorio.bounded(-2, 9);
            break;
        case 1:
            l.hora = aleatorio.bounded(-3, 30);
            break;
        case 2:
            l.data = quando.toString(u"yyyy-MM-dd"_s);
            break;
        case 3:
            l.data = quando.toString(u"yyyy-MM-dd H:mm:ss"_s);
            break;
        default:
            break;
        }
        linhas << l;
    }
    return linhas;
}

} // namespace

class TstContagemVotos : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void initTestCase()
    {
        // Without the zone data the clock-change rows below would test nothing.
        QVERIFY(g_fusoSaoPaulo);
        QVERIFY2(!QDateTime(QDate(2018, 11, 4), QTime(0, 30)).isValid(),
                 "fuso de São Paulo ausente (tzdata)");
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    void init() { DaoSatisfacaoEvento().deleteWithWhere(u"1 = 1"_s, {}); }

    void igualAoCalculoEmMemoria_data()
    {
        QTest::addColumn<LinhasVoto>("linhas");
        QTest::addColumn<QDate>("de");
        QTest::addColumn<QDate>("ate");
        const QDate seg(2024, 5, 6);
        const QDate dom(2024, 5, 12);
        QTest::newRow("sem votos") << LinhasVoto{} << seg << dom;
        QTest::newRow("limites do período")
            << LinhasVoto{voto(u"2024-05-05 23:59:59"_s, 23, 1), voto(u"2024-05-06 00:00:00"_s, 0, 5),
                          voto(u"2024-05-09 23:59:59"_s, 23, 4), voto(u"2024-05-10 00:00:00"_s, 0, 3),
                          voto(u"2024-05-12 23:59:59"_s, 23, 2), voto(u"2024-05-13 00:00:00"_s, 0, 1)}
            << seg << dom;
        QTest::newRow("notas fora de 1 a 5")
            << LinhasVoto{voto(u"2024-05-07 10:00:00"_s, 10, 0), voto(u"2024-05-07 10:00:00"_s, 10, 6),
                          voto(u"2024-05-07 10:00:00"_s, 10, -1), voto(u"2024-05-07 11:00:00"_s, 11, 3),
                          // Stored as text or real: the record reads them as QVariant::toInt does.
                          LinhaVoto{u"2024-05-07 12:00:00"_s, 12, u"4"_s},
                          LinhaVoto{u"2024-05-07 12:00:00"_s, 12, 4.6},
                          LinhaVoto{u"2024-05-07 12:00:00"_s, 12, u"muito bom"_s},
                          LinhaVoto{u"2024-05-07 12:00:00"_s, 12, QVariant()},
                          LinhaVoto{u"2024-05-07 12:00:00"_s, 12, qint64(1) << 32 | 5}}
            << seg << dom;
        QTest::newRow("horas fora de 0 a 23")
            << LinhasVoto{voto(u"2024-05-08 10:00:00"_s, 24, 5),
                          voto(u"2024-05-08 10:00:00"_s, -1, 4),
                          voto(u"2024-05-08 10:00:00"_s, 99, 2),
                          LinhaVoto{u"2024-05-08 07:00:00"_s, QVariant(), 5},
                          LinhaVoto{u"2024-05-08 07:00:00"_s, u"7"_s, 5},
                          voto(u"2024-05-08 20:10:00"_s, 20, 1)}
            << seg << dom;
        QTest::newRow("datas sem dia da semana ou em outro formato")
            << LinhasVoto{voto(u"2024-05-08 25:00:00"_s, 10, 5),  voto(u"2024-05-08 10:60:00"_s, 10, 5),
                          voto(u"2024-05-08 7:05:00"_s, 7, 4),    voto(u"2024-05-08"_s, 9, 3),
                          voto(u"2024-05-08 10:00:00 "_s, 10, 2), voto(u"2024-05-08T10:00:00"_s, 10, 2),
                          voto(u"2024-05-09 10:00:00"_s, 25, 9)}
            << seg << dom;
        // Text order puts "2023/12/31 ..." between the two bounds; the slash form has a weekday.
        QTest::newRow("barras na virada do ano")
            << LinhasVoto{voto(u"2023/12/31 10:00:00"_s, 10, 5), voto(u"2023-12-31 10:00:00"_s, 10, 4),
                          voto(u"2023-02-30 10:00:00"_s, 10, 4)}
            << QDate(2023, 1, 1) << QDate(2024, 1, 2);
        // 2018-11-04 00:00 did not exist in São Paulo; 2019-02-16 23:00 came twice.
        QTest::newRow("relógio adiantado e atrasado")
            << LinhasVoto{voto(u"2018-11-04 00:30:00"_s, 0, 5), voto(u"2018-11-03 23:59:59"_s, 23, 4),
                          voto(u"2018-11-04 01:00:00"_s, 1, 3), voto(u"2019-02-16 23:30:00"_s, 23, 2)}
            << QDate(2018, 11, 1) << QDate(2019, 2, 28);
        QTest::newRow("texto após o último campo, hora nula ou sem número")
            << LinhasVoto{voto(u"2024-05-08 10:00:00 extra"_s, 10, 5),
                          voto(u"2024-05-08 10:00:00.123"_s, 10, 4), voto(u"2024-05-08 10:00:001"_s, 10, 4),
                          LinhaVoto{u"2024-05-08 11:00:00"_s, QVariant(), 3},
                          LinhaVoto{u"2024-05-08 11:00:00"_s, u"onze"_s, 2}}
            << seg << dom;
        QTest::newRow("um ano misturado") << anoMisturado() << QDate(2018, 6, 1) << QDate(2019, 6, 1);
    }

    void igualAoCalculoEmMemoria()
    {
        QFETCH(LinhasVoto, linhas);
        QFETCH(QDate, de);
        QFETCH(QDate, ate);
        gravar(linhas);
        const QDateTime inicio(de, QTime(0, 0, 0));
        const QDateTime fim(ate, QTime(23, 59, 59));

        qint64 marca = tamanhoLog();
        const QList<SatisfacaoEvento> votos = DaoSatisfacaoEvento().getListFilteredByDate(inicio, fim);
        RelatorioDia dia;
        RelatorioHora hora;
        dia.updateConteudo(votos);
        hora.updateConteudo(votos);
        const QStringList ignoradosAntes = ignoradosNoLog(marca);

        marca = tamanhoLog();
        const std::optional<RelatoriosSatisfacao> novos = calcularRelatoriosSatisfacao(inicio, fim);
        QVERIFY(novos.has_value());
        QCOMPARE(tabela(novos->dia), tabela(dia));
        QCOMPARE(tabela(novos->hora), tabela(hora));
        QCOMPARE(ignoradosNoLog(marca), ignoradosAntes);
        // The case really reaches the rows it describes.
        QVERIFY(linhas.isEmpty() || novos->dia.getTotal() + novos->hora.getTotal() > 0);
    }

    void votoSemDiaOuHoraContaNoOutroRelatorio()
    {
        // Pins what the comparison above rests on for odd rows (ids 1 to 3).
        gravar({voto(u"ontem"_s, 10, 5), voto(u"2024-05-08 10:00:00"_s, 25, 4),
                voto(u"2024-05-08 10:00:00"_s, 10, 7)});
        const qint64 marca = tamanhoLog();
        const auto r = calcularRelatoriosSatisfacao(QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
                                                    QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59)));
        // "ontem" sorts after every date text, so it is outside the period.
        QCOMPARE(r->dia.getContadores(ChartDiaSemana::Quarta), (QList<int>{0, 1, 0, 0, 0}));
        QCOMPARE(r->hora.getTotal(), 0);
        QCOMPARE(r->dia.getTotal(), 1);
        // Weekday report first, then the hour report, each in id order, as updateConteudo logs them.
        QCOMPARE(ignoradosNoLog(marca),
                 (QStringList{u"Voto ignorado no relatório [id 3]: Nota de satisfação inválida: 7"_s,
                              u"Voto ignorado no relatório [id 2]: Hora inválida: 25"_s,
                              u"Voto ignorado no relatório [id 3]: Nota de satisfação inválida: 7"_s}));
    }

    void textoAposADataEHoraAusente()
    {
        // The date rule ignores text after the last field: such a vote has its weekday like any
        // other. A vote without an hour (NULL, or no number) is left out of the hour table and
        // logged, never counted under "00:00 - 01:00".
        gravar({voto(u"2026-03-05 10:00:00 extra"_s, 10, 5), voto(u"2026-03-05 10:00:00.123"_s, 10, 4),
                LinhaVoto{u"2026-03-05 11:00:00"_s, QVariant(), 3},
                LinhaVoto{u"2026-03-05 11:00:00"_s, u"onze"_s, 2}});
        const qint64 marca = tamanhoLog();
        const auto r = calcularRelatoriosSatisfacao(QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                                    QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59)));
        QCOMPARE(r->dia.getContadores(ChartDiaSemana::Quinta), (QList<int>{1, 1, 1, 1, 0}));
        QCOMPARE(r->dia.getTotal(), 4);
        QCOMPARE(r->hora.getContadores(ChartHorario::Dez), (QList<int>{1, 1, 0, 0, 0}));
        QCOMPARE(r->hora.getTotal(), 2);
        QVERIFY(!r->hora.getKeys().contains(ChartHorario::Zero));
        QCOMPARE(ignoradosNoLog(marca), (QStringList{u"Voto ignorado no relatório [id 3]: Hora ausente"_s,
                                                     u"Voto ignorado no relatório [id 4]: Hora ausente"_s}));
    }

    void periodoQueComecaSemMeiaNoite()
    {
        // On 4 November 2018 São Paulo's clocks went from 23:59:59 to 01:00.
        gravar({voto(u"2018-11-03 23:30:00"_s, 23, 1), voto(u"2018-11-04 01:00:00"_s, 1, 5),
                voto(u"2018-11-04 10:00:00"_s, 10, 4), voto(u"2018-11-05 00:00:00"_s, 0, 2)});
        const PeriodoRelatorio dia{QDate(2018, 11, 4), QDate(2018, 11, 4)};
        QVERIFY(dia.inicio().isValid());
        QCOMPARE(dia.inicio(), QDateTime(QDate(2018, 11, 4), QTime(1, 0)));
        QCOMPARE(dia.fim(), QDateTime(QDate(2018, 11, 4), QTime(23, 59, 59)));
        QCOMPARE(dia.anterior(), (PeriodoRelatorio{QDate(2018, 11, 3), QDate(2018, 11, 3)}));
        QCOMPARE(calcularRelatoriosSatisfacao(dia.inicio(), dia.fim())->dia.getTotal(), 2);
        // A bound made at the midnight that did not exist still reads as that day.
        const QDateTime meiaNoite(QDate(2018, 11, 4), QTime(0, 0));
        QVERIFY(!meiaNoite.isValid());
        QCOMPARE(DaoSatisfacaoEvento().getListFilteredByDate(meiaNoite, dia.fim()).size(), 2);
        QCOMPARE(calcularRelatoriosSatisfacao(meiaNoite, dia.fim())->dia.getTotal(), 2);
    }

    void cancelarParaAContagem()
    {
        LinhasVoto linhas;
        for (int i = 0; i < 10000; ++i)
            linhas << voto(u"2024-05-08 10:00:00"_s, 10, 5);
        gravar(linhas);
        ConexaoLeitura conexao;
        const std::atomic_bool cancelado{true};
        QVERIFY(!contarVotos(conexao, QDateTime(QDate(2024, 5, 8), QTime(0, 0)),
                             QDateTime(QDate(2024, 5, 8), QTime(23, 59, 59)), &cancelado)
                     .has_value());
        const std::atomic_bool seguir{false};
        const auto contagem = contarVotos(conexao, QDateTime(QDate(2024, 5, 8), QTime(0, 0)),
                                          QDateTime(QDate(2024, 5, 8), QTime(23, 59, 59)), &seguir);
        QCOMPARE(contagem->porDia.at(ChartDiaSemana::Quarta).at(NivelSatisfacao::Otimo), 10000);
    }

    void indiceDoPeriodo()
    {
        const auto indices = [] {
            return DbCore::instance().getDB().rawQuery(
                u"SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'satisfacaoEvento'"_s);
        };
        QCOMPARE(indices().size(), 1);
        const auto plano = DbCore::instance().getDB().rawQuery(
            u"EXPLAIN QUERY PLAN SELECT id, dataEmitida, horaCheia, notaAvaliada FROM satisfacaoEvento"
            " WHERE dataEmitida BETWEEN datetime(?) AND datetime(?)"_s,
            {u"2024-05-07 00:00:00"_s, u"2024-05-10 23:59:59"_s});
        QVERIFY2(plano.value(0)
                     .value(u"detail"_s)
                     .toString()
                     .contains(u"USING INDEX satisfacaoEvento_dataEmitida"_s),
                 qPrintable(plano.value(0).value(u"detail"_s).toString()));

        // A database made before the index (table at version 1) gets it at the next start, once;
        // the table statement stays as it was.
        DbCore::instance().getDB().execute(u"DROP INDEX satisfacaoEvento_dataEmitida"_s);
        DbCore::instance().getDB().execute(
            u"UPDATE tableparameter SET versao = 1 WHERE nome = 'satisfacaoEvento'"_s);
        m_amb->novaExecucao(false);
        iniciarTabelas();
        QCOMPARE(indices().size(), 1);
        QCOMPARE(DbCore::instance()
                     .getDB()
                     .rawQuery(u"SELECT versao FROM tableparameter WHERE nome = 'satisfacaoEvento'"_s)
                     .value(0)
                     .value(u"versao"_s)
                     .toInt(),
                 2);
        QCOMPARE(DbCore::instance()
                     .getDB()
                     .rawQuery(u"SELECT sql FROM sqlite_master WHERE name = 'satisfacaoEvento'"_s)
                     .value(0)
                     .value(u"sql"_s)
                     .toString(),
                 u"CREATE TABLE satisfacaoEvento(id INTEGER PRIMARY KEY, codigoBarra TEXT, notaAvaliada INT,"
                 " dataEmitida DATETIME, horaCheia INT, terminalEmitida TEXT )"_s);
    }

    void bancoSemArquivoFalha()
    {
        QVERIFY_THROWS_EXCEPTION(FalhaBanco, calcularRelatoriosSatisfacao(
                                                 QDateTime::currentDateTime(), QDateTime::currentDateTime(),
                                                 nullptr, m_amb->caminho(u"nada/db.db"_s)));
    }
};

QTEST_GUILESS_MAIN(TstContagemVotos)
#include "tst_contagemVotos.moc"
