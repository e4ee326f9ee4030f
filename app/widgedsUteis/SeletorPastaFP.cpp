/*
 * Offers a button that asks for a folder and hands the chosen path to the callback given at
 * construction. The choice is only passed on: m_pastaAtual keeps its first value, so storing the
 * new folder is up to the callback.
 */
#include "widgedsUteis/SeletorPastaFP.h"

#include "logs/loggers.h"
#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/seletores_uteis.h"

#include <QHBoxLayout>
#include <QPushButton>

SeletorPastaFP::SeletorPastaFP(std::optional<QString> pastaAtual, QString pastaInicial,
                               std::function<void(const QString &)> aoSelecionar, QWidget *pai)
    : QFrame(pai)
    , m_pastaAtual(std::move(pastaAtual))
    , m_pastaInicial(std::move(pastaInicial))
    , m_aoSelecionar(std::move(aoSelecionar))
{
    setObjectName(QStringLiteral("seletorPastaFP"));
    // The selector names this object, so the rule does not reach child widgets. It must match the
    // object name set above.
    setStyleSheet(QStringLiteral("QFrame#seletorPastaFP { border-radius: 10px; }"));
    auto *linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 8, 0, 0);
    m_botao = new QPushButton(IconeMaterial::icone(QStringLiteral("folder"), QColor(0x37, 0x47, 0x4F)),
                              QStringLiteral("Selecionar Pasta"), this);
    m_botao->setObjectName(QStringLiteral("botaoSelecionarPasta"));
    // Tema::folhaEstilo() selects raised buttons by this property; without it the button does not
    // match those rules.
    m_botao->setProperty("elevado", true);
    linha->addWidget(m_botao);
    linha->addStretch(1);
    connect(m_botao, &QPushButton::clicked, this, &SeletorPastaFP::_onClickSelecionar);
}

void SeletorPastaFP::_onClickSelecionar()
{
    logger().i(QStringLiteral("Clicado para selecionar pasta"));
    // The current folder wins over the initial one whenever it is set, even if it holds an empty
    // text.
    const std::optional<QString> escolhida =
        escolherPasta(this, QStringLiteral("Selecionar Pasta"), m_pastaAtual.value_or(m_pastaInicial));
    // No choice ends here and the callback is not called.
    if (!escolhida) {
        logger().i(QStringLiteral("Nenhuma pasta escolhida."));
        return;
    }
    logger().i(QStringLiteral("Pasta escolhida foi [") + *escolhida + QStringLiteral("]."));
    if (m_aoSelecionar)
        m_aoSelecionar(*escolhida);
}
