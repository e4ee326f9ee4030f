/*
 * Shows the registered terminals as a scrolling list of rows, with a summary line and a shop
 * filter above it. The data flows one way: atualizar() takes a snapshot from the register,
 * textosDe() turns each terminal into display texts, and a TerminalLinha shows them. A redraw
 * comes from the periodic timer, from a filter choice, or from register and alert signals gathered
 * by a zero-delay timer. Rows are reused through m_linhas, keyed by the terminal's chave, and one
 * is dropped once its terminal is no longer shown. Forgetting a terminal goes through a
 * confirmation, then the register, then another redraw.
 */
#include "screens/terminais/TelaTerminais.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "logs/loggers.h"
#include "satisfacao/AlertaSatisfacao.h"
#include "screens/terminais/TerminalLinha.h"
#include "servidor/ServidorKVNRetaguarda.h"
#include "terminais/RegistroTerminais.h"
#include "terminais/estadoTerminal.h"
#include "widgedsUteis/DecoracaoContainerS.h"
#include "widgedsUteis/FolgaAvisos.h"
#include "widgedsUteis/dialogs_uteis.h"
#include "widgedsUteis/toast_uteis.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Offline leaves the switch by break and shares the final return, so a value matching no case gets
// the same red.
QColor corDoEstado(EstadoConexao estado)
{
    switch (estado) {
    case EstadoConexao::Online:
        return QColor(0x2E, 0x7D, 0x32);
    case EstadoConexao::SemContato:
        return QColor(0xFF, 0x8F, 0x00);
    case EstadoConexao::Offline:
        break;
    }
    return QColor(0xC6, 0x28, 0x28);
}

// Zero or a negative value means the event has not happened and gives "nunca"; other values are
// epoch milliseconds shown in local time.
QString momento(qint64 ms)
{
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toString(u"dd/MM/yyyy HH:mm:ss"_s) : u"nunca"_s;
}

// Works only from its arguments, the current date and the satisfaction alert. An ativa of nullopt
// means no firmware update is selected. The caller passes the same agora for each row, so states
// and ages within one redraw agree.
TerminalLinha::Textos textosDe(const TerminalRegistrado &t, const VersoesPacotes &atuais,
                               const std::optional<QString> &ativa, qint64 agora)
{
    TerminalLinha::Textos x;
    const EstadoConexao estado = estadoConexao(t.ultimoContato, agora);
    const EstadoDados dados = estadoDados(t, atuais);
    x.chave = t.chave;
    x.nome = t.nome;
    x.loja = t.loja;
    x.estado = textoEstadoConexao(estado);
    x.cor = corDoEstado(estado);
    x.firmware = t.versaoFirmware.isEmpty() ? u"Firmware desconhecido"_s : u"Firmware "_s + t.versaoFirmware;
    // An empty judgement adds nothing, so the firmware text never ends in empty parentheses.
    const QString julgamento = textoEstadoFirmware(estadoFirmware(t.versaoFirmware, ativa));
    if (!julgamento.isEmpty())
        x.firmware += u" ("_s + julgamento + u')';
    x.ip = t.ip.isEmpty() ? u"IP desconhecido"_s : u"IP "_s + t.ip;
    x.vistoHa = textoVistoHa(t.ultimoContato, agora);
    x.dados = dados.texto();
    x.dadosEmDia = dados.tipo == EstadoDados::Tipo::Atualizados;
    QStringList detalhes{u"MAC: "_s + (t.mac.isEmpty() ? u"desconhecido"_s : t.mac),
                         u"Primeiro contato: "_s + momento(t.primeiroContato),
                         u"Última consulta de status: "_s + momento(t.ultimoStatus)};
    for (int i = 0; i < kQuantidadePacotes; ++i) {
        const QString &tomado = t.pacotes[size_t(i)];
        // Three outcomes: no recorded download, up to date, or outdated. A package with no current
        // version counts as up to date, since there is nothing to compare with: a terminal holding
        // "a1" is "atualizado" against "" or "a1", but "desatualizado" against "b2".
        const QString estadoPacote = tomado.isEmpty() ? u"sem registro de download"_s
                                     : (atuais[size_t(i)].isEmpty() || tomado == atuais[size_t(i)])
                                         ? u"atualizado"_s
                                         : u"desatualizado"_s;
        detalhes << u"Pacote "_s + nomePacoteTerminal(PacoteTerminal(i)) + u": "_s + estadoPacote;
    }
    if (!t.firmwareServido.isEmpty())
        detalhes << u"Firmware enviado: "_s + t.firmwareServido + u" em "_s + momento(t.firmwareServidoEm);
    // Votes are looked up by the local date in ISO form (yyyy-MM-dd), so the count starts again at
    // local midnight.
    const int votos = t.votosNoDia(QDate::currentDate().toString(Qt::ISODate));
    detalhes << u"Votos hoje: %1"_s.arg(votos);
    // A grade of zero stands for no vote yet and leaves the line out.
    if (t.ultimoVoto > 0)
        detalhes << u"Último voto: nota %1 em "_s.arg(t.ultimoVoto) + momento(t.ultimoVotoEm);
    x.detalhes = detalhes.join(u'\n');
    // The alert is looked up by name and MAC, not by chave; without an alert the text is empty.
    x.alertaSatisfacao = AlertaSatisfacao::instancia().textoAlertaTerminal(t.nome, t.mac).value_or(QString());
    return x;
}
} // namespace

