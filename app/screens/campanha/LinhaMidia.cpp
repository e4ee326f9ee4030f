#include "screens/campanha/LinhaMidia.h"

#include "model/campanha/Avisos.h"
#include "screens/campanha/RotuloElidido.h"
#include "screens/campanha/estiloCampanha.h"
#include "widgedsUteis/AvisoTooltipUtil.h"

#include <QHBoxLayout>
#include <QToolButton>

LinhaMidia::LinhaMidia(const Multimidia &midia, std::function<void(const Multimidia &)> aoRemover,
                       QWidget *pai)
    : QWidget(pai)
    , m_midia(midia)
{
    setObjectName(QStringLiteral("linhaMidia"));
    m_linha = new QHBoxLayout(this);
    m_linha->setContentsMargins(0, 0, 0, 0);
    m_aviso = new AvisoTooltipUtil(midia, this);
    m_linha->addWidget(m_aviso);
    auto *arquivo = new RotuloElidido(midia.nomeArquivo, this);
    arquivo->setObjectName(QStringLiteral("nomeMidia"));
    arquivo->setToolTip(midia.nomeArquivo);
    EstiloCampanha::definirCorTexto(arquivo, QColor(0xEC, 0xEF, 0xF1));
    m_linha->addWidget(arquivo, 1);
    QToolButton *remover = EstiloCampanha::botaoIcone(
        QStringLiteral("delete"), QStringLiteral("Remover '") + midia.nomeArquivo + QLatin1Char('\''),
        QStringLiteral("removerMidia"), this, EstiloCampanha::corIconeMidia());
    // The entry is found by its file name, which a line keeps for its whole life.
    connect(remover, &QToolButton::clicked, this, [this, aoRemover] { aoRemover(m_midia); });
    m_linha->addWidget(remover);
}

void LinhaMidia::definirMidia(const Multimidia &midia)
{
    const bool mesmoEstado = avisoDaMidia(midia) == avisoDaMidia(m_midia);
    m_midia = midia;
    if (mesmoEstado)
        return;
    auto *novo = new AvisoTooltipUtil(midia, this);
    delete m_linha->replaceWidget(m_aviso, novo);
    // Deleted later: a click on it may be showing its explanation dialog right now. It stays a
    // child until then: taking it out of the window walks the window's whole focus chain, which
    // a finished check of a long list would do a thousand times.
    m_aviso->hide();
    m_aviso->deleteLater();
    m_aviso = novo;
}
