/*
 * Keeps one record per terminal in memory and stores the changes in batches. A request enters
 * through registrarSeIgual or registrar; both end in aplicar, which updates the record, moves it
 * to the end of m_ordem and marks its key. When the timer fires, gravarAgora turns the marks into
 * a numbered batch in m_emVoo, the worker writes it, and concluirLote, back on the main thread,
 * drops it or marks its keys again. m_entradas and m_ordem must hold the same keys, so both change
 * together in inserir and remover. The worker's jobs use copies and share only m_resultados, under
 * its mutex.
 */
#include "terminais/RegistroTerminais.h"

#include "base/Excecao.h"
#include "base/fioPrincipal.h"
#include "base/trabalhosProcesso.h"
#include "db/ConexaoLeitura.h"
#include "db/FilaEscrita.h"
#include "logs/loggers.h"
#include "terminais/estadoTerminal.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

// The prefixes keep the two kinds of key from colliding. Without a MAC, case is folded, so "Caixa"
// and "CAIXA" are one terminal, and the 0x1f separator keeps name "ab" with shop "c" apart from
// name "a" with shop "bc".
std::optional<QString> IdentificacaoTerminal::chave() const
{
    if (!mac.isEmpty())
        return u"mac:"_s + mac;
    if (!nome.isEmpty() || !loja.isEmpty())
        return u"nome:"_s + nome.toCaseFolded() + QChar(0x1f) + loja.toCaseFolded();
    return std::nullopt;
}

// The MAC is cleaned before it is normalised. An absent header becomes an empty string, which
// registrar takes as "not told" and does not store.
IdentificacaoTerminal IdentificacaoTerminal::de(const std::optional<QString> &nome,
                                                const std::optional<QString> &loja,
                                                const std::optional<QString> &mac,
                                                const std::optional<QString> &versao, const QString &ip)
{
    IdentificacaoTerminal id;
    id.nome = nome ? limparValorCabecalho(*nome) : QString();
    id.loja = loja ? limparValorCabecalho(*loja) : QString();
    id.mac = mac ? normalizarMac(limparValorCabecalho(*mac)) : QString();
    id.versaoFirmware = versao ? limparValorCabecalho(*versao) : QString();
    id.ip = limparValorCabecalho(ip);
    return id;
}

RegistroTerminais &RegistroTerminais::instancia()
{
    // The comma operator runs the thread check just before the one construction. The object is
    // never deleted, so no destructor stops its timer or pool at exit.
    static RegistroTerminais *unico = (AFIRMAR_FIO_PRINCIPAL(), new RegistroTerminais);
    return *unico;
}

RegistroTerminais::RegistroTerminais()
{
    // Single shot and started only while inactive: changes at 0, 400 and 900 ms share the batch
    // taken at 1000 ms, and a steady flow of requests cannot keep pushing the write back.
    m_gravacao.setSingleShot(true);
    m_gravacao.setInterval(kIntervaloGravacaoMs);
    connect(&m_gravacao, &QTimer::timeout, this, &RegistroTerminais::gravarAgora);
    // One writer thread: batches are written in the order they were taken.
    m_trabalhador.setMaxThreadCount(1);
    registrarPool(&m_trabalhador);
    // A clean stop stores what the last second changed.
    FilaEscrita::instancia().aoDescarregar([this] { gravarEsperando(); });
}

void RegistroTerminais::carregarSeNecessario()
{
    if (m_carregado)
        return;
    // Set before the read: aplicarLidos emits listaAlterada, and a slot that calls terminais()
    // would otherwise start the load again. It also means a failed read is not repeated on each
    // request.
    m_carregado = true;
    recarregar();
}

// Static and given the path, so it can run on the worker without touching members. nullopt
// (failed) differs from an empty list: the first leaves memory as it is, the second replaces it.
std::optional<QList<TerminalRegistrado>> RegistroTerminais::lerGravados(const QString &caminho)
{
    try {
        ConexaoLeitura conexao(caminho);
        return DaoTerminalRegistrado().lerTodos(conexao);
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao ler o registro de terminais."_s, textoDaFalha(falha));
        return std::nullopt;
    }
}