TelaTerminais::TelaTerminais(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(u"telaTerminais"_s);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *container = new ContainerPadrao(this);
    raiz->addWidget(container);
    QVBoxLayout *c = container->conteudo();

    auto *topo = new QHBoxLayout();
    m_resumo = new QLabel(container);
    m_resumo->setObjectName(u"resumoTerminais"_s);
    m_resumo->setWordWrap(true);
    QFont f = m_resumo->font();
    f.setPixelSize(16);
    f.setBold(true);
    m_resumo->setFont(f);
    m_resumo->setStyleSheet(u"color: #37474F; background: transparent;"_s);
    topo->addWidget(m_resumo, 1);
    m_filtroLoja = new QComboBox(container);
    m_filtroLoja->setObjectName(u"filtroLoja"_s);
    m_filtroLoja->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_filtroLoja->setMaximumWidth(280);
    m_filtroLoja->hide();
    topo->addWidget(m_filtroLoja);
    c->addLayout(topo);
    c->addSpacing(12);

    auto *rolagem = new QScrollArea(container);
    rolagem->setObjectName(u"rolagemTerminais"_s);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    rolagem->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto *conteudo = new QWidget();
    conteudo->setObjectName(u"listaTerminais"_s);
    conteudo->setStyleSheet(u"QWidget#listaTerminais { background: transparent; }"_s);
    auto *colunaLista = new QVBoxLayout(conteudo);
    colunaLista->setContentsMargins(0, 0, 0, 0);
    colunaLista->setSpacing(0);
    // This inner layout holds nothing but rows, so a position in it equals a row number, which
    // atualizar() relies on when it compares indexOf() with its loop counter. The omitted-rows
    // note, the empty hint and the stretch stay in colunaLista for that reason.
    m_lista = new QVBoxLayout();
    m_lista->setContentsMargins(0, 0, 0, 0);
    m_lista->setSpacing(8);
    colunaLista->addLayout(m_lista);
    m_excedente = new QLabel(conteudo);
    m_excedente->setObjectName(u"linhasOmitidas"_s);
    m_excedente->setStyleSheet(u"color: #757575; background: transparent;"_s);
    m_excedente->hide();
    colunaLista->addWidget(m_excedente);
    m_dicaVazia = new QLabel(u"Nenhum terminal ainda. Os terminais aparecem aqui quando contatam o servidor "
                             u"na porta 8000."_s,
                             conteudo);
    m_dicaVazia->setObjectName(u"dicaListaVazia"_s);
    m_dicaVazia->setAlignment(Qt::AlignCenter);
    m_dicaVazia->setWordWrap(true);
    QFont fd = m_dicaVazia->font();
    fd.setPixelSize(16);
    m_dicaVazia->setFont(fd);
    m_dicaVazia->setStyleSheet(u"color: #757575; background: transparent;"_s);
    colunaLista->addSpacing(8);
    colunaLista->addWidget(m_dicaVazia);
    colunaLista->addStretch(1);
    rolagem->setWidget(conteudo);
    new FolgaAvisos(rolagem, colunaLista);
    c->addWidget(rolagem, 1);

    // activated fires only on a choice by the user, so the filter changes made inside atualizar()
    // do not call it again.
    connect(m_filtroLoja, &QComboBox::activated, this, [this] { atualizar(); });
    // A new terminal shows at once; bursts of them are drawn once per loop turn.
    m_imediato.setSingleShot(true);
    m_imediato.setInterval(0);
    connect(&m_imediato, &QTimer::timeout, this, &TelaTerminais::atualizar);
    connect(&RegistroTerminais::instancia(), &RegistroTerminais::terminalNovo, this,
            &TelaTerminais::agendarAtualizacao);
    connect(&RegistroTerminais::instancia(), &RegistroTerminais::listaAlterada, this,
            &TelaTerminais::agendarAtualizacao);
    // A terminal entering or leaving the satisfaction alert shows at once.
    connect(&AlertaSatisfacao::instancia(), &AlertaSatisfacao::estadoMudou, this,
            &TelaTerminais::agendarAtualizacao);
    // The periodic redraw is needed even when the register is unchanged: connection states and
    // "seen ago" texts depend on the time passed since the last contact.
    m_relogio.setInterval(kIntervaloAtualizacaoMs);
    connect(&m_relogio, &QTimer::timeout, this, [this] {
        // Terminals served by another process (a "servidor" command) reach this one through
        // the database.
        if (!ServidorKVNRetaguarda::getInstancia().emExecucao())
            RegistroTerminais::instancia().recarregarEmSegundoPlano();
        atualizar();
    });
    m_relogio.start();
    // Fills the list at once instead of after the first interval. It must come after the widgets
    // and layouts above, which it uses without null checks.
    atualizar();
}

