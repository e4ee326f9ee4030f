/*
 * Lets the user edit the settings of the automatic update and shows the result of its last run.
 * The stored configuration is the reference: recarregar copies it into the widgets at
 * construction, on a timer and after each finished run. Changes go the other way through
 * mudarLigada and gravarHorario, which write first and call reconsiderar only if the write
 * succeeded. The two directions must stay apart, so a reload must not set off a write.
 */
#include "screens/automatico/SecaoAtualizacaoAutomatica.h"

#include "automatico/AtualizacaoAutomatica.h"
#include "automatico/ConfiguracaoAtualizacaoAutomatica.h"
#include "base/Excecao.h"
#include "logs/loggers.h"
#include "widgedsUteis/Interruptor.h"
#include "widgedsUteis/toast_uteis.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// 30000 ms is 30 s. The timer catches changes in the stored data that execucaoConcluida does not
// announce in this window.
constexpr int kReleituraMs = 30000;

// Shared by both write handlers: the log and the toast each get the text of the failure.
void falhaAoGravar(const std::exception &falha)
{
    logger().e(u"Falha ao gravar a configuração da atualização automática - "_s + textoDaFalha(falha));
    displayErrorToast(u"Não foi possível gravar a configuração. "_s + textoDaFalha(falha));
}

} // namespace

SecaoAtualizacaoAutomatica::SecaoAtualizacaoAutomatica(QWidget *pai)
    : QWidget(pai)
{
    setObjectName(u"secaoAtualizacaoAutomatica"_s);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 8, 0, 0);
    coluna->setSpacing(6);

    auto *linhaLigada = new QHBoxLayout();
    const QString textoLigada = u"Atualizar automaticamente quando a pasta de dados mudar"_s;
    auto *rotulo = new QLabel(textoLigada, this);
    m_ligada = new Interruptor(this);
    m_ligada->setObjectName(u"atualizacaoAutomatica"_s);
    m_ligada->setAccessibleName(textoLigada);
    m_ligada->setFocusPolicy(Qt::StrongFocus);
    rotulo->setBuddy(m_ligada);
    linhaLigada->addWidget(m_ligada);
    linhaLigada->addWidget(rotulo, 1);
    coluna->addLayout(linhaLigada);

    auto *linhaHorario = new QHBoxLayout();
    m_usarHorario = new QCheckBox(u"Também todo dia às"_s, this);
    m_usarHorario->setObjectName(u"usarHorarioAutomatico"_s);
    m_usarHorario->setAccessibleName(u"Atualizar também todo dia no horário"_s);
    m_usarHorario->setFocusPolicy(Qt::StrongFocus);
    m_horario = new QTimeEdit(this);
    m_horario->setObjectName(u"horarioAutomatico"_s);
    m_horario->setDisplayFormat(u"HH:mm"_s);
    m_horario->setAccessibleName(u"Horário da atualização diária"_s);
    m_horario->setFocusPolicy(Qt::StrongFocus);
    linhaHorario->addWidget(m_usarHorario);
    linhaHorario->addWidget(m_horario);
    linhaHorario->addStretch(1);
    coluna->addLayout(linhaHorario);

    auto *quem = new QLabel(u"Feita por quem serve os terminais: esta janela com o servidor ligado, ou o "
                            u"serviço Lumivox."_s,
                            this);
    quem->setWordWrap(true);
    coluna->addWidget(quem);

    m_ultima = new QLabel(this);
    m_ultima->setObjectName(u"ultimaAtualizacaoAutomatica"_s);
    m_ultima->setWordWrap(true);
    m_ultima->setTextInteractionFlags(Qt::TextSelectableByMouse);
    coluna->addWidget(m_ultima);

    // Fills the widgets before any handler is connected, so showing the initial values cannot be
    // taken for an edit.
    recarregar();

    connect(m_ligada, &Interruptor::pedidoDeMudanca, this, &SecaoAtualizacaoAutomatica::mudarLigada);
    // toggled fires for a change made by code as well as for a click, which is why recarregar
    // blocks it.
    connect(m_usarHorario, &QCheckBox::toggled, this, [this](bool) { gravarHorario(); });
    // editingFinished comes on Enter or when the field loses focus, so a half-typed time is not
    // written.
    connect(m_horario, &QTimeEdit::editingFinished, this, &SecaoAtualizacaoAutomatica::gravarHorario);
    connect(&AtualizacaoAutomatica::instancia(), &AtualizacaoAutomatica::execucaoConcluida, this,
            &SecaoAtualizacaoAutomatica::recarregar);
    m_releitura = new QTimer(this);
    m_releitura->setInterval(kReleituraMs);
    connect(m_releitura, &QTimer::timeout, this, &SecaoAtualizacaoAutomatica::recarregar);
    m_releitura->start();
}

// Reads configuration and last result and shows them. A failed read is only logged and the widgets
// not yet updated keep what they showed; the timer tries again later.
void SecaoAtualizacaoAutomatica::recarregar()
{
    try {
        const ConfiguracaoAtualizacaoAutomatica c = ConfiguracaoAtualizacaoAutomatica::ler(true);
        m_ligada->setLigado(c.ligada);
        // Without the blocker, setChecked would emit toggled and call gravarHorario before the
        // time field is updated. With the box off, the field at 00:00 and 07:30 newly stored, the
        // reload would write 00:00 over 07:30. The blocker lasts until the end of the try block.
        const QSignalBlocker bloqueio(m_usarHorario);
        m_usarHorario->setChecked(c.horario.has_value());
        // The field keeps what is being typed; it shows the stored time only when not in use.
        if (c.horario && !m_horario->hasFocus())
            m_horario->setTime(*c.horario);
        m_horario->setEnabled(c.horario.has_value());
        m_ultima->setText(UltimaAtualizacaoAutomatica::texto(UltimaAtualizacaoAutomatica::ler(true),
                                                             QDateTime::currentDateTime()));
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao ler a configuração da atualização automática - "_s + textoDaFalha(falha));
    }
}

void SecaoAtualizacaoAutomatica::mudarLigada(bool ligada)
{
    try {
        ConfiguracaoAtualizacaoAutomatica::gravarLigada(ligada);
    } catch (const std::exception &falha) {
        falhaAoGravar(falha);
        // Leaves before setLigado and reconsiderar, so neither acts on a value that was not
        // stored.
        return;
    }
    m_ligada->setLigado(ligada);
    // When this window serves the terminals it starts or stops watching now.
    AtualizacaoAutomatica::instancia().reconsiderar();
}

void SecaoAtualizacaoAutomatica::gravarHorario()
{
    // The time is rebuilt from hour and minute alone, which drops seconds the field does not
    // display: 07:30:45 becomes 07:30:00. With the box unchecked the value is nullopt, meaning no
    // daily run.
    const std::optional<QTime> horario =
        m_usarHorario->isChecked()
            ? std::optional(QTime(m_horario->time().hour(), m_horario->time().minute()))
            : std::nullopt;
    // Follows the check box even if the write below fails; the next recarregar that succeeds puts
    // the stored state back.
    m_horario->setEnabled(horario.has_value());
    try {
        ConfiguracaoAtualizacaoAutomatica::gravarHorario(horario);
    } catch (const std::exception &falha) {
        falhaAoGravar(falha);
        return;
    }
    AtualizacaoAutomatica::instancia().reconsiderar();
}