// Reads on the calling thread, after making sure the table exists. If either step fails, the
// records in memory stay.
void RegistroTerminais::recarregar()
{
    AFIRMAR_FIO_PRINCIPAL();
    m_carregado = true;
    try {
        DaoTerminalRegistrado().initTable();
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao ler o registro de terminais."_s, textoDaFalha(falha));
        return;
    }
    if (auto lidos = lerGravados(ConexaoLeitura::caminhoBanco()))
        aplicarLidos(std::move(*lidos));
}

void RegistroTerminais::recarregarEmSegundoPlano()
{
    AFIRMAR_FIO_PRINCIPAL();
    // A request made while a read is under way is dropped; the one result serves both.
    if (m_lendo)
        return;
    m_lendo = true;
    // Batches numbered below this were queued before the read on the same single thread, so the
    // read already sees what they wrote. With 5 here, batch 4 ran before the read and batch 5 runs
    // after it.
    const quint64 primeiroLoteDepois = m_proximoLote;
    m_trabalhador.start([this, caminho = ConexaoLeitura::caminhoBanco(), primeiroLoteDepois] {
        auto lidos = lerGravados(caminho);
        QMetaObject::invokeMethod(
            this,
            [this, lidos = std::move(lidos), primeiroLoteDepois]() mutable {
                m_lendo = false;
                // A batch taken after the read and already known written is newer than what was
                // read and no longer held as in flight: drop the read; the next one is fresh.
                if (lidos && m_ultimoLoteGravado < primeiroLoteDepois)
                    aplicarLidos(std::move(*lidos));
            },
            Qt::QueuedConnection);
    });
}

// Replaces memory with what was read, except for keys with unwritten changes. If batch 7 in flight
// holds a terminal seen at 100 and the read shows it at 90, the one in memory stays. Each entry is
// built anew without its raw headers, so the next poll of each terminal goes through registrar
// once.
void RegistroTerminais::aplicarLidos(QList<TerminalRegistrado> lidos)
{
    m_carregado = true;
    // Changes of this process not yet known written (marked, or in a batch the writer holds)
    // win over what is stored.
    QSet<QString> naoGravados = m_alterados;
    QSet<QString> apagados = m_removidos;
    for (const auto &[id, lote] : m_emVoo) {
        for (const TerminalRegistrado &t : lote.registros)
            naoGravados.insert(t.chave);
        for (const QString &chave : lote.removidos)
            apagados.insert(chave);
    }
    // Copied out before m_entradas is cleared, and taken from memory rather than from the batch,
    // as the record may have changed since the batch was taken.
    QHash<QString, TerminalRegistrado> pendentes;
    for (const QString &chave : std::as_const(naoGravados)) {
        if (const auto it = m_entradas.constFind(chave); it != m_entradas.cend())
            pendentes.insert(chave, it->terminal);
    }
    m_entradas.clear();
    m_entradas.reserve(lidos.size() + pendentes.size());
    m_ordem.clear();
    // Oldest first, because inserir appends and the front of m_ordem is what the cap removes.
    std::sort(lidos.begin(), lidos.end(),
              [](const auto &a, const auto &b) { return a.ultimoContato < b.ultimoContato; });
    for (TerminalRegistrado &t : lidos) {
        // A removal not yet written would otherwise come back from the database, and a pending key
        // would be inserted twice, leaving a stray node in m_ordem.
        if (apagados.contains(t.chave) || pendentes.contains(t.chave))
            continue;
        inserir(std::move(t));
    }
    QList<TerminalRegistrado> restantes = pendentes.values();
    std::sort(restantes.begin(), restantes.end(),
              [](const auto &a, const auto &b) { return a.ultimoContato < b.ultimoContato; });
    for (TerminalRegistrado &t : restantes)
        inserir(std::move(t));
    // Goes through remover, so the records cut here are also deleted from the database. With a
    // limit of 10000 and 10003 records, the three at the front go.
    while (m_entradas.size() > m_limite)
        remover(m_ordem.front());
    emit listaAlterada();
}

