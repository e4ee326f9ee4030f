// Campaign model: weekday and date texts, the media warning states.
#include "AmbienteTeste.h"

#include "logs/LogOutputs.h"
#include "logs/loggers.h"
#include "model/campanha/Avisos.h"
#include "model/campanha/Multimidia.h"
#include "model/campanha/NomeInvalidoException.h"
#include "model/campanha/date_utils.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

// QFETCH and addColumn carry these optional types through Qt's metatype system. The macro
// specialises a Qt template, so it has to stay at global scope, outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(std::optional<DiaSemana>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<QTime>)
Q_DECLARE_METATYPE(std::optional<Avisos>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Gives the message part of each error line in app.log, without whatever the logger writes before
// the level marker, so a test can compare whole messages.
QStringList linhasDeErro()
{
    // The file is read from disk, so pending output is flushed first; otherwise an error logged a
    // moment ago could be missed and a test would pass or fail by timing.
    fileOutputApp().flushLog();
    QStringList erros;
    const QStringList linhas = QString::fromUtf8(lerArquivo(QStringLiteral("app.log"))).split(u'\n');
    for (const QString &linha : linhas) {
        const qsizetype i = linha.indexOf(u"|error|"_s);
        // indexOf gives -1 for a line without the marker, which is skipped. The marker is seven
        // characters long, so "x|error|abc" yields "abc".
        if (i >= 0)
            erros << linha.mid(i + 7);
    }
    return erros;
}

// Left-out time parts mean midnight: data(2024, 12, 25) is 00:00:00 on that day, which is also
// what the parsing tests expect from a text without a time.
QDateTime data(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(a, m, d), QTime(h, mi, s));
}

} // namespace

