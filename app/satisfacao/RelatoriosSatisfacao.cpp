#include "satisfacao/RelatoriosSatisfacao.h"

#include "logs/loggers.h"
#include "satisfacao/contarVotos.h"

#include <QThreadPool>

namespace {
class PoolRelatorios : public QThreadPool
{
public:
    PoolRelatorios() { setMaxThreadCount(1); }
};
} // namespace

QThreadPool &poolRelatorios()
{
    // Destroyed at exit after waiting for a count still running (the screen cancels its own).
    static PoolRelatorios pool;
    return pool;
}

std::optional<RelatoriosSatisfacao> calcularRelatoriosSatisfacao(const QDateTime &inicio,
                                                                 const QDateTime &fim,
                                                                 const std::atomic_bool *cancelar,
                                                                 const QString &caminhoBanco)
{
    ConexaoLeitura conexao(caminhoBanco);
    const std::optional<ContagemVotos> contagem = contarVotos(conexao, inicio, fim, cancelar);
    if (!contagem)
        return std::nullopt;
    for (const VotoIgnorado &voto : contagem->ignoradosDia)
        logger().w(linhaVotoIgnorado(voto.id, voto.motivo));
    for (const VotoIgnorado &voto : contagem->ignoradosHora)
        logger().w(linhaVotoIgnorado(voto.id, voto.motivo));
    RelatoriosSatisfacao relatorios;
    relatorios.dia.definirContagens(contagem->porDia);
    relatorios.hora.definirContagens(contagem->porHora);
    return relatorios;
}