// The key must not be in m_entradas yet. A list iterator stays valid when other nodes come and go
// or the hash grows, so the entry can keep its own position.
void RegistroTerminais::inserir(TerminalRegistrado terminal)
{
    const QString chave = terminal.chave;
    m_ordem.push_back(chave);
    m_entradas.insert(chave, Entrada{std::move(terminal), std::prev(m_ordem.end()), std::nullopt});
}

void RegistroTerminais::remover(QString chave)
{
    // By value: callers pass m_ordem.front(), whose node is erased here.
    const auto it = m_entradas.find(chave);
    if (it == m_entradas.end())
        return;
    // The list node goes first, while the entry that holds its position still exists.
    m_ordem.erase(it->posicao);
    m_entradas.erase(it);
    // A key moves from one set to the other, so a batch does not both store and delete it.
    m_alterados.remove(chave);
    m_removidos.insert(chave);
    if (!m_gravacao.isActive())
        m_gravacao.start();
}

void RegistroTerminais::marcar(const QString &chave)
{
    m_alterados.insert(chave);
    if (!m_gravacao.isActive())
        m_gravacao.start();
}

// The full path: finds or creates the record, merges what the request told and remembers its raw
// headers for registrarSeIgual. A request without a key returns before anything is loaded.
bool RegistroTerminais::registrar(const IdentificacaoTerminal &id, const OcorrenciaTerminal &ocorrencia,
                                  qint64 agoraMs, const IdentificacaoBruta *bruta)
{
    AFIRMAR_FIO_PRINCIPAL();
    const std::optional<QString> chave = id.chave();
    if (!chave)
        return false;
    carregarSeNecessario();
    auto it = m_entradas.find(*chave);
    const bool novo = it == m_entradas.end();
    if (novo) {
        // Makes room before inserting, so the new terminal cannot be the one removed: at 10000 of
        // 10000, one goes and one comes in. The check for an empty list ends the loop when the
        // limit is zero or less.
        while (m_entradas.size() >= m_limite && !m_ordem.empty())
            remover(m_ordem.front());
        TerminalRegistrado t;
        t.chave = *chave;
        t.primeiroContato = agoraMs;
        inserir(std::move(t));
        // The key may still be waiting to be deleted from an earlier removal; now that it exists
        // again, that deletion must not be written.
        m_removidos.remove(*chave);
        // Looked up again because removing and inserting invalidate iterators of the hash.
        it = m_entradas.find(*chave);
    }
    TerminalRegistrado &t = it->terminal;
    // A header left out keeps what an earlier request told.
    if (!id.nome.isEmpty())
        t.nome = id.nome;
    if (!id.loja.isEmpty())
        t.loja = id.loja;
    if (!id.mac.isEmpty())
        t.mac = id.mac;
    if (!id.versaoFirmware.isEmpty())
        t.versaoFirmware = id.versaoFirmware;
    if (!id.ip.isEmpty())
        t.ip = id.ip;
    // The same raw headers give the same values again: later polls can skip decoding them.
    if (bruta && !id.mac.isEmpty()) {
        it->bruta = *bruta;
        // Several raw spellings may lead to one key, so this map can outgrow m_entradas. At twice
        // the limit (20000 by default) it is emptied and fills again as terminals poll.
        if (m_chavePorMacBruto.size() >= 2 * qsizetype(m_limite))
            m_chavePorMacBruto.clear();
        m_chavePorMacBruto.insert(bruta->mac, *chave);
    } else {
        // The record may now hold values the older raw headers did not give; keeping them would
        // let registrarSeIgual accept a poll whose values differ from the record.
        it->bruta.reset();
    }
    aplicar(*chave, *it, ocorrencia, agoraMs);
    // Emitted after aplicar, so a slot that looks the key up finds the finished record.
    if (novo)
        emit terminalNovo(*chave);
    return true;
}

