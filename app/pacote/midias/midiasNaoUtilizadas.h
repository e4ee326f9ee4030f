#pragma once

#include <QString>
#include <QStringList>

// Media names in use by the campaigns, read from "CampanhaArquivos.csv" (fields 2..n of each
// line), distinct, in order of first appearance; empty when the file does not exist.
QStringList nomesMidiasEmUsoDoCsv();
// Files of the folder (listing order) that are not ".version.txt" and not in use
// (exact, case-sensitive comparison).
QStringList arquivosNaoUtilizados(const QString &pasta, const QStringList &emUso);
// Deletes each name inside the folder; a failed deletion is logged and the rest go on.
// Answers the names deleted.
QStringList excluirTask(const QStringList &nomes, const QString &pasta);
