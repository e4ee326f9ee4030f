/*
 * Turns a terminal's stored record into the states and Portuguese phrases the operator reads, and
 * cleans text that arrives in headers. Judging and wording are separate steps: one function picks
 * an enum or fills a struct, another turns that into text, so callers can count states without
 * parsing phrases. The current time comes in as an argument, which lets a whole listing be judged
 * against one instant. The functions keep nothing between calls, and package stamps are compared
 * by position, so their order is part of the contract.
 */
#include "terminais/estadoTerminal.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "pacote/download/PacoteDownload.h"

#include <algorithm>

using namespace Qt::StringLiterals;

EstadoConexao estadoConexao(qint64 ultimoContatoMs, qint64 agoraMs)
{
    // A contact stamped later than agoraMs gives a negative difference, passes the first test and
    // reads as online. Both limits are inclusive: 120000 ms is still online, 120001 ms is already
    // "sem contato".
    const qint64 passado = agoraMs - ultimoContatoMs;
    if (passado <= 2 * 60 * 1000)
        return EstadoConexao::Online;
    if (passado <= 60 * 60 * 1000)
        return EstadoConexao::SemContato;
    return EstadoConexao::Offline;
}

QString textoEstadoConexao(EstadoConexao estado)
{
    switch (estado) {
    case EstadoConexao::Online:
        return u"online"_s;
    case EstadoConexao::SemContato:
        return u"sem contato"_s;
    case EstadoConexao::Offline:
        // With no default label the compiler can warn when an enumerator is added and not handled
        // here, while the return after the switch still gives every path a value.
        break;
    }
    return u"offline"_s;
}

QString nomePacoteTerminal(PacoteTerminal pacote)
{
    switch (pacote) {
    case PacoteTerminal::Geral:
        return u"multimídia"_s;
    case PacoteTerminal::Propaganda:
        return u"propaganda"_s;
    case PacoteTerminal::Imagem:
        return u"imagens"_s;
    case PacoteTerminal::Produto:
        break;
    }
    return u"produtos"_s;
}

VersoesPacotes versoesPacotesAtuais()
{
    // The order is a rule: estadoDados compares entry i with terminal.pacotes[i], so swapping two
    // calls would compile and judge one package by another's stamp.
    return {PacoteGeral().getControleVersao(), PacotePropaganda().getControleVersao(),
            PacoteImagem().getControleVersao(), PacoteProdutos().getControleVersao()};
}

QString EstadoDados::texto() const
{
    switch (tipo) {
    case Tipo::Atualizados:
        return u"dados atualizados"_s;
    case Tipo::Desatualizados: {
        QStringList nomes;
        for (PacoteTerminal p : desatualizados)
            nomes << nomePacoteTerminal(p);
        return u"dados desatualizados: "_s + nomes.join(u", "_s);
    }
    case Tipo::SemRegistro:
        break;
    }
    return u"sem registro de download"_s;
}

EstadoDados estadoDados(const TerminalRegistrado &terminal, const VersoesPacotes &atuais)
{
    EstadoDados e;
    bool algumTomado = false;
    for (int i = 0; i < kQuantidadePacotes; ++i) {
        const auto p = PacoteTerminal(i);
        const QString &tomado = terminal.pacotes[size_t(i)];
        // An empty stamp means the package was not taken. It is listed apart and skips the
        // comparison, so it can never make the terminal outdated.
        if (tomado.isEmpty()) {
            e.semRegistro << p;
            continue;
        }
        algumTomado = true;
        // With no current stamp there is nothing to compare against, yet the package still counted
        // as taken above. Taken {"a", "b", "", ""} against current {"a", "c", "", ""} puts the
        // second package in desatualizados and the last two in semRegistro.
        if (!atuais[size_t(i)].isEmpty() && tomado != atuais[size_t(i)])
            e.desatualizados << p;
    }
    // One outdated package outweighs any number of current ones. Without one, a single taken
    // package is enough for Atualizados, even while others sit in semRegistro.
    e.tipo = !e.desatualizados.isEmpty() ? EstadoDados::Tipo::Desatualizados
             : algumTomado               ? EstadoDados::Tipo::Atualizados
                                         : EstadoDados::Tipo::SemRegistro;
    return e;
}

