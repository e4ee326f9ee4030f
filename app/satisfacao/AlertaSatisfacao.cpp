/*
 * Watches votes in sliding windows of one-minute buckets, one window per terminal and one for all
 * of them, and raises an alert when a window's index drops below the rule's limit. registrarVoto
 * counts a vote, while a timer rereads the rule and calls verificar so that windows also expire
 * without votes. Both paths meet in aplicar, which updates the alert state, emits the signals and
 * starts the operator's command. m_emAlerta mirrors the terminals whose window is in alert and
 * must change together with that flag. The state has no lock and belongs to the main thread.
 */
#include "satisfacao/AlertaSatisfacao.h"

#include "base/Excecao.h"
#include "base/fioPrincipal.h"
#include "logs/loggers.h"
#include "satisfacao/comandoAlerta.h"
#include "satisfacao/textosSatisfacao.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr qint64 kMinutoMs = 60 * 1000;

// Local time with its offset: "2024-05-08T10:00:00-03:00".
QString momentoLocal(qint64 ms)
{
    QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // Keeps the clock reading but makes the offset explicit; Qt's ISO format writes no offset for
    // a plain local time.
    local.setOffsetFromUtc(local.offsetFromUtc());
    return local.toString(Qt::ISODate);
}
} // namespace

QString DisparoAlerta::quem() const
{
    if (geral)
        return QStringLiteral("todos os terminais");
    // The name came from the network: shown as plain words (no control characters, nothing a
    // label could take for markup), and not longer than a line.
    QString nome;
    for (const QChar c : terminal) {
        if (c == u'<')
            nome += QChar(0x2039);
        else if (c == u'>')
            nome += QChar(0x203A);
        else if (c.isPrint())
            nome += c;
    }
    // Trimmed and cut after the filtering, so a name made only of control characters ends as "(sem
    // nome)".
    nome = nome.trimmed().left(64);
    return QStringLiteral("o terminal ") + (nome.isEmpty() ? QStringLiteral("(sem nome)") : nome);
}

QString DisparoAlerta::texto() const
{
    return QStringLiteral("Satisfação em queda para ") + quem() + QStringLiteral(": índice ") +
           TextosSatisfacao::indice(indice) + QStringLiteral(" nos últimos %1 minutos (").arg(regra.minutos) +
           TextosSatisfacao::votos(contagem.votos()) + QStringLiteral("; limite ") +
           TextosSatisfacao::indice(regra.indiceLimite) + QStringLiteral(").");
}

