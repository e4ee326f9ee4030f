#pragma once

#include "db/ConexaoEscrita.h"
#include "db/ConexaoLeitura.h"
#include "db/Dao.h"

#include <array>

// The four download packages a terminal takes, in the order of the status record.
enum class PacoteTerminal { Geral = 0, Propaganda, Imagem, Produto };
inline constexpr int kQuantidadePacotes = 4;

// One terminal as the server has seen it. Times are milliseconds since 1970-01-01 UTC, 0 when
// it never happened; texts are empty when unknown.
class TerminalRegistrado : public TableTemplate
{
public:
    QString chave; // normalised MAC, else name and shop
    QString nome;
    QString loja;
    QString mac;
    QString versaoFirmware;
    QString ip;
    qint64 primeiroContato = 0;
    qint64 ultimoContato = 0;
    qint64 ultimoStatus = 0;
    // Version stamp of the last complete download of each package.
    std::array<QString, kQuantidadePacotes> pacotes;
    QString firmwareServido;
    qint64 firmwareServidoEm = 0;
    int ultimoVoto = 0; // grade 1 to 5, 0 when none
    qint64 ultimoVotoEm = 0;
    int votosHoje = 0;
    QString diaVotos; // "yyyy-MM-dd" of votosHoje, local date

    ValoresColunas toMap() const override;
    void setCampo(const QString &coluna, const QVariant &valor) override;
    // votosHoje when diaVotos is that day, else 0.
    int votosNoDia(const QString &dia) const { return dia == diaVotos ? votosHoje : 0; }
};

class DaoTerminalRegistrado : public Dao<TerminalRegistrado>
{
public:
    QString getNameTable() const override { return QStringLiteral("terminal"); }
    QStringList getListNameOfTable() const override;
    QList<CreateUpdateCommandTable> getCreateUpdateTableList() const override;
    bool isInit() const override;
    void setInit(bool valor) override;

    // Deletes the given keys and inserts or replaces each record by its key, in one transaction
    // on a connection of the caller's thread (one prepared statement for all records).
    void gravar(ConexaoEscrita &conexao, const QList<TerminalRegistrado> &registros,
                const QStringList &removidos) const;
    // Every record, on a connection of the caller's thread (a worker).
    QList<TerminalRegistrado> lerTodos(ConexaoLeitura &conexao) const;
};
