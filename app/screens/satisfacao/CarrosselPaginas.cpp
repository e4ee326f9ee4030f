/*
 * Every change of page, by arrow, dot or call, ends in the stack's currentChanged signal, which
 * restyles the dots and emits paginaMudou; the methods that move only choose an index. Page and
 * dot share that index: adicionarPagina adds one of each, and nothing here removes or reorders
 * them.
 */
#include "screens/satisfacao/CarrosselPaginas.h"

#include "widgedsUteis/IconeMaterial.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/acessibilidade.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QPushButton *seta(const QString &icone, QWidget *pai)
{
    auto *botao = new QPushButton(pai);
    botao->setIcon(IconeMaterial::icone(icone, Tema::primaria(), 32));
    botao->setIconSize(QSize(32, 32));
    botao->setFixedSize(44, 44);
    botao->setCursor(Qt::PointingHandCursor);
    botao->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 22px; background: transparent; }"
                       "QPushButton:hover { background: rgba(96, 125, 139, 40); }"
                       "QPushButton:pressed { background: rgba(96, 125, 139, 80); }"));
    return botao;
}
} // namespace

CarrosselPaginas::CarrosselPaginas(QWidget *pai)
    : QWidget(pai)
{
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(6);

    auto *linha = new QHBoxLayout();
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(4);
    m_anterior = seta(QStringLiteral("chevron_left"), this);
    m_anterior->setObjectName(QStringLiteral("carrosselAnterior"));
    m_anterior->setToolTip(QStringLiteral("Página anterior"));
    m_proxima = seta(QStringLiteral("chevron_right"), this);
    m_proxima->setObjectName(QStringLiteral("carrosselProxima"));
    m_proxima->setToolTip(QStringLiteral("Próxima página"));
    m_paginas = new QStackedWidget(this);
    linha->addWidget(m_anterior, 0, Qt::AlignVCenter);
    linha->addWidget(m_paginas, 1);
    linha->addWidget(m_proxima, 0, Qt::AlignVCenter);
    coluna->addLayout(linha, 1);

    m_linhaPontos = new QWidget(this);
    auto *pontos = new QHBoxLayout(m_linhaPontos);
    pontos->setContentsMargins(0, 0, 0, 0);
    pontos->setSpacing(8);
    // Two stretches keep the dots centred; adicionarPagina relies on the second one staying last.
    pontos->addStretch(1);
    pontos->addStretch(1);
    coluna->addWidget(m_linhaPontos);

    connect(m_anterior, &QPushButton::clicked, this, &CarrosselPaginas::anterior);
    connect(m_proxima, &QPushButton::clicked, this, &CarrosselPaginas::proxima);
    connect(m_paginas, &QStackedWidget::currentChanged, this, [this](int indice) {
        atualizarPontos();
        emit paginaMudou(indice);
    });
}

void CarrosselPaginas::adicionarPagina(QWidget *pagina)
{
    // The stack makes its first page current at once, so currentChanged fires here while that page
    // has no dot yet. The atualizarPontos call at the end is what styles the new dot.
    m_paginas->addWidget(pagina);
    auto *ponto = new QPushButton(m_linhaPontos);
    ponto->setObjectName(QStringLiteral("pontoPagina"));
    ponto->setFixedSize(12, 12);
    ponto->setCursor(Qt::PointingHandCursor);
    // Taken before the dot is appended, so it equals the page's index: the third page gets 2 and
    // the tooltip "Página 3".
    const int indice = m_pontos.size();
    // To a screen reader the dots are a group of radio buttons named after their pages.
    const QString titulo = pagina->accessibleName();
    // The accessible name is read just once, so a page has to have it before being added; a later
    // change does not reach the dot.
    ponto->setToolTip(QStringLiteral("Página %1").arg(indice + 1) +
                      (titulo.isEmpty() ? QString() : QStringLiteral(": ") + titulo));
    Acessibilidade::definirPapel(ponto, QAccessible::RadioButton);
    connect(ponto, &QPushButton::clicked, this, [this, indice] { irPara(indice); });
    auto *linha = static_cast<QHBoxLayout *>(m_linhaPontos->layout());
    // Inserts before the closing stretch: with only the two stretches count() is 2 and the first
    // dot goes to position 1.
    linha->insertWidget(linha->count() - 1, ponto);
    m_pontos << ponto;
    atualizarPontos();
}

int CarrosselPaginas::paginaAtual() const
{
    return m_paginas->currentIndex();
}

int CarrosselPaginas::quantidade() const
{
    return m_paginas->count();
}

// Counts the gap and the row of dots but no margins, since the constructor sets them to zero.
int CarrosselPaginas::alturaParaPagina(int alturaPagina) const
{
    return alturaPagina + layout()->spacing() + m_linhaPontos->sizeHint().height();
}

void CarrosselPaginas::irPara(int indice)
{
    // An index out of range is ignored, and the current one causes no signal.
    if (indice >= 0 && indice < m_paginas->count())
        m_paginas->setCurrentIndex(indice);
}

void CarrosselPaginas::proxima()
{
    // The check avoids a modulo by zero without pages. From the last of 4 pages, (3 + 1) % 4 gives
    // 0.
    if (m_paginas->count() > 0)
        irPara((paginaAtual() + 1) % m_paginas->count());
}

void CarrosselPaginas::anterior()
{
    // Adding the count first keeps the value from going negative: on page 0 of 4, (0 + 4 - 1) % 4
    // gives 3.
    if (m_paginas->count() > 0)
        irPara((paginaAtual() + m_paginas->count() - 1) % m_paginas->count());
}

void CarrosselPaginas::atualizarPontos()
{
    for (int i = 0; i < m_pontos.size(); ++i) {
        const bool atual = i == paginaAtual();
        Acessibilidade::definirMarcado(m_pontos[i], atual);
        m_pontos[i]->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 6px; background: %1; }")
                .arg(atual ? Tema::primaria().name() : QStringLiteral("#CFD8DC")));
    }
}
