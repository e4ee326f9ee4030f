/*
 * Draws one catalogue entry as a row and turns presses on its two buttons into catalogue calls.
 * The constructor copies the entry, works out once whether it is the active one, and derives the
 * tint, icon, tool tip, screen reader state and terminal text from that result. The handlers do
 * not change the row itself: they change the catalogue, and the row is replaced when the screen
 * draws again. An exception from either call ends in the handler as a log line and a toast.
 */
#include "screens/atualizacao/AtualizacaoWidget.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "base/Excecao.h"
#include "logs/loggers.h"
#include "terminais/RegistroTerminais.h"
#include "terminais/estadoTerminal.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/acessibilidade.h"
#include "widgedsUteis/toast_uteis.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *botaoIcone(const QString &icone, const QColor &cor, const QString &nome, QWidget *pai)
{
    auto *botao = new QToolButton(pai);
    botao->setObjectName(nome);
    botao->setAutoRaise(true);
    botao->setCursor(Qt::PointingHandCursor);
    botao->setIcon(IconeMaterial::icone(icone, cor, 24));
    botao->setIconSize(QSize(24, 24));
    return botao;
}

// Builds a read-only label whose text can be selected with the mouse and copied. Plain text format
// matters because version, path and hash come from the entry: Qt would otherwise guess the format,
// and a value that looks like markup would be rendered instead of shown as it is.
QLabel *campo(const QString &texto, const QString &nome, QWidget *pai)
{
    auto *rotulo = new QLabel(texto, pai);
    rotulo->setObjectName(nome);
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return rotulo;
}

} // namespace

bool AtualizacaoWidget::estaSelecionado(const AtualizacaoDisponivel &atualizacao,
                                        const std::optional<AtualizacaoDisponivel> &selecionada)
{
    // The test for an id on the active entry is needed because two empty optionals compare equal:
    // without it, an active entry with no id would mark every row that has no id. With active id
    // 3, the row with id 3 gives true; a row with id 4 or with none gives false.
    return selecionada && selecionada->id && selecionada->id == atualizacao.id;
}