bool RegistroTerminais::registrarSeIgual(const IdentificacaoBruta &bruta,
                                         const OcorrenciaTerminal &ocorrencia, qint64 agoraMs)
{
    AFIRMAR_FIO_PRINCIPAL();
    // Before the first load it declines, and registrar then does the loading.
    if (bruta.mac.isEmpty() || !m_carregado)
        return false;
    const auto chave = m_chavePorMacBruto.constFind(bruta.mac);
    if (chave == m_chavePorMacBruto.cend())
        return false;
    const auto it = m_entradas.find(*chave);
    // The map from raw MAC is not cleaned when a record is removed or reloaded, so its key may
    // lead to no entry, or to one without raw headers.
    if (it == m_entradas.end() || !it->bruta)
        return false;
    const IdentificacaoBruta &antes = *it->bruta;
    if (antes.mac != bruta.mac || antes.nome != bruta.nome || antes.loja != bruta.loja ||
        antes.versaoFirmware != bruta.versaoFirmware || antes.ip != bruta.ip)
        return false;
    aplicar(*chave, *it, ocorrencia, agoraMs);
    return true;
}

void RegistroTerminais::aplicar(const QString &chave, Entrada &entrada, const OcorrenciaTerminal &ocorrencia,
                                qint64 agoraMs)
{
    // Relinks the node in constant time without invalidating entrada.posicao.
    m_ordem.splice(m_ordem.end(), m_ordem, entrada.posicao);
    TerminalRegistrado &t = entrada.terminal;
    // A clock set back does not lower the last contact.
    t.ultimoContato = qMax(t.ultimoContato, agoraMs);
    switch (ocorrencia.tipo) {
    case OcorrenciaTerminal::Tipo::Contato:
        break;
    case OcorrenciaTerminal::Tipo::Status:
        t.ultimoStatus = agoraMs;
        break;
    case OcorrenciaTerminal::Tipo::Download:
        t.pacotes[size_t(ocorrencia.pacote)] = ocorrencia.versao;
        break;
    case OcorrenciaTerminal::Tipo::Firmware:
        t.firmwareServido = ocorrencia.versao;
        t.firmwareServidoEm = agoraMs;
        break;
    case OcorrenciaTerminal::Tipo::Voto: {
        // The day is the local date. votosNoDia is asked while diaVotos still holds the day of the
        // previous vote, so the count is worked out before the day is replaced.
        const QString dia = QDateTime::fromMSecsSinceEpoch(agoraMs).date().toString(Qt::ISODate);
        t.votosHoje = t.votosNoDia(dia) + 1;
        t.diaVotos = dia;
        t.ultimoVoto = ocorrencia.nota;
        t.ultimoVotoEm = agoraMs;
        break;
    }
    }
    // Even a plain contact is marked, since the time of last contact is stored too.
    marcar(chave);
}

QList<TerminalRegistrado> RegistroTerminais::terminais() const
{
    const_cast<RegistroTerminais *>(this)->carregarSeNecessario();
    QList<TerminalRegistrado> lista;
    lista.reserve(m_entradas.size());
    // m_ordem runs from oldest to newest contact, so it is walked backwards; the stable sort then
    // keeps this order between equal times.
    for (auto it = m_ordem.crbegin(); it != m_ordem.crend(); ++it)
        lista << m_entradas.value(*it).terminal;
    // The order of contact is the order of last seen, except for records read from another
    // process's writes; sort to be sure.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const auto &a, const auto &b) { return a.ultimoContato > b.ultimoContato; });
    return lista;
}

std::optional<TerminalRegistrado> RegistroTerminais::terminal(const QString &chave) const
{
    const_cast<RegistroTerminais *>(this)->carregarSeNecessario();
    if (const auto it = m_entradas.constFind(chave); it != m_entradas.cend())
        return it->terminal;
    return std::nullopt;
}

