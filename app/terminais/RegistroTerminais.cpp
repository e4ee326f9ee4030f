#include "terminais/RegistroTerminais.h"

#include "base/Excecao.h"
#include "db/FilaEscrita.h"
#include "logs/loggers.h"
#include "terminais/estadoTerminal.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

std::optional<QString> IdentificacaoTerminal::chave() const
{
    if (!mac.isEmpty())
        return u"mac:"_s + mac;
    if (!nome.isEmpty() || !loja.isEmpty())
        return u"nome:"_s + nome.toCaseFolded() + QChar(0x1f) + loja.toCaseFolded();
    return std::nullopt;
}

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
    static RegistroTerminais *unico = new RegistroTerminais;
    return *unico;
}

RegistroTerminais::RegistroTerminais()
{
    m_gravacao.setSingleShot(true);
    m_gravacao.setInterval(kIntervaloGravacaoMs);
    connect(&m_gravacao, &QTimer::timeout, this, &RegistroTerminais::gravarAgora);
    // A clean stop stores what the last second changed.
    FilaEscrita::instancia().aoDescarregar([this] { gravarAgora(); });
}

void RegistroTerminais::carregarSeNecessario()
{
    if (m_carregado)
        return;
    m_carregado = true;
    recarregar();
}

void RegistroTerminais::recarregar()
{
    m_carregado = true;
    QList<TerminalRegistrado> lidos;
    try {
        DaoTerminalRegistrado dao;
        dao.initTable();
        lidos = dao.getList();
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao ler o registro de terminais."_s, textoDaFalha(falha));
        return;
    }
    // Unwritten changes of this process win over what is stored.
    QHash<QString, TerminalRegistrado> pendentes;
    for (const QString &chave : std::as_const(m_alterados)) {
        if (const auto it = m_entradas.constFind(chave); it != m_entradas.cend())
            pendentes.insert(chave, it->terminal);
    }
    m_entradas.clear();
    m_ordem.clear();
    std::sort(lidos.begin(), lidos.end(),
              [](const auto &a, const auto &b) { return a.ultimoContato < b.ultimoContato; });
    for (TerminalRegistrado &t : lidos) {
        if (m_removidos.contains(t.chave) || pendentes.contains(t.chave))
            continue;
        inserir(std::move(t));
    }
    QList<TerminalRegistrado> restantes = pendentes.values();
    std::sort(restantes.begin(), restantes.end(),
              [](const auto &a, const auto &b) { return a.ultimoContato < b.ultimoContato; });
    for (TerminalRegistrado &t : restantes)
        inserir(std::move(t));
    while (m_entradas.size() > m_limite)
        remover(m_ordem.front());
    emit listaAlterada();
}

void RegistroTerminais::inserir(TerminalRegistrado terminal)
{
    const QString chave = terminal.chave;
    m_ordem.push_back(chave);
    m_entradas.insert(chave, Entrada{std::move(terminal), std::prev(m_ordem.end())});
}

void RegistroTerminais::remover(QString chave)
{
    // By value: callers pass m_ordem.front(), whose node is erased here.
    const auto it = m_entradas.find(chave);
    if (it == m_entradas.end())
        return;
    m_ordem.erase(it->posicao);
    m_entradas.erase(it);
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

bool RegistroTerminais::registrar(const IdentificacaoTerminal &id, const OcorrenciaTerminal &ocorrencia,
                                  qint64 agoraMs)
{
    const std::optional<QString> chave = id.chave();
    if (!chave)
        return false;
    carregarSeNecessario();
    auto it = m_entradas.find(*chave);
    const bool novo = it == m_entradas.end();
    if (novo) {
        while (m_entradas.size() >= m_limite && !m_ordem.empty())
            remover(m_ordem.front());
        TerminalRegistrado t;
        t.chave = *chave;
        t.primeiroContato = agoraMs;
        inserir(std::move(t));
        m_removidos.remove(*chave);
        it = m_entradas.find(*chave);
    } else {
        m_ordem.splice(m_ordem.end(), m_ordem, it->posicao);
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
        const QString dia = QDateTime::fromMSecsSinceEpoch(agoraMs).date().toString(Qt::ISODate);
        t.votosHoje = t.votosNoDia(dia) + 1;
        t.diaVotos = dia;
        t.ultimoVoto = ocorrencia.nota;
        t.ultimoVotoEm = agoraMs;
        break;
    }
    }
    marcar(*chave);
    if (novo)
        emit terminalNovo(*chave);
    return true;
}

QList<TerminalRegistrado> RegistroTerminais::terminais() const
{
    const_cast<RegistroTerminais *>(this)->carregarSeNecessario();
    QList<TerminalRegistrado> lista;
    lista.reserve(m_entradas.size());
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
    carregarSeNecessario();
    const QString alvo = limparValorCabecalho(macOuNome);
    const QString mac = normalizarMac(alvo);
    QStringList chaves;
    QStringList nomes;
    for (auto it = m_entradas.cbegin(); it != m_entradas.cend(); ++it) {
        const TerminalRegistrado &t = it->terminal;
        if ((!t.mac.isEmpty() && t.mac == mac) ||
            (!t.nome.isEmpty() && t.nome.compare(alvo, Qt::CaseInsensitive) == 0)) {
            chaves << it.key();
            nomes << (t.nome.isEmpty() ? t.mac : t.nome);
        }
    }
    for (const QString &chave : std::as_const(chaves))
        remover(chave);
    if (!chaves.isEmpty())
        emit listaAlterada();
    return nomes;
}

bool RegistroTerminais::esquecerChave(const QString &chave)
{
    carregarSeNecessario();
    if (!m_entradas.contains(chave))
        return false;
    remover(chave);
    emit listaAlterada();
    return true;
}

bool RegistroTerminais::gravarAgora()
{
    m_gravacao.stop();
    if (m_alterados.isEmpty() && m_removidos.isEmpty())
        return true;
    QList<TerminalRegistrado> registros;
    registros.reserve(m_alterados.size());
    for (const QString &chave : std::as_const(m_alterados)) {
        if (const auto it = m_entradas.constFind(chave); it != m_entradas.cend())
            registros << it->terminal;
    }
    const QStringList removidos(m_removidos.cbegin(), m_removidos.cend());
    m_alterados.clear();
    m_removidos.clear();
    const QString textoFalha = u"Falha ao gravar o registro de terminais."_s;
    try {
        FilaEscrita::instancia().escrever(textoFalha, [registros, removidos] {
            DaoTerminalRegistrado dao;
            dao.initTable();
            dao.gravar(registros, removidos);
        });
    } catch (const std::exception &falha) {
        logger().e(textoFalha, textoDaFalha(falha));
        return false;
    }
    return true;
}

void RegistroTerminais::reiniciarParaTestes()
{
    m_gravacao.stop();
    m_entradas.clear();
    m_ordem.clear();
    m_alterados.clear();
    m_removidos.clear();
    m_limite = kLimitePadrao;
    m_carregado = false;
}
