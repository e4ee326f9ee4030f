#pragma once

#include "pacote/download/StreamDadosDownload.h"
#include "pacote/download/entradasPacote.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

// Outcome of one package build: skipped means its folders were not there (the old file, if
// any, stays); failed means writing it went wrong (the old file stays as well).
enum class EstadoPacote { Gerado, Ignorado, Falhou };
struct ResultadoPacote
{
    EstadoPacote estado = EstadoPacote::Falhou;
    QString motivo; // why it was skipped or failed, in the operator's words; empty when built
};

// What a package is built from: the paths given to the ZIP builder, or why it is skipped.
struct PlanoPacote
{
    std::optional<QString> ignorado;
    QStringList caminhos;
};

// How a package is built beyond its plan: registroEntradas names the record of what its file
// entries were read from (kept when given); with reaproveitar, entries whose source is unchanged
// are copied from the package in place (the button rebuilds everything from the sources).
struct OpcoesZip
{
    QString registroEntradas;
    bool reaproveitar = false;
};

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
    bool temValidadores() const override { return true; }

    // Builds the ZIP on one worker; true when it was written completely and moved into place.
    static QCoro::Task<bool> zipFiles(QString destino, QStringList caminhos,
                                      bool addArquivoInfoAdicional = false);
    // zipFiles answering why it failed (already logged); absent when written.
    static QCoro::Task<std::optional<QString>> gerarZip(QString destino, QStringList caminhos,
                                                        bool addArquivoInfoAdicional = false,
                                                        OpcoesZip opcoes = {});
    // zipFiles of the names inside the folder; false without writing when the folder is
    // absent or missing.
    static QCoro::Task<bool> zipFilesOfPath(QString destino, QStringList nomes, std::optional<QString> pasta);
    // Worker body: answers why the ZIP could not be written (logged as "Erro ao gerar arquivo
    // ..."); absent when every entry was added and the file is in place.
    static std::optional<QString> _zipFile(const QString &destino, const QStringList &caminhos,
                                           bool addArquivoInfoAdicional, const OpcoesZip &opcoes = {});
    // Content of "infosPacote.txt", one byte per character.
    static QByteArray conteudoInfoPacote(qint64 agoraMicros);

    // What the package is built from (the export file has no plan of its own).
    virtual PlanoPacote plano() const { return {QStringLiteral("sem pacote próprio"), {}}; }

protected:
    // The ZIP of plano() at destino (the package's own file when absent), or why it was not made.
    QCoro::Task<ResultadoPacote> gerarDoPlano(std::optional<QString> destino = std::nullopt,
                                              bool addArquivoInfoAdicional = false,
                                              OpcoesZip opcoes = {}) const;
};

class PacoteGeral : public PacoteDownload
{
public:
    QString getFileDownload() const override;
    PlanoPacote plano() const override;
    QCoro::Task<ResultadoPacote> prepararPacote(bool addArquivoInfoAdicional = false,
                                                std::optional<QString> exportTargetZipFile = std::nullopt,
                                                OpcoesZip opcoes = {}) const;
};

class PacoteImagem : public PacoteDownload
{
public:
    QString getFileDownload() const override;
    PlanoPacote plano() const override;
    QCoro::Task<ResultadoPacote> prepararPacote(OpcoesZip opcoes = {}) const;
};

class PacotePropaganda : public PacoteDownload
{
public:
    QString getFileDownload() const override;
    PlanoPacote plano() const override;
    QCoro::Task<ResultadoPacote> prepararPacote(OpcoesZip opcoes = {}) const;
};

class PacoteProdutos : public PacoteDownload
{
public:
    QString getFileDownload() const override;
    PlanoPacote plano() const override;
    QCoro::Task<ResultadoPacote> prepararPacote(OpcoesZip opcoes = {}) const;
};
