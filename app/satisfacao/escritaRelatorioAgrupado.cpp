/*
 * Turns one filled RelatorioAgrupado into three strings: aligned text, indented JSON and
 * semicolon-separated CSV. Each writer walks the groups by index, because the ranking position is
 * asked of the report by index, and takes its figures from the group's ContagemNotas for the
 * current and the previous period. Small local helpers hold the rounding to one decimal, the
 * quoting and the level order. A figure that does not exist stays absent in each output: a null in
 * JSON, an empty field in CSV. The writers keep no state between calls, and the column titles and
 * sheet names are exposed for the spreadsheet to use as well.
 */
#include "satisfacao/escritaRelatorioAgrupado.h"

#include "satisfacao/NivelSatisfacao.h"
#include "satisfacao/textosSatisfacao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

namespace T = TextosSatisfacao;

const QString kData = QStringLiteral("dd/MM/yyyy");
// Longest label the aligned text shows; JSON and CSV carry it whole.
constexpr qsizetype kRotuloMaximo = 40;

QString periodoTexto(const PeriodoRelatorio &p)
{
    return p.de.toString(kData) + QStringLiteral(" a ") + p.ate.toString(kData);
}

// 66.666 becomes 666.66, rounds to 667 and is given as 66.7. A missing value becomes null rather
// than 0, which would read as a real figure.
QJsonValue numero(std::optional<double> valor)
{
    // One decimal is all a figure needs; more would only show the division's noise.
    return valor ? QJsonValue(std::round(*valor * 10.0) / 10.0) : QJsonValue(QJsonValue::Null);
}

// Shared by the total, the groups and their previous periods, so these objects have the same base
// keys; the callers then insert their own keys beside them. QJsonObject keeps its keys sorted, so
// the order of the inserts does not show in the output.
QJsonObject jsonContagem(const ContagemNotas &c)
{
    QJsonObject notas;
    for (int g = 5; g >= 1; --g)
        notas.insert(QString::number(g), c.nota(g));
    return QJsonObject{{QStringLiteral("votos"), c.votos()},
                       {QStringLiteral("notas"), notas},
                       {QStringLiteral("media"), numero(c.media())},
                       {QStringLiteral("indice"), numero(c.indice())}};
}

QJsonObject jsonPeriodo(const PeriodoRelatorio &p)
{
    return QJsonObject{{QStringLiteral("de"), p.de.toString(Qt::ISODate)},
                       {QStringLiteral("ate"), p.ate.toString(Qt::ISODate)},
                       {QStringLiteral("dias"), p.dias()}};
}

// Counts in level order (Ótimo first), as every table of the program lists them.
QStringList contagensEmOrdem(const ContagemNotas &c)
{
    QStringList textos;
    // nota() takes a grade, not a level, hence the conversion for each level.
    for (NivelSatisfacao nivel : Niveis::todos())
        textos << QString::number(c.nota(Niveis::nota(nivel)));
    return textos;
}

// With `texto` true, =1;2 first becomes '=1;2 and then "'=1;2". The apostrophe goes in before the
// quoting so that it lands inside the quotes, as part of the value.
QString campoCsv(QString campo, bool texto)
{
    // A text starting like a formula is shown as text, never run by the spreadsheet.
    static const QString inicioFormula = QStringLiteral("=+-@\t\r");
    if (texto && !campo.isEmpty() && inicioFormula.contains(campo.front()))
        campo.prepend(QLatin1Char('\''));
    if (campo.contains(QLatin1Char(';')) || campo.contains(QLatin1Char('"')) ||
        campo.contains(QLatin1Char('\n')) || campo.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added; the other way round the outer
        // pair would be doubled too.
        campo.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        campo = QLatin1Char('"') + campo + QLatin1Char('"');
    }
    return campo;
}

