/*
 * Clears the advertising folder of media that no campaign names, by moving files aside. The names
 * in use come from a fresh read of the campaign files, which must be free of defects and warnings.
 * Subtracting them from a folder listing gives the candidates, which are then renamed one by one
 * into a folder made for the run. What was actually moved is carried in MidiasRemovidas, from
 * which the operator's text is built. The same subtraction also serves inside the read, to tell
 * whether the folder holds media when no campaign was found.
 */
#include "controller/midiasNaoUtilizadas.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "logs/loggers.h"
#include "model/campanha/modeloCampanhaCSV.h"
#include "pacote/arquivosUtils.h"
#include "pacote/pastaDados.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>

namespace {

const QString kPastaRemovidos = QStringLiteral(".lumivox-removidos");

// The folder of this run: named by its time, with a count when two runs share a second.
QString pastaDaExecucao(const QString &raiz)
{
    const QString base = raiz + QLatin1Char('/') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString pasta = base;
    // The first folder of a second has no suffix, so counting starts at 2: if one ending in
    // 10-00-00 exists, the next ends in 10-00-00-2, then 10-00-00-3.
    for (int n = 2; QFileInfo::exists(pasta); ++n)
        pasta = base + QLatin1Char('-') + QString::number(n);
    return pasta;
}

// Older runs beyond the newest few go; their names sort by time.
void descartarExecucoesAntigas(const QString &raiz)
{
    QStringList execucoes = QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // With seven runs the two oldest go and five stay. The name leaves the list even when its
    // folder cannot be removed, so a stubborn folder does not keep the loop going.
    while (execucoes.size() > kExecucoesGuardadas) {
        const QString antiga = QDir(raiz).filePath(execucoes.takeFirst());
        if (QDir(antiga).removeRecursively())
            logger().i(QStringLiteral("Arquivos removidos de uma limpeza antiga descartados: ") + antiga);
        else
            logger().w(QStringLiteral("Não foi possível descartar ") + antiga);
    }
}

} // namespace

QCoro::Task<QStringList> midiasEmUsoParaLimpeza()
{
    const QString recusa =
        QStringLiteral("As campanhas não puderam ser lidas; nenhum arquivo foi excluído. ");
    CampanhasLidas lidas;
    try {
        lidas = co_await lerCampanhasDoCSV();
    } catch (const std::exception &falha) {
        // The read's own failure gets the same opening as the other refusals, so the operator
        // always learns that nothing was deleted.
        throw Excecao(recusa + textoDaFalha(falha));
    }
    // A campaign the schedule file does not name is as much a sign of a damaged file as a
    // schedule without its campaign.
    for (const CampanhaPtr &campanha : std::as_const(lidas.campanhas)) {
        if (campanha->agenda.nomeCampanha != campanha->nomeCampanha)
            lidas.avisos << ArquivosCampanha::kAgendamento + QStringLiteral(": a campanha \"") +
                                campanha->nomeCampanha + QStringLiteral("\" não tem agendamento.");
    }
    // Defects come first, so one of them is quoted ahead of any warning. One defect and two
    // warnings give the defect's text followed by "(e mais 2 aviso(s))".
    const QStringList problemas = lidas.defeitos + lidas.avisos;
    if (!problemas.isEmpty()) {
        QString texto = recusa + problemas.constFirst();
        if (problemas.size() > 1)
            texto += QStringLiteral(" (e mais %1 aviso(s))").arg(problemas.size() - 1);
        throw Excecao(texto);
    }
    // Two empty files read cleanly as no campaign at all; with media in the folder that is what
    // a failed save or a power cut leaves, not a shop that wants every file gone.
    if (lidas.campanhas.isEmpty()) {
        // Passing an empty in-use list leaves everything but the marker file, so a folder holding
        // just the marker is not refused. Without a configured folder the test is skipped and the
        // answer is an empty list.
        const auto pasta = getParametroPastaPropaganda();
        if (pasta && !arquivosNaoUtilizados(getDirectoryFilesNames(*pasta), {}).isEmpty())
            throw Excecao(recusa + QStringLiteral("Os arquivos de campanha não têm nenhuma campanha, e a "
                                                  "pasta de propagandas tem arquivos."));
    }
    QStringList nomes;
    // The set answers whether a name was already seen, while the list keeps the order: a, b, a
    // gives a, b.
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

QStringList arquivosNaoUtilizados(const QStringList &nomes, const QStringList &emUso)
{
    const QSet<QString> usados(emUso.begin(), emUso.end());
    QStringList oferecer;
    for (const QString &nome : nomes) {
        // The marker is named by no campaign, so without its own test it would be offered for
        // removal. A campaign using "Foto.jpg" does not keep "foto.jpg".
        if (nome != PastaDados::kMarcador && !usados.contains(nome))
            oferecer << nome;
    }
    return oferecer;
}

MidiasRemovidas removerMidias(const QStringList &nomes, const QString &pastaPropaganda)
{
    MidiasRemovidas removidas;
    if (nomes.isEmpty())
        return removidas;
    // Cleaning drops a trailing slash, which would otherwise make absolutePath answer the folder
    // itself and put the removed files inside it. "/dados/propaganda/" becomes
    // "/dados/propaganda", and the root lands in "/dados".
    const QString propaganda = QDir::cleanPath(QFileInfo(pastaPropaganda).absoluteFilePath());
    const QString raiz = QFileInfo(propaganda).absolutePath() + QLatin1Char('/') + kPastaRemovidos;
    const QString destino = pastaDaExecucao(raiz);
    criarPasta(destino);
    for (const QString &nome : nomes) {
        const QString origem = juntarPaths(propaganda, nome);
        // The system call is used because QFile::rename falls back to copying and deleting when a
        // plain rename fails. Here a failure leaves the source untouched, and the loop goes on
        // with the next name.
        if (::rename(QFile::encodeName(origem).constData(),
                     QFile::encodeName(destino + QLatin1Char('/') + nome).constData()) == 0)
            removidas.nomes << nome;
        else
            logger().e(QStringLiteral("Não foi possível mover o arquivo ") + origem +
                       QStringLiteral(" para ") + destino + QStringLiteral(": ") + motivoErroSistema(errno) +
                       QStringLiteral("; mantido."));
    }
    // Leaving here, before the pruning below, keeps a run that moved nothing from pushing an older
    // one out. The folder is still empty, which rmdir requires.
    if (removidas.nomes.isEmpty()) {
        QDir().rmdir(destino);
        return removidas;
    }
    removidas.pasta = destino;
    // The files have already moved by now, so a failed sync is logged and the result is still
    // returned.
    try {
        sincronizarPasta(propaganda);
        sincronizarPasta(destino);
    } catch (const std::exception &falha) {
        logger().w(textoDaFalha(falha));
    }
    logger().i(QStringLiteral("Arquivo(s) não utilizado(s) movido(s) para ") + destino +
               QStringLiteral(": ") + removidas.nomes.join(QStringLiteral(", ")));
    // Done last so that the folder just filled counts among those kept.
    descartarExecucoesAntigas(raiz);
    return removidas;
}

QString textoMidiasRemovidas(const MidiasRemovidas &removidas)
{
    if (removidas.nomes.isEmpty())
        return {};
    return QStringLiteral("Arquivo(s) não utilizado(s) retirado(s) da pasta de propagandas: ") +
           removidas.nomes.join(QStringLiteral(", ")) + QStringLiteral(". Guardado(s) em ") +
           removidas.pasta + QStringLiteral(", de onde pode(m) ser restaurado(s).");
}
