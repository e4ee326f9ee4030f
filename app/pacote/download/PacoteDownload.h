#pragma once

#include "pacote/download/StreamDadosDownload.h"

// A package held in a file; the version stamp is the file's modification time.
class PacoteDownload : public StreamDadosDownload
{
public:
    virtual QString getFileDownload() const = 0;
    QString getExportarNome() const { return QStringLiteral("export.lvz"); }

    bool exists() const override;
    std::unique_ptr<QIODevice> getStream() const override;
    QString getIdentificador() const override { return getFileDownload(); }
    // Milliseconds since 1970-01-01 00:00 UTC in decimal; empty when the time cannot be read.
    QString getControleVersao() const override;
};

class PacoteGeral : public PacoteDownload
{
public:
    QString getFileDownload() const override;
};

class PacoteImagem : public PacoteDownload
{
public:
    QString getFileDownload() const override;
};

class PacotePropaganda : public PacoteDownload
{
public:
    QString getFileDownload() const override;
};

class PacoteProdutos : public PacoteDownload
{
public:
    QString getFileDownload() const override;
};