QStringList RegistroTerminais::esquecer(const QString &macOuNome)
{
    AFIRMAR_FIO_PRINCIPAL();
    carregarSeNecessario();
    const QString alvo = limparValorCabecalho(macOuNome);
    const QString mac = normalizarMac(alvo);
    QStringList chaves;
    QStringList nomes;
    for (auto it = m_entradas.cbegin(); it != m_entradas.cend(); ++it) {
        const TerminalRegistrado &t = it->terminal;
        // The empty checks keep records without a MAC or a name from matching when the target
        // normalises to nothing.
        if ((!t.mac.isEmpty() && t.mac == mac) ||
            (!t.nome.isEmpty() && t.nome.compare(alvo, Qt::CaseInsensitive) == 0)) {
            chaves << it.key();
            nomes << (t.nome.isEmpty() ? t.mac : t.nome);
        }
    }
    // Removed after the walk, because remover erases from the hash being iterated. The signal then
    // goes out once for the whole group.
    for (const QString &chave : std::as_const(chaves))
        remover(chave);
    if (!chaves.isEmpty())
        emit listaAlterada();
    return nomes;
}

bool RegistroTerminais::esquecerChave(const QString &chave)
{
    AFIRMAR_FIO_PRINCIPAL();
    carregarSeNecessario();
    if (!m_entradas.contains(chave))
        return false;
    remover(chave);
    emit listaAlterada();
    return true;
}

// Empties both sets, so a change made while the batch is being written is marked afresh and goes
// into the next one. Numbers start at 1, which leaves 0 in m_ultimoLoteGravado to mean that none
// was written.
std::optional<quint64> RegistroTerminais::tirarLote()
{
    if (m_alterados.isEmpty() && m_removidos.isEmpty())
        return std::nullopt;
    Lote lote;
    lote.registros.reserve(m_alterados.size());
    for (const QString &chave : std::as_const(m_alterados)) {
        if (const auto it = m_entradas.constFind(chave); it != m_entradas.cend())
            lote.registros << it->terminal;
    }
    lote.removidos = QStringList(m_removidos.cbegin(), m_removidos.cend());
    m_alterados.clear();
    m_removidos.clear();
    const quint64 id = m_proximoLote++;
    m_emVoo.emplace(id, std::move(lote));
    return id;
}

// Turns an exception into text, so that nothing is thrown out of the worker's job and the failure
// can be handled on the main thread.
std::optional<QString> RegistroTerminais::escreverLote(const Lote &lote, const QString &caminho,
                                                       int esperaOcupadoMs)
{
    try {
        ConexaoEscrita conexao(caminho, esperaOcupadoMs);
        DaoTerminalRegistrado().gravar(conexao, lote.registros, lote.removidos);
        return std::nullopt;
    } catch (const std::exception &falha) {
        return textoDaFalha(falha);
    }
}

void RegistroTerminais::gravarAgora()
{
    AFIRMAR_FIO_PRINCIPAL();
    m_gravacao.stop();
    // Results already in are taken first, so the keys of a failed batch join the one taken next.
    recolherResultados(false);
    const std::optional<quint64> id = tirarLote();
    if (!id)
        return;
    // The worker gets copies (shared, read-only) and the path as this thread knows it.
    m_trabalhador.start([this, id = *id, lote = m_emVoo.at(*id), caminho = ConexaoLeitura::caminhoBanco(),
                         espera = m_esperaOcupadoMs] {
        const std::optional<QString> falha = escreverLote(lote, caminho, espera);
        {
            // The result waits in a list rather than travelling with the queued call:
            // gravarEsperando blocks the event loop and must still find it when the pool is done.
            QMutexLocker trava(&m_mutexResultados);
            m_resultados.append({id, falha});
        }
        QMetaObject::invokeMethod(
            this, [this] { recolherResultados(false); }, Qt::QueuedConnection);
    });
}