EstadoFirmware estadoFirmware(const QString &versaoTerminal, const std::optional<QString> &versaoAtiva)
{
    // The format is checked before compararVersao sees the terminal's text, so an empty or
    // malformed version ends as SemJulgamento instead of being ranked.
    if (!versaoAtiva || !ControleAtualizacaoKVN42::expVersao().match(versaoTerminal).hasMatch())
        return EstadoFirmware::SemJulgamento;
    // The active version goes first, so 1 means the terminal is behind it. Any other result,
    // including a terminal ahead of the active version, counts as Atualizado.
    return ControleAtualizacaoKVN42::compararVersao(*versaoAtiva, versaoTerminal) == 1
               ? EstadoFirmware::Desatualizado
               : EstadoFirmware::Atualizado;
}

QString textoEstadoFirmware(EstadoFirmware estado)
{
    switch (estado) {
    case EstadoFirmware::Atualizado:
        return u"atualizado"_s;
    case EstadoFirmware::Desatualizado:
        return u"desatualizado"_s;
    case EstadoFirmware::SemJulgamento:
        break;
    }
    // SemJulgamento has no word of its own: the caller gets a null string and shows nothing.
    return {};
}

QString textoVistoHa(qint64 ultimoMs, qint64 agoraMs)
{
    if (ultimoMs <= 0)
        return u"nunca"_s;
    // Clamped at zero so that a clock set back reads "há 0 s" and not a negative age. The
    // divisions below drop the remainder: 3599 s reads "há 59 min" and 7199 s reads "há 1 h".
    const qint64 s = qMax<qint64>(0, (agoraMs - ultimoMs) / 1000);
    if (s < 60)
        return u"há %1 s"_s.arg(s);
    if (s < 3600)
        return u"há %1 min"_s.arg(s / 60);
    if (s < 86400)
        return u"há %1 h"_s.arg(s / 3600);
    const qint64 dias = s / 86400;
    return dias == 1 ? u"há 1 dia"_s : u"há %1 dias"_s.arg(dias);
}

namespace {
// Controls, line breaks, and the format characters that reorder text (bidirectional marks,
// embeddings, overrides and isolates): a name must read in the listing as it was sent.
bool removido(QChar c)
{
    const char16_t u = c.unicode();
    // These code points belong to the Other_Format category, which the test below does not cover,
    // so they are listed one by one. The rest of that category stays, such as the zero-width
    // joiner inside emoji.
    if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
        u == 0x061C)
        return true;
    const auto categoria = c.category();
    return categoria == QChar::Other_Control || categoria == QChar::Separator_Line ||
           categoria == QChar::Separator_Paragraph;
}
} // namespace

QString limparValorCabecalho(const QString &valor)
{
    // Every poll passes here: a clean value, the usual case, is shared, not copied.
    if (valor.size() <= kTamanhoMaximoValor && std::none_of(valor.cbegin(), valor.cend(), removido) &&
        (valor.isEmpty() || (!valor.front().isSpace() && !valor.back().isSpace())))
        return valor;
    QString limpo;
    limpo.reserve(qMin<qsizetype>(valor.size(), kTamanhoMaximoValor + 1));
    for (const QChar c : valor) {
        // Tabs and line breaks are controls too, so they vanish without leaving a blank: "a", tab,
        // "b" becomes "ab".
        if (!removido(c))
            limpo += c;
    }
    // Trimming has to follow the removal, since a blank hidden behind a control character only
    // reaches the edge once that character is gone.
    limpo = limpo.trimmed();
    if (limpo.size() > kTamanhoMaximoValor) {
        qsizetype corte = kTamanhoMaximoValor;
        // If the last unit kept would be the first half of a pair, it is dropped as well, leaving
        // 127 units instead of 128 and no lone surrogate.
        if (limpo.at(corte - 1).isHighSurrogate())
            --corte;
        limpo.truncate(corte);
    }
    return limpo;
}