AtualizacaoWidget::AtualizacaoWidget(const AtualizacaoDisponivel &atualizacao,
                                     const std::optional<AtualizacaoDisponivel> &selecionada, QWidget *pai)
    : QFrame(pai)
    , m_atualizacao(atualizacao)
    , m_selecionado(estaSelecionado(atualizacao, selecionada))
{
    setObjectName(QStringLiteral("atualizacaoWidget"));
    QColor tinta = Tema::primaria();
    // Alpha runs from 0 to 255, so the active row gets about 24 % of the primary colour (60) and
    // the others about 11 % (28).
    tinta.setAlpha(m_selecionado ? 60 : 28);
    // HexArgb keeps the alpha in the colour text; the default name() format would drop it and
    // paint the row solid. The selector by object name limits the background to this frame, so it
    // depends on the name set above.
    setStyleSheet(QStringLiteral("QFrame#atualizacaoWidget { background: %1; border-radius: 8px; }"
                                 "QLabel { background: transparent; color: #263238; }")
                      .arg(tinta.name(QColor::HexArgb)));

    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(8, 4, 8, 8);
    coluna->setSpacing(0);

    auto *linha1 = new QHBoxLayout();
    linha1->setSpacing(0);
    m_selecionar = botaoIcone(
        m_selecionado ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
        m_selecionado ? QColor(0x15, 0x65, 0xC0) : Tema::primaria(), QStringLiteral("botaoSelecionar"), this);
    m_selecionar->setToolTip(m_selecionado ? QStringLiteral("Atualização ativa")
                                           : QStringLiteral("Usar esta atualização"));
    // A check box to a screen reader, checked for the active update (the icon shows it on screen).
    Acessibilidade::definirPapel(m_selecionar, QAccessible::CheckBox);
    Acessibilidade::definirMarcado(m_selecionar, m_selecionado);
    m_selecionar->setAccessibleName(QStringLiteral("Usar a atualização da versão ") + atualizacao.versao);
    linha1->addWidget(m_selecionar);
    linha1->addSpacing(4);
    auto *versao = campo(QStringLiteral("Versao: ") + atualizacao.versao, QStringLiteral("versao"), this);
    QFont negrito = versao->font();
    negrito.setBold(true);
    versao->setFont(negrito);
    linha1->addWidget(versao);
    linha1->addSpacing(16);
    // An entry without an id still gets the label, with nothing after the colon; a missing path or
    // hash is handled the same way.
    linha1->addWidget(
        campo(QStringLiteral("id: ") + (atualizacao.id ? QString::number(*atualizacao.id) : QString()),
              QStringLiteral("id"), this));
    linha1->addSpacing(16);
    // Stretch 1 gives the file name the spare width, which pushes the delete button to the right
    // edge.
    linha1->addWidget(campo(QStringLiteral("Arquivo: ") + atualizacao.path.value_or(QString()),
                            QStringLiteral("arquivo"), this),
                      1);
    m_deletar =
        botaoIcone(QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28), QStringLiteral("botaoDeletar"), this);
    m_deletar->setToolTip(QStringLiteral("Remover"));
    m_deletar->setAccessibleName(QStringLiteral("Remover a atualização da versão ") + atualizacao.versao);
    linha1->addWidget(m_deletar);
    coluna->addLayout(linha1);

    auto *linha2 = new QHBoxLayout();
    linha2->setSpacing(0);
    // Lines the hash up under the version text.
    linha2->addSpacing(m_selecionar->sizeHint().width() + 4);
    auto *hash =
        campo(QStringLiteral("Hash: ") + atualizacao.hash.value_or(QString()), QStringLiteral("hash"), this);
    hash->setStyleSheet(QStringLiteral("color: #546E7A;"));
    linha2->addWidget(hash, 1);
    coluna->addLayout(linha2);

    auto *linha3 = new QHBoxLayout();
    linha3->setSpacing(0);
    linha3->addSpacing(m_selecionar->sizeHint().width() + 4);
    // Counted once, while the row is built, from the terminals registered at that moment. The
    // label is not kept in a member, so a later change shows only when the screen builds the row
    // again.
    const ContagemFirmware contagem =
        contarFirmware(RegistroTerminais::instancia().terminais(), atualizacao.versao);
    auto *terminais =
        campo(textoContagemFirmware(contagem, m_selecionado), QStringLiteral("terminaisNaVersao"), this);
    terminais->setStyleSheet(QStringLiteral("color: #37474F;"));
    linha3->addWidget(terminais, 1);
    coluna->addLayout(linha3);

    connect(m_selecionar, &QToolButton::clicked, this, &AtualizacaoWidget::aoSelecionar);
    connect(m_deletar, &QToolButton::clicked, this, &AtualizacaoWidget::aoDeletar);
}

void AtualizacaoWidget::aoSelecionar()
{
    // The catalogue notifies and the screen draws this row anew; this one is dropped later.
    ControleAtualizacaoKVN42 &catalogo = ControleAtualizacaoKVN42::instancia();
    // Asks the catalogue for the current selection instead of relying on m_selecionado, which
    // dates from when the row was drawn. The answer decides the direction of the toggle below: a
    // press on the active entry passes nullopt and clears the selection, a press on another entry
    // passes that entry.
    const bool ativa = estaSelecionado(m_atualizacao, catalogo.atualizacaoSelecionada());
    try {
        catalogo.SelecionarAtualizacaoAtiva(ativa ? std::nullopt
                                                  : std::optional<AtualizacaoDisponivel>(m_atualizacao));
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao selecionar a atualização ativa. - ") + textoDaFalha(falha));
        displayErrorToast(QStringLiteral("Falha ao selecionar a atualização."));
    }
}

void AtualizacaoWidget::aoDeletar()
{
    // Nothing is removed from the layout here. If the call throws, the row stays as it is and the
    // user sees the toast.
    try {
        ControleAtualizacaoKVN42::instancia().DeletarAtualizacaoDisponivel(m_atualizacao);
    } catch (const std::exception &falha) {
        logger().e(QStringLiteral("Falha ao remover a atualização. - ") + textoDaFalha(falha));
        displayErrorToast(QStringLiteral("Falha ao remover a atualização."));
    }
}