// Ten signals in one turn of the event loop start the timer once and lead to one atualizar(),
// after the handlers that raised them have returned.
void TelaTerminais::agendarAtualizacao()
{
    if (!m_imediato.isActive())
        m_imediato.start();
}

// Returns the rows in the order shown on screen, read from the layout because m_linhas is keyed by
// chave and does not hold that order.
QList<TerminalLinha *> TelaTerminais::linhas() const
{
    QList<TerminalLinha *> lista;
    for (int i = 0; i < m_lista->count(); ++i) {
        if (auto *linha = qobject_cast<TerminalLinha *>(m_lista->itemAt(i)->widget()))
            lista << linha;
    }
    return lista;
}

// One full pass over a snapshot: rebuild the filter if the shops changed, count the visible
// terminals, place their rows, then remove the leftovers. The order matters, because the filter
// decides what is counted and the set of placed rows decides what is removed.
void TelaTerminais::atualizar()
{
    const QList<TerminalRegistrado> todos = RegistroTerminais::instancia().terminais();
    // Read once, so the summary and the rows judge each terminal against the same instant.
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    const VersoesPacotes atuais = versoesPacotesAtuais();
    std::optional<QString> ativa;
    if (const auto &selecionada = ControleAtualizacaoKVN42::instancia().atualizacaoSelecionada())
        ativa = selecionada->versao;

    // Shops for the filter, shown only when there is more than one.
    QStringList lojas;
    for (const TerminalRegistrado &t : todos) {
        if (!lojas.contains(t.loja))
            lojas << t.loja;
    }
    std::sort(lojas.begin(), lojas.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    // Index 0 is "all shops". The index is tested rather than the text, because an empty shop name
    // is a real choice, shown as "(sem loja)".
    const QString lojaEscolhida =
        m_filtroLoja->currentIndex() > 0 ? m_filtroLoja->currentData().toString() : QString();
    // If the chosen shop has no terminals left, the filter falls back to all shops instead of
    // showing an empty list.
    const bool filtrar = m_filtroLoja->currentIndex() > 0 && lojas.contains(lojaEscolhida);
    {
        const QSignalBlocker bloqueio(m_filtroLoja);
        QStringList atuaisNoFiltro;
        for (int i = 1; i < m_filtroLoja->count(); ++i)
            atuaisNoFiltro << m_filtroLoja->itemData(i).toString();
        // Rebuilt only when the shops differ. The choice was copied before clear() and is found
        // again by its data, since its index may have moved.
        if (atuaisNoFiltro != lojas) {
            m_filtroLoja->clear();
            m_filtroLoja->addItem(u"Todas as lojas"_s);
            for (const QString &loja : std::as_const(lojas))
                m_filtroLoja->addItem(loja.isEmpty() ? u"(sem loja)"_s : loja, loja);
            m_filtroLoja->setCurrentIndex(filtrar ? m_filtroLoja->findData(lojaEscolhida) : 0);
        }
        m_filtroLoja->setVisible(lojas.size() > 1);
    }

    ResumoTerminais resumo;
    QList<const TerminalRegistrado *> visiveis;
    for (const TerminalRegistrado &t : todos) {
        if (filtrar && t.loja != lojaEscolhida)
            continue;
        // Counted before the row limit applies, so the summary also covers terminals whose rows
        // are omitted.
        resumo.contar(estadoConexao(t.ultimoContato, agora), estadoDados(t, atuais));
        visiveis << &t;
    }
    const qsizetype total = visiveis.size();
    m_resumo->setText(total == 0 ? u"Terminais"_s : resumo.texto());
    m_dicaVazia->setVisible(todos.isEmpty());

    // Rows are kept by terminal and only moved or retold, so the list does not flicker.
    const qsizetype mostradas = qMin<qsizetype>(total, kMaximoLinhas);
    QSet<QString> presentes;
    for (qsizetype i = 0; i < mostradas; ++i) {
        const TerminalRegistrado &t = *visiveis[i];
        presentes.insert(t.chave);
        TerminalLinha *linha = m_linhas.value(t.chave);
        if (!linha) {
            linha = new TerminalLinha(m_lista->parentWidget());
            connect(linha, &TerminalLinha::esquecerPedido, this, &TelaTerminais::esquecer);
            m_linhas.insert(t.chave, linha);
        }
        linha->mostrar(textosDe(t, atuais, ativa, agora));
        // A new row has index -1 and is inserted; a misplaced one is taken out first. Going from
        // A, B, C to C, A, B moves only C: once it sits at 0, A and B already match 1 and 2.
        if (m_lista->indexOf(linha) != i) {
            m_lista->removeWidget(linha);
            m_lista->insertWidget(int(i), linha);
        }
        linha->show();
    }
    // Rows not placed in this pass go: forgotten terminals, those filtered out and those past the
    // limit. deleteLater() defers destruction to the event loop, so a row is not destroyed while
    // one of its own signals may still be running.
    for (auto it = m_linhas.begin(); it != m_linhas.end();) {
        if (!presentes.contains(it.key())) {
            m_lista->removeWidget(it.value());
            it.value()->deleteLater();
            it = m_linhas.erase(it);
        } else {
            ++it;
        }
    }
    m_excedente->setVisible(total > mostradas);
    if (total > mostradas)
        m_excedente->setText(
            u"Mostrando os %1 vistos mais recentemente de %2 terminais."_s.arg(mostradas).arg(total));
}

void TelaTerminais::esquecer(const QString &chave, const QString &nome)
{
    const QString quem = nome.isEmpty() ? u"este terminal"_s : u"o terminal \u201C"_s + nome + u"\u201D"_s;
    // The name came from the network: escaped inside markup of our own, so it shows as typed.
    displayActionDialog(
        this, u"Esquecer terminal"_s,
        u"<p>Esquecer "_s + quem.toHtmlEscaped() +
            u"? Ele volta à lista se contatar o servidor de novo.</p>"_s,
        [this, chave] {
            RegistroTerminais &registro = RegistroTerminais::instancia();
            // When the register reports that nothing was forgotten, the list is redrawn without a
            // write or a success message.
            if (!registro.esquecerChave(chave)) {
                atualizar();
                return;
            }
            // Written by the register's worker; a failure there is logged and retried.
            registro.gravarAgora();
            displaySuccessToast(u"Terminal esquecido."_s);
            atualizar();
        },
        u"Esquecer"_s, u"Cancelar"_s);
}
