#include "controller/midiasNaoUtilizadas.h"

#include "base/Excecao.h"
#include "logs/loggers.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/arquivosUtils.h"
#include "pacote/pastaDados.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

QCoro::Task<QStringList> midiasEmUsoParaLimpeza()
{
    const QString recusa =
        QStringLiteral("As campanhas não puderam ser lidas; nenhum arquivo foi excluído. ");
    CampanhasLidas lidas;
    try {
        lidas = co_await lerCampanhasDoCSV();
    } catch (const std::exception &falha) {
        throw Excecao(recusa + textoDaFalha(falha));
    }
    // A campaign the schedule file does not name is as much a sign of a damaged file as a
    // schedule without its campaign.
    for (const CampanhaPtr &campanha : std::as_const(lidas.campanhas)) {
        if (campanha->agenda.nomeCampanha != campanha->nomeCampanha)
            lidas.avisos << ArquivosCampanha::kAgendamento + QStringLiteral(": a campanha \"") +
                                campanha->nomeCampanha + QStringLiteral("\" não tem agendamento.");
    }
    if (!lidas.avisos.isEmpty()) {
        QString texto = recusa + lidas.avisos.constFirst();
        if (lidas.avisos.size() > 1)
            texto += QStringLiteral(" (e mais %1 aviso(s))").arg(lidas.avisos.size() - 1);
        throw Excecao(texto);
    }
    QStringList nomes;
    QSet<QString> vistos;
    for (const CampanhaPtr &campanha : std::as_const(lidas.campanhas)) {
        for (const Multimidia &midia : campanha->listMultimidia) {
            if (!vistos.contains(midia.nomeArquivo)) {
                vistos.insert(midia.nomeArquivo);
                nomes << midia.nomeArquivo;
            }
        }
    }
    co_return nomes;
}

QStringList arquivosNaoUtilizados(const QString &pasta, const QStringList &emUso)
{
    const QSet<QString> usados(emUso.begin(), emUso.end());
    QStringList oferecer;
    for (const QString &nome : getDirectoryFilesNames(pasta)) {
        if (nome != PastaDados::kMarcador && !usados.contains(nome))
            oferecer << nome;
    }
    return oferecer;
}

QStringList excluirTask(const QStringList &nomes, const QString &pasta)
{
    QStringList excluidos;
    for (const QString &nome : nomes) {
        const QString caminho = juntarPaths(pasta, nome);
        if (QFile::remove(caminho))
            excluidos << nome;
        else
            logger().e(QStringLiteral("Não foi possível excluir o arquivo: ") + caminho);
    }
    return excluidos;
}
