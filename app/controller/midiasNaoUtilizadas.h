#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// Media names in use by the campaigns, distinct, in order of first appearance, from a read of
// both campaign files that is complete and clean. A read error, a line not understood or a
// campaign without its schedule throws Excecao ("As campanhas não puderam ser lidas; nenhum
// arquivo foi excluído. <why>"): the clean-up never runs on a partial list.
QCoro::Task<QStringList> midiasEmUsoParaLimpeza();
// Files of the folder (listing order) that are not ".version.txt" and not in use
// (exact, case-sensitive comparison).
QStringList arquivosNaoUtilizados(const QString &pasta, const QStringList &emUso);
// Deletes each name inside the folder; a failed deletion is logged and the rest go on.
// Answers the names deleted.
QStringList excluirTask(const QStringList &nomes, const QString &pasta);
