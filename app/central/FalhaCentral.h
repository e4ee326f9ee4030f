#pragma once

#include "base/Excecao.h"

// A failure of the chain's central database: the operator's text plus what PostgreSQL said
// (SQLSTATE, detail, hint), and whether the server could not be reached at all, which the feed
// treats as an outage to wait out rather than an error in its own data.
class FalhaCentral : public Excecao
{
public:
    enum class Tipo {
        Configuracao, // nothing was tried: the settings are missing or refused
        SemConexao,   // unreachable, refused, shut down, connection lost mid-way
        Cancelada,    // cancelled by this program (a stop that could not wait)
        Servidor,     // the server answered with an error (rights, schema, data)
    };

    FalhaCentral(Tipo tipo, QString mensagem, QString sqlstate = {}, QString detalhe = {}, QString dica = {});
    LUMIVOX_EXCECAO(FalhaCentral)

    Tipo tipoFalha() const { return m_tipo; }
    bool semConexao() const { return m_tipo == Tipo::SemConexao; }
    const QString &sqlstate() const { return m_sqlstate; }
    const QString &detalhe() const { return m_detalhe; }
    const QString &dica() const { return m_dica; }
    // The message with PostgreSQL's detail and hint when it gave them.
    QString texto() const override;

private:
    Tipo m_tipo;
    QString m_sqlstate;
    QString m_detalhe;
    QString m_dica;
};
