#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <optional>

// base + separator + name, or name alone when base is empty. No normalisation.
QString juntarPaths(const QString &base, const QString &nome);
QString juntarPaths(const std::optional<QString> &base, const QString &nome);
QString juntarPaths(const QDir &base, const QString &nome);

// Part after the last separator; the whole text when there is none.
QString getFileNameFromPath(const QString &caminho);
QString getFileNameFromPath(const QFileInfo &arquivo);

// Plain files directly in the folder (hidden ones included), in the order the file system
// lists them, each as folder + "/" + name.
QStringList getDirectoryFiles(const QString &pasta);
QStringList getDirectoryFilesNames(const QString &pasta);

// Copies each file into the folder under its own name, replacing a file of that name.
void copyFilesToDirectory(const QStringList &arquivos, const QString &pasta);
// Renames the file within its folder; answers the new path.
QString changeFileNameOnly(const QString &arquivo, const QString &novoNome);

// MD5 of the whole file as 32 lower-case hex digits, streamed; absent when the file does not
// exist or cannot be read.
std::optional<QString> getFileMd5Hash(const QString &caminho);
// Hashes without the log line (for bulk work on workers).
std::optional<QString> md5Arquivo(const QString &caminho);
bool checkFilesEquality(const QString &a, const QString &b);
