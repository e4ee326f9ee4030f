#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Spreadsheet programs on a Portuguese Windows save "CSV" in the Windows-1252 code page. The
// campaign files must be UTF-8 (the terminals read them so); this turns such a file into UTF-8
// once the operator has seen the result.

// The text of bytes in Windows-1252 (every byte has a character: the five the code page leaves
// undefined keep their own code).
QString deWindows1252(const QByteArray &bytes);

struct ConversaoWindows1252
{
    QString caminho;
    // The whole file as it will be written, line ends as they were.
    QString texto;
    // The lines that hold anything beyond ASCII (the ones the conversion changes), numbered
    // ("linha 2: Promoção;a.jpg"), for the operator to check.
    QStringList linhasAlteradas;
};

// Reads the file as Windows-1252. Throws Excecao when it cannot be read.
ConversaoWindows1252 prepararConversaoWindows1252(const QString &caminho);

// Replaces the file with the text in UTF-8, after the campaign files' open-file guard (its
// CSVException when a spreadsheet holds one of them). The file is replaced whole or not at all.
void gravarConversaoWindows1252(const ConversaoWindows1252 &conversao);
