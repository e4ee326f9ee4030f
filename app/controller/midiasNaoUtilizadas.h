#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// Media names in use by the campaigns, distinct, in order of first appearance, from a read of
// both campaign files that is complete and clean. A read error, a line not understood, a file
// cut short (a last line without its line end, a schedule line without its five fields), a
// campaign without its schedule, or no campaign at all while the advertising folder holds media
// (what two emptied files look like) throws Excecao ("As campanhas não puderam ser lidas;
// nenhum arquivo foi excluído. <why>"): the clean-up never runs on a partial list.
QCoro::Task<QStringList> midiasEmUsoParaLimpeza();
// The names that are not ".version.txt" and not in use (exact, case-sensitive comparison), in
// the given order.
QStringList arquivosNaoUtilizados(const QStringList &nomes, const QStringList &emUso);

// Where a clean-up put what it removed.
struct MidiasRemovidas
{
    QStringList nomes; // moved, in the given order
    QString pasta;     // <data folder>/.lumivox-removidos/<date and time>; empty when none moved
};
// The clean-up never deletes for good: it moves each named file of the advertising folder into
// a folder of its own run, <data folder>/.lumivox-removidos/<yyyy-MM-dd_HH-mm-ss>/, on the data
// folder's own file system (a rename, never a copy), from where it can be moved back. A file that
// cannot be moved stays where it was (logged). The newest kExecucoesGuardadas runs are kept.
// Throws Excecao, with nothing moved, when that folder cannot be made.
MidiasRemovidas removerMidias(const QStringList &nomes, const QString &pastaPropaganda);
inline constexpr int kExecucoesGuardadas = 5;
// The text that tells the operator where the removed files went; empty when none moved.
QString textoMidiasRemovidas(const MidiasRemovidas &removidas);