// Qt Test runs each slot once for every row that its partner ending in _data adds. The rows are
// independent of each other: init() empties the log before each one, and the functions under test
// are called directly with the row's values.
class TstModeloCampanha : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Created before the first log call below and kept in a member, so the one environment
        // serves every test of the class.
        m_ambiente = std::make_unique<AmbienteTeste>();
        ConsoleOutputS::setHabilitado(false);
        logger().i(u"inicio"_s);
    }
    // Qt Test calls this before every data row, not just once per function. lerData and lerHora
    // depend on it: they expect to find only the errors that their own row logged.
    void init() { fileOutputApp().clearLog(); }

    void diaSemana_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<std::optional<DiaSemana>>("esperado");
        QTest::newRow("terça feira com espaços") << u"  Terça Feira "_s << std::optional(DiaSemana::ter);
        QTest::newRow("7 é sábado") << u"7"_s << std::optional(DiaSemana::sab);
        QTest::newRow("1 é domingo") << u"1"_s << std::optional(DiaSemana::dom);
        QTest::newRow("2 é segunda") << u"2"_s << std::optional(DiaSemana::seg);
        QTest::newRow("quar") << u"QUAR"_s << std::optional(DiaSemana::qua);
        QTest::newRow("sábado acentuado") << u"Sábado"_s << std::optional(DiaSemana::sab);
        // The accent is accepted in the full name only. "sab" and "Sábado" both read as Saturday,
        // yet the accented short form gives no day.
        QTest::newRow("sáb não") << u"sáb"_s << std::optional<DiaSemana>();
        QTest::newRow("hífen não") << u"segunda-feira"_s << std::optional<DiaSemana>();
        // Empty and blank texts are ordinary input that yields no value, the same answer as for an
        // unknown name.
        QTest::newRow("vazio") << QString() << std::optional<DiaSemana>();
        QTest::newRow("só espaços") << u"   "_s << std::optional<DiaSemana>();
        QTest::newRow("8") << u"8"_s << std::optional<DiaSemana>();
    }
    void diaSemana()
    {
        QFETCH(QString, texto);
        QFETCH(std::optional<DiaSemana>, esperado);
        QCOMPARE(StringToDiaSemana(texto), esperado);
    }

    // Guards the short names as data, not just as labels: the second loop needs StringToDiaSemana
    // to understand whatever nomeDiaSemana writes.
    void nomesDosDias()
    {
        QStringList nomes;
        for (DiaSemana d : todosDiasSemana())
            nomes << nomeDiaSemana(d);
        // Fixes spelling and order together: lower case, no accents, Monday first and Sunday last.
        QCOMPARE(nomes, (QStringList{u"seg"_s, u"ter"_s, u"qua"_s, u"qui"_s, u"sex"_s, u"sab"_s, u"dom"_s}));
        // Every stored name reads back as its own day.
        for (DiaSemana d : todosDiasSemana())
            QCOMPARE(StringToDiaSemana(nomeDiaSemana(d)), std::optional(d));
    }

    // The accepted rows go through several layouts of the same day, so a layout added or moved in
    // the parser must not steal a text that an earlier one reads today.
    void lerData_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<std::optional<QDateTime>>("esperado");
        QTest::newRow("dd/MM/yyyy") << u"25/12/2024"_s << std::optional(data(2024, 12, 25));
        QTest::newRow("SQL") << u"2024-12-25 10:20:30"_s << std::optional(data(2024, 12, 25, 10, 20, 30));
        QTest::newRow("yyyy-MM-dd após falharem os dois primeiros")
            << u"2024-12-25"_s << std::optional(data(2024, 12, 25));
        QTest::newRow("yyyy/MM/dd hh:mm:ss")
            << u"2024/12/25 08:05:00"_s << std::optional(data(2024, 12, 25, 8, 5));
        // In this slash layout the hour is read on a twelve-hour clock, where 12 is the hour zero,
        // so 12:30:00 comes back as 00:30:00. The row above, at 08:05, reads the same on either
        // clock.
        QTest::newRow("12 horas no relógio de 12")
            << u"2024/12/25 12:30:00"_s << std::optional(data(2024, 12, 25, 0, 30));
        QTest::newRow("yyyy/MM/dd") << u"2024/12/25"_s << std::optional(data(2024, 12, 25));
        // Day and month may have one digit, and the day comes first: 5/1/2025 is 5 January, not 1
        // May.
        QTest::newRow("dígitos soltos") << u"5/1/2025"_s << std::optional(data(2025, 1, 5));
        QTest::newRow("texto depois do último campo")
            << u"25/12/2024 lixo"_s << std::optional(data(2024, 12, 25));
        QTest::newRow("dia fora do mês") << u"32/12/2024"_s << std::optional<QDateTime>();
        // Each number is in range on its own, but the date does not exist. It must be refused, not
        // carried over into March.
        QTest::newRow("31 de fevereiro") << u"31/02/2024"_s << std::optional<QDateTime>();
        QTest::newRow("vazio") << QString() << std::optional<QDateTime>();
        QTest::newRow("abc") << u"abc"_s << std::optional<QDateTime>();
        QTest::newRow("falta o ano") << u"25/12"_s << std::optional<QDateTime>();
    }
    void lerData()
    {
        QFETCH(QString, texto);
        QFETCH(std::optional<QDateTime>, esperado);
        QCOMPARE(stringToDate(texto), esperado);
        // Unlike stringToHora, stringToDate logs nothing when it fails. The check runs for the
        // refused texts too, not only for the good ones.
        QVERIFY(linhasDeErro().isEmpty());
    }

    void lerHora_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<std::optional<QTime>>("esperado");
        QTest::newRow("08:30") << u"08:30"_s << std::optional(QTime(8, 30));
        QTest::newRow("8:5") << u"8:5"_s << std::optional(QTime(8, 5));
        QTest::newRow("23:59") << u"23:59"_s << std::optional(QTime(23, 59));
        // The layout ends at the minutes. What follows them, here ":59", is ignored and not read
        // as seconds.
        QTest::newRow("texto depois") << u"18:00:59"_s << std::optional(QTime(18, 0));
        QTest::newRow("vazio") << QString() << std::optional<QTime>();
        QTest::newRow("sem minuto") << u"18"_s << std::optional<QTime>();
        // 24:00 is refused and not taken as midnight of the next day; 23:59 above is the last time
        // accepted.
        QTest::newRow("hora 24") << u"24:00"_s << std::optional<QTime>();
        QTest::newRow("letras") << u"xx"_s << std::optional<QTime>();
    }
    void lerHora()
    {
        QFETCH(QString, texto);
        QFETCH(std::optional<QTime>, esperado);
        QCOMPARE(stringToHora(texto), esperado);
        // Read after the conversion, since the call above is what may log. A refused text, the
        // empty one included, must leave exactly one error that ends with the text itself; an
        // accepted one must leave none.
        const QStringList erros = linhasDeErro();
        if (esperado)
            QVERIFY(erros.isEmpty());
        else
            QCOMPARE(erros, QStringList{u"StringToHora: "_s + texto});
    }

    // Covers the way back to text: hours and minutes are padded to two digits, so 8:05 becomes
    // "08:05".
    void escreverHoraEData()
    {
        QCOMPARE(timeOfDayToString(QTime(0, 0)), u"00:00"_s);
        QCOMPARE(timeOfDayToString(QTime(8, 5)), u"08:05"_s);
        QCOMPARE(timeOfDayToString(QTime(23, 59)), u"23:59"_s);
        // A missing time or date is written as an empty string, not as a placeholder text or as
        // midnight.
        QCOMPARE(timeOfDayToString(std::nullopt), QString());
        QCOMPARE(dateToString(std::nullopt), QString());
        // Without a format argument the day comes first. 6 January, with its different day and
        // month, would show a swap.
        QCOMPARE(dateToString(data(2025, 1, 6)), u"06/01/2025"_s);
        QCOMPARE(dateToString(data(2025, 1, 6, 9, 8, 7), DateFormatType::SQL), u"2025-01-06 09:08:07"_s);
    }

    void diaDaSemanaEmInglesQualquerQueSejaOLocale()
    {
        // A default-constructed QLocale is a copy of the current default, which makes it the value
        // to put back later.
        const QLocale anterior;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        const QString nome = dateToString(data(2025, 1, 6), DateFormatType::DAY_OF_WEEK);
        const QString domingo = dateToString(data(2025, 1, 12), DateFormatType::DAY_OF_WEEK);
        // Restored before the comparisons because a failing QCOMPARE returns from the function at
        // once, which would leave the Portuguese locale in force for the tests that follow.
        QLocale::setDefault(anterior);
        QCOMPARE(nome, u"Monday"_s);
        QCOMPARE(domingo, u"Sunday"_s);
    }

    // True moves the time to the start of the day and false to its last second, but the
    // milliseconds stay: 14:25:36.789 becomes 00:00:00.789 or 23:59:59.789. A result therefore
    // equals plain midnight only if the milliseconds were already zero.
    void zerarData()
    {
        const QDateTime d(QDate(2024, 3, 10), QTime(14, 25, 36, 789));
        QCOMPARE(resetDate(d, true), QDateTime(QDate(2024, 3, 10), QTime(0, 0, 0, 789)));
        QCOMPARE(resetDate(d, false), QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59, 789)));
    }

    // The rows fix the order of the checks. Unprocessed media has no warning at all; then a file
    // known to be absent wins over its proportion; only then does the proportion count, with 1.7
    // and 2.3 both inside the accepted range.
    void aviso_data()
    {
        QTest::addColumn<bool>("processado");
        QTest::addColumn<std::optional<bool>>("existe");
        QTest::addColumn<std::optional<double>>("proporcao");
        QTest::addColumn<std::optional<Avisos>>("esperado");
        // A row's value must have exactly the type of its column, so the warnings are wrapped in
        // an optional here instead of being streamed as bare enum values.
        const auto ok = std::optional(Avisos::AVISO_OK);
        const auto size = std::optional(Avisos::AVISO_SIZE);
        const std::optional<bool> sim(true);
        QTest::newRow("carregando, mesmo ausente")
            << false << std::optional(false) << std::optional(1.0) << std::optional<Avisos>();
        QTest::newRow("ausente com proporção antiga") << true << std::optional(false) << std::optional(2.0)
                                                      << std::optional(Avisos::AVISO_NOT_IN_PROPAGANDA);
        QTest::newRow("1.69") << true << sim << std::optional(1.69) << size;
        QTest::newRow("1.7") << true << sim << std::optional(1.7) << ok;
        QTest::newRow("1280x640") << true << sim << std::optional(1280.0 / 640.0) << ok;
        QTest::newRow("2.3") << true << sim << std::optional(2.3) << ok;
        QTest::newRow("2.31") << true << sim << std::optional(2.31) << size;
        // NaN compares false with both limits, so neither "too small" nor "too large" holds and
        // the result is OK. A check rewritten as "lies between the limits" would change this row.
        QTest::newRow("NaN (0÷0)") << true << sim << std::optional(std::nan("")) << ok;
        QTest::newRow("infinito (altura 0)")
            << true << sim << std::optional(std::numeric_limits<double>::infinity()) << size;
        QTest::newRow("vídeo sem proporção") << true << sim << std::optional<double>() << ok;
        // No value means that nobody has looked in the folder yet, which is not the same as false.
        // The check goes on to the proportion, and 3.0 is above 2.3.
        QTest::newRow("nunca procurado na pasta")
            << true << std::optional<bool>() << std::optional(3.0) << size;
    }
    void aviso()
    {
        QFETCH(bool, processado);
        QFETCH(std::optional<bool>, existe);
        QFETCH(std::optional<double>, proporcao);
        QFETCH(std::optional<Avisos>, esperado);
        // The test creates no a.jpg. The three fields that decide the warning are set by hand, so
        // each combination can be tried without a real file.
        Multimidia m(u"a.jpg"_s);
        m.processado = processado;
        m.existeNaPasta = existe;
        m.proporcao = proporcao;
        QCOMPARE(avisoDaMidia(m), esperado);
    }

    void dadosDosAvisos()
    {
        QCOMPARE(cor(Avisos::AVISO_SIZE), ColorsUteis::COLOR_WARNING);
        QCOMPARE(cor(Avisos::AVISO_NOT_IN_PROPAGANDA), ColorsUteis::COLOR_ERROR);
        QCOMPARE(cor(Avisos::AVISO_OK), ColorsUteis::COLOR_SUCESS);
        // The light and strong shades are looked up from a base colour, such as the one cor()
        // returns, and not from the warning itself.
        QCOMPARE(corClara(cor(Avisos::AVISO_SIZE)), QColor(0xFFECB3));
        QCOMPARE(corForte(ColorsUteis::COLOR_INFO), QColor(0x1565C0));
        QCOMPARE(mensagem(Avisos::AVISO_OK), u"Tudo em ordem!"_s);
        QCOMPARE(int(icone(Avisos::AVISO_NOT_IN_PROPAGANDA)), 0xe238);
    }

    // Each boolean column belongs to one validator. Semicolons and both line-break characters are
    // refused by all three, while the comma is refused in group names alone.
    void nomesQueOsArquivosNaoGuardam_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("campanhaAceita");
        QTest::addColumn<bool>("arquivoAceito");
        QTest::addColumn<bool>("grupoAceito");
        QTest::newRow("comum") << u"natal01.jpg"_s << true << true << true;
        QTest::newRow("ponto e vírgula") << u"a;b.jpg"_s << false << false << false;
        QTest::newRow("quebra de linha") << u"a\nb.jpg"_s << false << false << false;
        QTest::newRow("retorno de carro") << u"a\rb.jpg"_s << false << false << false;
        QTest::newRow("vírgula só separa grupos") << u"a,b.jpg"_s << true << true << false;
    }
    void nomesQueOsArquivosNaoGuardam()
    {
        QFETCH(QString, nome);
        QFETCH(bool, campanhaAceita);
        QFETCH(bool, arquivoAceito);
        QFETCH(bool, grupoAceito);
        // Turns a validator's exception into a yes or no that can be compared with the table. Only
        // NomeInvalidoException counts as a refusal; an exception of another type passes straight
        // through.
        const auto aceita = [](auto &&validar) {
            try {
                validar();
                return true;
            } catch (const NomeInvalidoException &e) {
                // A refusal without a message for the user is not accepted as a correct one: it is
                // thrown on, so the row fails instead of reading as false.
                if (e.texto().isEmpty())
                    throw;
                return false;
            }
        };
        QCOMPARE(aceita([&] { validarNomeCampanha(nome); }), campanhaAceita);
        QCOMPARE(aceita([&] { validarNomeArquivoMultimidia(nome); }), arquivoAceito);
        QCOMPARE(aceita([&] { validarNomeGrupo(nome); }), grupoAceito);
    }

private:
    std::unique_ptr<AmbienteTeste> m_ambiente;
};

// Starts a QCoreApplication only, so nothing tested here may depend on a window system.
QTEST_GUILESS_MAIN(TstModeloCampanha)
#include "tst_modeloCampanha.moc"