QByteArray DisparoAlerta::json() const
{
    QJsonObject notas;
    for (int g = 5; g >= 1; --g)
        notas.insert(QString::number(g), contagem.nota(g));
    // The terminal's name goes out as received, since JSON escapes it; only texto carries the
    // cleaned form. Absent values are written as null, and the index is rounded to one decimal, so
    // -12.34 becomes -12.3.
    const QJsonObject o{
        {QStringLiteral("tipo"), QStringLiteral("alertaSatisfacao")},
        {QStringLiteral("geral"), geral},
        {QStringLiteral("terminal"), geral ? QJsonValue(QJsonValue::Null) : QJsonValue(terminal)},
        {QStringLiteral("mac"), mac.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(mac)},
        {QStringLiteral("indice"), std::round(indice * 10.0) / 10.0},
        {QStringLiteral("votos"), contagem.votos()},
        {QStringLiteral("notas"), notas},
        {QStringLiteral("minutos"), regra.minutos},
        {QStringLiteral("indiceLimite"), regra.indiceLimite},
        {QStringLiteral("minimoVotos"), regra.minimoVotos},
        {QStringLiteral("momento"), momentoLocal(momentoMs)},
        {QStringLiteral("texto"), texto()}};
    // Compact JSON has no line breaks, so the final newline lets the command read the alert as one
    // line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

AlertaSatisfacao &AlertaSatisfacao::instancia()
{
    // The comma makes the thread check run before the construction, on the first call only. The
    // object is never deleted, so it does not take part in the destruction of statics at exit.
    static AlertaSatisfacao *unico = (AFIRMAR_FIO_PRINCIPAL(), new AlertaSatisfacao);
    return *unico;
}

AlertaSatisfacao::AlertaSatisfacao()
{
    // Lets the alert travel as a signal argument through queued connections.
    qRegisterMetaType<DisparoAlerta>();
    m_minuto.setInterval(int(kMinutoMs));
    connect(&m_minuto, &QTimer::timeout, this, [this] {
        // The rule is refreshed first, so that the check already uses what another process may
        // have stored.
        recarregarRegra();
        verificar(QDateTime::currentMSecsSinceEpoch());
    });
}

void AlertaSatisfacao::definirRegra(const RegraAlerta &regra)
{
    AFIRMAR_FIO_PRINCIPAL();
    const bool mudou = regra != m_regra;
    m_regra = regra;
    // Set even when the rule is equal, so the next vote does not read the parameters again.
    m_regraLida = true;
    // A shorter window, a higher minimum or an alert switched off may end alerts now; a
    // longer window simply fills up.
    if (mudou)
        verificar(QDateTime::currentMSecsSinceEpoch());
}

void AlertaSatisfacao::recarregarRegra()
{
    AFIRMAR_FIO_PRINCIPAL();
    try {
        AjustesSatisfacao::esquecerValores();
        definirRegra(AjustesSatisfacao::regraAlerta());
    } catch (const std::exception &falha) {
        // The rule in use stays; the next minute tries again.
        logger().e(QStringLiteral("Falha ao ler as regras do alerta de satisfação."), textoDaFalha(falha));
    }
}

void AlertaSatisfacao::Janela::descartarAte(qint64 minutoMaisAntigo)
{
    // Buckets are in ascending order of minute, so the expired ones are at the front. Their counts
    // leave soma at the same time, which keeps it equal to the total of the remaining buckets.
    while (!baldes.empty() && baldes.front().minuto < minutoMaisAntigo) {
        for (std::size_t i = 0; i < 5; ++i)
            soma.porNota[i] -= baldes.front().notas[i];
        baldes.pop_front();
    }
}

bool AlertaSatisfacao::regraVale(const Janela &janela) const
{
    const qint64 votos = janela.soma.votos();
    // The test for zero votes protects the dereference below, whatever minimum the rule carries.
    // An index equal to the limit is not an alert.
    if (!m_regra.ligado || votos < m_regra.minimoVotos || votos == 0)
        return false;
    return *janela.soma.indice() < m_regra.indiceLimite;
}

DisparoAlerta AlertaSatisfacao::disparoDe(const Janela &janela, bool geral, const QString &terminal,
                                          qint64 agoraMs) const
{
    DisparoAlerta d;
    d.geral = geral;
    d.terminal = terminal;
    d.mac = janela.mac;
    d.contagem = janela.soma;
    d.indice = janela.soma.indice().value_or(0);
    d.regra = m_regra;
    d.momentoMs = agoraMs;
    return d;
}

void AlertaSatisfacao::registrarVoto(const QString &terminal, const QString &mac, int nota, qint64 agoraMs)
{
    AFIRMAR_FIO_PRINCIPAL();
    // Refused before the grade is used as an array index.
    if (nota < 1 || nota > 5)
        return;
    // If the read fails, m_regraLida stays false and the next vote tries again.
    if (!m_regraLida)
        recarregarRegra();
    if (!m_minuto.isActive())
        m_minuto.start();
    const qint64 minuto = agoraMs / kMinutoMs;
    const auto somar = [&](Janela &janela) {
        // Only minutes with votes get a bucket: votes at minutes 100, 100 and 102 make two. A
        // later vote stamped 99 joins bucket 102, which keeps the order descartarAte relies on.
        if (janela.baldes.empty() || janela.baldes.back().minuto < minuto)
            janela.baldes.push_back(Balde{minuto, {}});
        // A clock set back lands the vote in the newest bucket.
        janela.baldes.back().notas[std::size_t(nota - 1)] += 1;
        janela.soma.adicionar(nota);
        janela.ultimoVotoMs = agoraMs;
    };
    somar(m_geral);
    auto it = m_terminais.find(terminal);
    if (it == m_terminais.end()) {
        // Room is made before the insertion, and the iterator is taken from the insertion because
        // the map has changed.
        limitarTerminais();
        it = m_terminais.insert(terminal, Janela());
    }
    // A vote without a mac keeps the one already known.
    if (!mac.isEmpty())
        it->mac = mac;
    somar(*it);
    // Applied after counting, so this vote can itself start or end an alert.
    aplicar(*it, false, terminal, agoraMs, true);
    aplicar(m_geral, true, QString(), agoraMs, true);
}

void AlertaSatisfacao::aplicar(Janela &janela, bool geral, const QString &terminal, qint64 agoraMs,
                               bool porVoto)
{
    // The current minute counts as one of the window: at minute 1000 with 60 minutes, 1000 - 60 +
    // 1 = 941, so buckets 941 to 1000 stay.
    janela.descartarAte(agoraMs / kMinutoMs - m_regra.minutos + 1);
    const bool vale = regraVale(janela);
    if (vale != janela.emAlerta) {
        // The flag and the set are both updated before the signal, so that slots asking for the
        // alerts see the new state.
        janela.emAlerta = vale;
        if (!geral) {
            if (vale)
                m_emAlerta.insert(terminal);
            else
                m_emAlerta.remove(terminal);
        }
        emit estadoMudou();
    }
    // Only a vote fires: the minute check only lets windows leave the alert.
    if (!vale || !porVoto)
        return;
    // Once an hour at most (a clock set back does not shorten the hour).
    if (janela.ultimoAvisoMs >= 0 && std::abs(agoraMs - janela.ultimoAvisoMs) < kIntervaloAvisoMs)
        return;
    // This time outlives the alert itself: a window that recovers and falls again within the
    // interval returns to alert without another notice. One that stays in alert is announced again
    // by the first vote after the interval.
    janela.ultimoAvisoMs = agoraMs;
    const DisparoAlerta disparo = disparoDe(janela, geral, terminal, agoraMs);
    logger().w(QStringLiteral("Alerta de satisfação: ") + disparo.texto());
    emit disparou(disparo);
    if (!m_regra.comando.trimmed().isEmpty())
        executarComandoAlerta(m_regra.comando, disparo.json(), m_regra.limiteComandoSegundos, this);
}

void AlertaSatisfacao::verificar(qint64 agoraMs)
{
    AFIRMAR_FIO_PRINCIPAL();
    // aplicar can emit estadoMudou in the middle of this walk, so a directly connected slot must
    // not add or remove terminals.
    for (auto it = m_terminais.begin(); it != m_terminais.end();) {
        aplicar(*it, false, it.key(), agoraMs, false);
        // A window emptied long ago holds nothing worth keeping but its last notice.
        if (it->baldes.empty() && !it->emAlerta &&
            (it->ultimoAvisoMs < 0 || agoraMs - it->ultimoAvisoMs >= kIntervaloAvisoMs))
            it = m_terminais.erase(it);
        else
            ++it;
    }
    aplicar(m_geral, true, QString(), agoraMs, false);
    // With no window left to expire, the timer rests until registrarVoto starts it again.
    if (m_terminais.isEmpty() && m_geral.baldes.empty())
        m_minuto.stop();
}

void AlertaSatisfacao::limitarTerminais()
{
    if (m_terminais.size() < kMaximoTerminais)
        return;
    // The terminal whose last vote is oldest gives up its place, losing its counts and the time of
    // its last notice.
    auto maisAntigo = m_terminais.begin();
    for (auto it = m_terminais.begin(); it != m_terminais.end(); ++it) {
        if (it->ultimoVotoMs < maisAntigo->ultimoVotoMs)
            maisAntigo = it;
    }
    // The set must not keep a name whose window is about to go, because alertas dereferences the
    // result for each name.
    if (maisAntigo->emAlerta) {
        m_emAlerta.remove(maisAntigo.key());
        emit estadoMudou();
    }
    m_terminais.erase(maisAntigo);
}

std::optional<DisparoAlerta> AlertaSatisfacao::emAlerta(const QString &terminal) const
{
    const auto it = m_terminais.constFind(terminal);
    if (it == m_terminais.cend() || !it->emAlerta)
        return std::nullopt;
    // Answers with the window as aplicar last left it, dated by its last vote and not by the time
    // of the question.
    return disparoDe(*it, false, terminal, it->ultimoVotoMs);
}

std::optional<DisparoAlerta> AlertaSatisfacao::emAlertaGeral() const
{
    if (!m_geral.emAlerta)
        return std::nullopt;
    return disparoDe(m_geral, true, QString(), m_geral.ultimoVotoMs);
}

std::optional<DisparoAlerta> AlertaSatisfacao::emAlertaPorMac(const QString &mac) const
{
    // Terminals without a known mac hold an empty one, so an empty search would match any of them.
    if (mac.isEmpty())
        return std::nullopt;
    for (const QString &terminal : m_emAlerta) {
        const auto it = m_terminais.constFind(terminal);
        if (it != m_terminais.cend() && it->mac == mac)
            return disparoDe(*it, false, terminal, it->ultimoVotoMs);
    }
    return std::nullopt;
}

std::optional<QString> AlertaSatisfacao::textoAlertaTerminal(const QString &nome, const QString &mac) const
{
    // The mac is tried first, so a terminal is still found after a change of name. The name serves
    // next, unless both macs are known and differ: then it is another device under the same name.
    std::optional<DisparoAlerta> alerta = emAlertaPorMac(mac);
    if (!alerta) {
        alerta = emAlerta(nome);
        if (alerta && !alerta->mac.isEmpty() && !mac.isEmpty() && alerta->mac != mac)
            alerta.reset();
    }
    if (!alerta)
        return std::nullopt;
    return QStringLiteral("Satisfação em alerta: índice ") + TextosSatisfacao::indice(alerta->indice) +
           QStringLiteral(" em %1 min (").arg(alerta->regra.minutos) +
           TextosSatisfacao::votos(alerta->contagem.votos()) + QLatin1Char(')');
}

QList<DisparoAlerta> AlertaSatisfacao::alertas() const
{
    QList<DisparoAlerta> lista;
    if (const auto geral = emAlertaGeral())
        lista << *geral;
    // Sorted because the set has no fixed order; the general alert always comes first.
    QStringList nomes(m_emAlerta.cbegin(), m_emAlerta.cend());
    nomes.sort();
    for (const QString &nome : std::as_const(nomes))
        lista << *emAlerta(nome);
    return lista;
}

void AlertaSatisfacao::reiniciar()
{
    AFIRMAR_FIO_PRINCIPAL();
    m_terminais.clear();
    m_geral = Janela();
    // Noted before the set is cleared, while the signal waits until the end so that slots see the
    // emptied state.
    const bool havia = !m_emAlerta.isEmpty();
    m_emAlerta.clear();
    // Makes the next vote read the rule again.
    m_regraLida = false;
    m_minuto.stop();
    if (havia)
        emit estadoMudou();
}