bool RegistroTerminais::gravarEsperando()
{
    AFIRMAR_FIO_PRINCIPAL();
    gravarAgora();
    // Also waits for a background read queued on the same thread.
    m_trabalhador.waitForDone();
    recolherResultados(true);
    if (m_alterados.isEmpty() && m_removidos.isEmpty())
        return true;
    // The writer failed (a lock held past its wait) or its batch was dropped at close: once more
    // here, where the caller waits anyway.
    const quint64 id = *tirarLote();
    concluirLote(id, escreverLote(m_emVoo.at(id), ConexaoLeitura::caminhoBanco(), m_esperaOcupadoMs));
    // Taking back a failed batch starts the timer, which is no longer needed once this write
    // succeeds. If it fails, the keys stay marked for the next batch.
    m_gravacao.stop();
    return m_alterados.isEmpty() && m_removidos.isEmpty();
}

// Pass true only after waitForDone: it takes back each batch without a result, including one still
// being written if the worker were running.
void RegistroTerminais::recolherResultados(bool escritorParado)
{
    QList<QPair<quint64, std::optional<QString>>> resultados;
    {
        QMutexLocker trava(&m_mutexResultados);
        // Swapped out under the lock, so the worker is not held up while batches are concluded and
        // logged.
        resultados.swap(m_resultados);
    }
    for (const auto &[id, falha] : std::as_const(resultados))
        concluirLote(id, falha);
    // With the writer idle, a batch without a result was dropped before it ran.
    while (escritorParado && !m_emVoo.empty())
        concluirLote(m_emVoo.begin()->first, u"gravação interrompida"_s);
}

void RegistroTerminais::concluirLote(quint64 id, const std::optional<QString> &falha)
{
    const auto it = m_emVoo.find(id);
    // Already concluded.
    if (it == m_emVoo.end())
        return;
    // Moved out before the erase, which destroys the node that held it; the failure path below
    // still needs the keys.
    const Lote lote = std::move(it->second);
    m_emVoo.erase(it);
    if (!falha) {
        m_ultimoLoteGravado = qMax(m_ultimoLoteGravado, id);
        if (m_falhando)
            logger().i(u"Registro de terminais gravado."_s);
        // Cleared on success, so the next failure is logged again.
        m_falhando = false;
        return;
    }
    // Logged once per run of failures; each later second tries again.
    if (!m_falhando)
        logger().e(u"Falha ao gravar o registro de terminais."_s, *falha);
    m_falhando = true;
    // Marked again as they are now in memory: a later change or removal already supersedes it.
    for (const TerminalRegistrado &t : lote.registros) {
        // If the batch stored A and A was removed meanwhile, A is skipped here, as remover already
        // put it in m_removidos. If the batch deleted B and B has returned, the loop below skips
        // it in the same way.
        if (m_entradas.contains(t.chave))
            m_alterados.insert(t.chave);
    }
    for (const QString &chave : lote.removidos) {
        if (!m_entradas.contains(chave))
            m_removidos.insert(chave);
    }
    if (!m_gravacao.isActive())
        m_gravacao.start();
}

void RegistroTerminais::reiniciarParaTestes()
{
    AFIRMAR_FIO_PRINCIPAL();
    // Waiting comes first, so no job of the earlier run still writes, and taking the results then
    // empties m_emVoo. That step may mark keys and start the timer, so both are cleared after it.
    // Batch numbers go on from where they were, which keeps the comparison in
    // recarregarEmSegundoPlano valid.
    m_trabalhador.waitForDone();
    recolherResultados(true);
    m_falhando = false;
    m_lendo = false;
    m_gravacao.stop();
    m_entradas.clear();
    m_ordem.clear();
    m_chavePorMacBruto.clear();
    m_alterados.clear();
    m_removidos.clear();
    m_limite = kLimitePadrao;
    m_esperaOcupadoMs = kEsperaOcupadoMs;
    m_carregado = false;
}