QString normalizarMac(const QString &mac)
{
    QString s;
    s.reserve(mac.size());
    bool hexadecimal = true;
    for (const QChar c : mac) {
        // Separators are skipped wherever they stand and the grouping is not checked, so
        // "aabb.cc0d.0e0f" and "aa-bb-cc-0d-0e-0f" both give "AA:BB:CC:0D:0E:0F".
        if (c == u':' || c == u'-' || c == u'.' || c.isSpace())
            continue;
        const QChar m = c.toUpper();
        // The ranges are plain ASCII after upper-casing, so digits of other scripts fail. One bad
        // character keeps the flag false for the rest of the loop.
        hexadecimal = hexadecimal && ((m >= u'0' && m <= u'9') || (m >= u'A' && m <= u'F'));
        s += m;
    }
    if (!hexadecimal || s.size() != 12)
        return {};
    QString formatado;
    // Twelve digits and five colons.
    formatado.reserve(17);
    for (int i = 0; i < 12; i += 2) {
        if (i)
            formatado += u':';
        formatado += s.mid(i, 2);
    }
    return formatado;
}

ContagemFirmware contarFirmware(const QList<TerminalRegistrado> &terminais, const QString &versao)
{
    ContagemFirmware c;
    for (const TerminalRegistrado &t : terminais) {
        // A version that is not one (garbage in a header) counts nowhere.
        if (!ControleAtualizacaoKVN42::expVersao().match(t.versaoFirmware).hasMatch())
            continue;
        // Same argument order as in estadoFirmware: 1 means the terminal is older than versao. A
        // terminal on a newer version enters neither count.
        const int comparacao = ControleAtualizacaoKVN42::compararVersao(versao, t.versaoFirmware);
        if (comparacao == 0)
            ++c.nestaVersao;
        else if (comparacao == 1)
            ++c.anteriores;
    }
    return c;
}

QString textoContagemFirmware(const ContagemFirmware &contagem, bool ativa)
{
    QString texto = contagem.nestaVersao == 0   ? u"nenhum terminal nesta versão"_s
                    : contagem.nestaVersao == 1 ? u"1 terminal nesta versão"_s
                                                : u"%1 terminais nesta versão"_s.arg(contagem.nestaVersao);
    if (ativa)
        texto += contagem.anteriores == 1 ? u"; 1 ainda em versão anterior"_s
                                          : u"; %1 ainda em versão anterior"_s.arg(contagem.anteriores);
    return texto;
}

void ResumoTerminais::contar(EstadoConexao conexao, const EstadoDados &dados)
{
    ++total;
    // Each comparison adds 0 or 1. A terminal has exactly one connection state, so the three
    // counters add up to total.
    online += conexao == EstadoConexao::Online;
    semContato += conexao == EstadoConexao::SemContato;
    offline += conexao == EstadoConexao::Offline;
    atualizados += dados.tipo == EstadoDados::Tipo::Atualizados;
}

QString ResumoTerminais::texto() const
{
    QStringList estados;
    // States with a zero count are left out of the list, while the count of up-to-date terminals
    // is written even when it is zero.
    if (online)
        estados << QStringLiteral("%1 online").arg(online);
    if (semContato)
        estados << QStringLiteral("%1 sem contato").arg(semContato);
    if (offline)
        estados << QStringLiteral("%1 offline").arg(offline);
    return (total == 1 ? QStringLiteral("1 terminal: ") : QStringLiteral("%1 terminais: ").arg(total)) +
           estados.join(QStringLiteral(", ")) + QStringLiteral("; %1 com dados atualizados").arg(atualizados);
}
