#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

using CabecalhosHttp = QList<QPair<QByteArray, QByteArray>>;

// One parsed request as the handlers see it.
struct RequisicaoHttp
{
    QByteArray metodo;   // upper case as sent ("GET", "HEAD", ...)
    QString path;        // percent-encoded path, starting with "/"
    QString query;       // without the "?"; empty when none
    QByteArray versao;   // "HTTP/1.1" or "HTTP/1.0"
    CabecalhosHttp cabecalhos;
    QByteArray corpo;

    // First value of a header, names compared without regard to case; nullopt when absent.
    std::optional<QString> cabecalho(QByteArrayView nome) const
    {
        for (const auto &par : cabecalhos) {
            if (par.first.compare(nome, Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(par.second);
        }
        return std::nullopt;
    }
};

// One answer: status, headers and a body given as bytes or as a stream read on demand.
struct RespostaHttp
{
    int status = 200;
    CabecalhosHttp cabecalhos;
    QByteArray corpo;
    // When set, the body is streamed from it (opened for reading, size() known) instead of `corpo`.
    std::shared_ptr<QIODevice> fluxo;

    static RespostaHttp texto(int status, const QString &corpo)
    {
        RespostaHttp r;
        r.status = status;
        r.corpo = corpo.toUtf8();
        return r;
    }
    RespostaHttp &com(const QByteArray &nome, const QByteArray &valor)
    {
        cabecalhos.append({nome, valor});
        return *this;
    }
    bool temCabecalho(QByteArrayView nome) const
    {
        for (const auto &par : cabecalhos) {
            if (par.first.compare(nome, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};
