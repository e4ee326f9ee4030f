#pragma once

#include <QString>

// The shop's settings for the chain's central database, kept as parameters. The connection
// string never holds a password: libpq takes it from its own password file or service file.
class ConfiguracaoCentral
{
public:
    static constexpr int kIntervaloPadraoMinutos = 5;
    static constexpr int kIntervaloMaximoMinutos = 24 * 60;

    QString conexao; // libpq connection string ("host=… dbname=… user=…" or a URI)
    QString loja;    // the shop's code in the chain
    QString nome;    // display name; empty means the host name
    int intervaloMinutos = kIntervaloPadraoMinutos;
    QString instalacao; // this installation's identity (made once), see docs/central.md

    bool configurada() const { return !conexao.isEmpty() && !loja.isEmpty(); }
    QString nomeEfetivo() const;

    // Event loop: the stored settings. With releitura the values are read again from the
    // database, where another process may have changed them.
    static ConfiguracaoCentral ler(bool releitura = false);
    // Event loop: checks every field (FalhaCentral of type Configuracao saying why) and stores
    // them.
    void gravar() const;
    // Event loop: forgets the connection string and shop; the votes stay in the shop.
    static void remover();
};

// Why the connection string cannot be used, or empty when it can. A string that carries a
// password (or any other secret libpq knows) is refused.
QString problemaConexao(const QString &conexao);
// Why the shop code cannot be used, or empty when it can.
QString problemaCodigoLoja(const QString &codigo);
QString nomeLojaPadrao();