// The fixed format keeps the decimal even when it is zero: 70 gives "70,0". The comma needs no
// quoting because fields are separated by semicolons.
QString decimalCsv(std::optional<double> valor)
{
    if (!valor)
        return QString();
    return QString::number(std::round(*valor * 10.0) / 10.0, 'f', 1)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

namespace EscritaRelatorioAgrupado {

QString nomeFolha(Agrupamento agrupamento)
{
    switch (agrupamento) {
    case Agrupamento::Produto:
        return QStringLiteral("Produtos");
    case Agrupamento::Terminal:
        return QStringLiteral("Terminais");
    case Agrupamento::Loja:
        return QStringLiteral("Lojas");
    case Agrupamento::Dia:
        break;
    }
    return QStringLiteral("Dias");
}

QString rotuloCompleto(const GrupoSatisfacao &grupo)
{
    // An empty name counts as no name, so the label never ends in a stray space.
    if (grupo.nome && !grupo.nome->isEmpty())
        return grupo.rotulo + QLatin1Char(' ') + *grupo.nome;
    return grupo.rotulo;
}

// The order is a contract: csv() appends its fields, and the spreadsheet writes its cells, by
// position and not by title. A column added or moved here must be added or moved in both.
QStringList titulosFiguras()
{
    QStringList titulos{QStringLiteral("Votos")};
    for (NivelSatisfacao nivel : Niveis::todos())
        titulos << Niveis::label(nivel);
    titulos << QStringLiteral("Média") << QStringLiteral("Índice") << QStringLiteral("Votos anteriores")
            << QStringLiteral("Índice anterior") << QStringLiteral("Diferença");
    return titulos;
}

QString texto(const RelatorioAgrupado &r)
{
    const qint64 dias = r.periodo.dias();
    QString saida;
    saida += QStringLiteral("Satisfação por ") + Agrupamentos::nome(r.agrupamento) + QStringLiteral(": ") +
             periodoTexto(r.periodo) + QStringLiteral(" (") +
             (dias == 1 ? QStringLiteral("1 dia") : QStringLiteral("%1 dias").arg(dias)) +
             QStringLiteral(")\n");
    saida += QStringLiteral("Período anterior: ") + periodoTexto(r.periodoAnterior) + QLatin1Char('\n');
    saida += QStringLiteral("Total: ") + T::votos(r.total.votos()) + QStringLiteral(", índice ") +
             T::indice(r.total.indice()) + QStringLiteral(", média ") + T::media(r.total.media()) +
             QStringLiteral("; ") + T::tendencia(T::diferencaExibida(r.total, r.totalAnterior), dias) +
             QLatin1Char('\n');
    if (r.agrupamento != Agrupamento::Dia)
        saida += QStringLiteral("Classificados: grupos com pelo menos ") + T::votos(r.minimoVotos) +
                 QStringLiteral(", do pior para o melhor.\n");
    saida += QLatin1Char('\n');

    // Rows are collected as strings first, since no column width is known until the last row has
    // been built.
    QList<QStringList> linhas;
    QStringList cabecalho{QStringLiteral("#"), Agrupamentos::titulo(r.agrupamento), QStringLiteral("Votos")};
    for (NivelSatisfacao nivel : Niveis::todos())
        cabecalho << Niveis::label(nivel);
    cabecalho << QStringLiteral("Média") << QStringLiteral("Índice") << QStringLiteral("Anterior")
              << QStringLiteral("Tendência");
    linhas << cabecalho;
    for (qsizetype i = 0; i < r.grupos.size(); ++i) {
        const GrupoSatisfacao &g = r.grupos.at(i);
        const auto posicao = r.posicao(i);
        QString rotulo = rotuloCompleto(g);
        // A label of 45 characters keeps its first 39 and gains the ellipsis, 40 in all; one of
        // exactly 40 is left whole.
        if (rotulo.size() > kRotuloMaximo)
            rotulo = rotulo.left(kRotuloMaximo - 1) + QStringLiteral("…");
        QStringList linha{posicao ? QString::number(*posicao) : QStringLiteral("-"), rotulo,
                          QString::number(g.atual.votos())};
        linha << contagensEmOrdem(g.atual);
        linha << T::media(g.atual.media()) << T::indice(g.atual.indice()) << T::indice(g.anterior.indice());
        const auto dif = T::diferencaExibida(g.atual, g.anterior);
        QString tendencia =
            dif ? T::seta(dif) + QLatin1Char(' ') + T::diferenca(dif) : QStringLiteral("\u2014");
        // Marks a group that has votes but is not ranked. A group with no votes in the current
        // period gets no such note.
        if (r.agrupamento != Agrupamento::Dia && g.atual.votos() > 0 && !r.classificado(g))
            tendencia += QStringLiteral(" (poucos votos)");
        linha << tendencia;
        linhas << linha;
    }
    // Only the header has been collected here, so the period and total lines already in `saida`
    // are returned without a table.
    if (r.grupos.isEmpty()) {
        saida += QStringLiteral("Nenhum voto no período.\n");
        return saida;
    }
    // Days are not ranked: no position column.
    if (r.agrupamento == Agrupamento::Dia) {
        // The header is in `linhas` too and loses its first cell with the others, which keeps all
        // rows the same length for the width loop. The label then sits in column 0 instead of 1.
        for (QStringList &linha : linhas)
            linha.removeFirst();
    }

    // Numbers to the right, the label and the trend to the left.
    QList<qsizetype> larguras(linhas.first().size(), 0);
    for (const QStringList &linha : std::as_const(linhas))
        for (qsizetype c = 0; c < linha.size(); ++c)
            larguras[c] = std::max(larguras[c], linha.at(c).size());
    const qsizetype ultima = linhas.first().size() - 1;
    const qsizetype colunaRotulo = r.agrupamento == Agrupamento::Dia ? 0 : 1;
    for (const QStringList &linha : std::as_const(linhas)) {
        QString texto;
        for (qsizetype c = 0; c < linha.size(); ++c) {
            if (c > 0)
                texto += QStringLiteral("  ");
            // The last column is written unpadded, so lines do not end in spaces.
            if (c == colunaRotulo || c == ultima)
                texto += c == ultima ? linha.at(c) : linha.at(c).leftJustified(larguras[c]);
            else
                texto += linha.at(c).rightJustified(larguras[c]);
        }
        saida += texto + QLatin1Char('\n');
    }
    return saida;
}

QByteArray json(const RelatorioAgrupado &r)
{
    QJsonObject total = jsonContagem(r.total);
    total.insert(QStringLiteral("anterior"), jsonContagem(r.totalAnterior));
    total.insert(QStringLiteral("diferenca"), numero(r.diferencaTotal()));
    total.insert(QStringLiteral("tendencia"),
                 T::tendencia(T::diferencaExibida(r.total, r.totalAnterior), r.periodo.dias()));

    QJsonArray grupos;
    for (qsizetype i = 0; i < r.grupos.size(); ++i) {
        const GrupoSatisfacao &g = r.grupos.at(i);
        QJsonObject o = jsonContagem(g.atual);
        // A group without a key is told apart by null, not by whatever `chave` happens to hold.
        o.insert(QStringLiteral("chave"), g.semChave ? QJsonValue(QJsonValue::Null) : QJsonValue(g.chave));
        o.insert(QStringLiteral("rotulo"), g.rotulo);
        // Only product reports have this key at all; in them null means the product has no known
        // name.
        if (r.agrupamento == Agrupamento::Produto)
            o.insert(QStringLiteral("nome"), g.nome ? QJsonValue(*g.nome) : QJsonValue(QJsonValue::Null));
        const auto posicao = r.posicao(i);
        o.insert(QStringLiteral("classificado"), r.classificado(g));
        o.insert(QStringLiteral("posicao"), posicao ? QJsonValue(*posicao) : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("anterior"), jsonContagem(g.anterior));
        o.insert(QStringLiteral("diferenca"), numero(g.diferenca()));
        grupos.append(o);
    }
    const QJsonObject raiz{{QStringLiteral("agrupamento"), Agrupamentos::nome(r.agrupamento)},
                           {QStringLiteral("periodo"), jsonPeriodo(r.periodo)},
                           {QStringLiteral("periodoAnterior"), jsonPeriodo(r.periodoAnterior)},
                           {QStringLiteral("minimoVotos"), r.minimoVotos},
                           {QStringLiteral("total"), total},
                           {QStringLiteral("grupos"), grupos}};
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}

QString csv(const RelatorioAgrupado &r)
{
    // The position column stays even for days, unlike in the text output, and is left empty for a
    // group without a position.
    QStringList cabecalho{QStringLiteral("Posição"), Agrupamentos::titulo(r.agrupamento)};
    if (r.agrupamento == Agrupamento::Produto)
        cabecalho << QStringLiteral("Nome");
    cabecalho << titulosFiguras();
    QString saida = cabecalho.join(QLatin1Char(';')) + QLatin1Char('\n');
    for (qsizetype i = 0; i < r.grupos.size(); ++i) {
        const GrupoSatisfacao &g = r.grupos.at(i);
        const auto posicao = r.posicao(i);
        QStringList campos{posicao ? QString::number(*posicao) : QString(), campoCsv(g.rotulo, true)};
        if (r.agrupamento == Agrupamento::Produto)
            campos << campoCsv(g.nome.value_or(QString()), true);
        // Must follow titulosFiguras() field by field: votes, levels, average, index, previous
        // votes, previous index, difference.
        campos << QString::number(g.atual.votos()) << contagensEmOrdem(g.atual) << decimalCsv(g.atual.media())
               << decimalCsv(g.atual.indice()) << QString::number(g.anterior.votos())
               << decimalCsv(g.anterior.indice()) << decimalCsv(g.diferenca());
        saida += campos.join(QLatin1Char(';')) + QLatin1Char('\n');
    }
    return saida;
}

} // namespace EscritaRelatorioAgrupado
