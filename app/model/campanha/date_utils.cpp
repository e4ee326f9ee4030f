#include "model/campanha/date_utils.h"

#include "logs/loggers.h"

#include <QLocale>

namespace {

struct Campo
{
    QChar letra; // null for a literal
    QString literal;
};

QList<Campo> tokenizar(const QString &padrao)
{
    QList<Campo> campos;
    for (qsizetype i = 0; i < padrao.size();) {
        const QChar c = padrao.at(i);
        qsizetype fim = i + 1;
        if (c.isLetter()) {
            while (fim < padrao.size() && padrao.at(fim) == c)
                ++fim;
            campos.append({c, {}});
        } else {
            while (fim < padrao.size() && !padrao.at(fim).isLetter())
                ++fim;
            campos.append({QChar(), padrao.mid(i, fim - i)});
        }
        i = fim;
    }
    return campos;
}

// Lenient reading of a numeric pattern: each field takes all the digits that follow, literals
// must match and anything after the last field is ignored. A field out of its range (day 2024
// when "2024/12/25" is tried as dd/MM/yyyy) fails the pattern, so the next one gets its turn.
std::optional<QDateTime> lerComPadrao(const QString &texto, const QString &padrao)
{
    qint64 ano = 1970, mes = 1, dia = 1, hora = 0, minuto = 0, segundo = 0;
    qsizetype pos = 0;
    for (const Campo &campo : tokenizar(padrao)) {
        if (campo.letra.isNull()) {
            if (!texto.mid(pos).startsWith(campo.literal))
                return std::nullopt;
            pos += campo.literal.size();
            continue;
        }
        const qsizetype inicio = pos;
        while (pos < texto.size() && texto.at(pos) >= u'0' && texto.at(pos) <= u'9')
            ++pos;
        if (pos == inicio || pos - inicio > 9)
            return std::nullopt;
        const qint64 valor = texto.mid(inicio, pos - inicio).toLongLong();
        switch (campo.letra.unicode()) {
        case u'y':
            ano = valor;
            break;
        case u'M':
            mes = valor;
            break;
        case u'd':
            dia = valor;
            break;
        case u'H':
            hora = valor;
            break;
        case u'h': // 1-12 clock without a marker: 12 is the first hour of the day
            hora = valor == 12 ? 0 : valor;
            break;
        case u'm':
            minuto = valor;
            break;
        case u's':
            segundo = valor;
            break;
        default:
            return std::nullopt;
        }
    }
    if (ano < 1 || ano > 9999 || hora > 23 || minuto > 59 || segundo > 59)
        return std::nullopt;
    const QDate data{int(ano), int(mes), int(dia)};
    if (!data.isValid())
        return std::nullopt;
    return QDateTime(data, QTime(int(hora), int(minuto), int(segundo)));
}

QString padraoQt(const QString &padrao)
{
    // Qt writes the full weekday name with "dddd".
    QString qt = padrao;
    return qt.replace(QStringLiteral("EEEE"), QStringLiteral("dddd"));
}

} // namespace

std::optional<DiaSemana> StringToDiaSemana(const QString &texto)
{
    const QString chave = texto.toLower().trimmed();
    if (chave.isEmpty())
        return std::nullopt;
    for (const auto &[dia, textos] : mapaDiaSemanaTags()) {
        if (textos.contains(chave))
            return dia;
    }
    return std::nullopt;
}

std::optional<QDateTime> stringToDate(const QString &texto)
{
    if (texto.isEmpty())
        return std::nullopt;
    for (const QString &padrao : listaDeFormatosValidos()) {
        if (auto data = lerComPadrao(texto, padrao))
            return data;
    }
    return std::nullopt;
}

std::optional<QTime> stringToHora(const QString &texto)
{
    const auto lida = lerComPadrao(texto, QStringLiteral("H:m"));
    if (!lida) {
        logger().e(QStringLiteral("StringToHora: ") + texto);
        return std::nullopt;
    }
    return QTime(lida->time().hour(), lida->time().minute());
}

QString timeOfDayToString(const std::optional<QTime> &hora)
{
    if (!hora)
        return {};
    return QStringLiteral("%1:%2")
        .arg(hora->hour(), 2, 10, QLatin1Char('0'))
        .arg(hora->minute(), 2, 10, QLatin1Char('0'));
}

QString dateToString(const std::optional<QDateTime> &data, DateFormatType dateFormatter)
{
    if (!data)
        return {};
    // The C locale keeps weekday names English whatever the desktop's language is.
    return QLocale::c().toString(*data, padraoQt(formato(dateFormatter)));
}

QDateTime resetDate(const QDateTime &data, bool inicio)
{
    const int ms = data.time().msec();
    QDateTime resultado = data;
    resultado.setTime(inicio ? QTime(0, 0, 0, ms) : QTime(23, 59, 59, ms));
    return resultado;
}
