#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

using CabecalhosHttp = QList<QPair<QByteArray, QByteArray>>;

// A header value as text. Values are octets: UTF-8 when they are valid UTF-8, else ISO 8859-1,
// the legacy charset RFC 9110 leaves for them.
QString textoCabecalho(QByteArrayView valor);

// One parsed request as the handlers see it.
struct RequisicaoHttp
{
    QByteArray metodo; // upper case as sent ("GET", "HEAD", ...)
    QString path;      // percent-encoded path, starting with "/"
    QString query;     // without the "?"; empty when none
    QByteArray versao; // "HTTP/1.1" or "HTTP/1.0"
    CabecalhosHttp cabecalhos;
    QByteArray corpo;
    QString origem; // the client's IP address

    // First value of a header, names compared without regard to case; nullopt when absent.
    std::optional<QString> cabecalho(QByteArrayView nome) const
    {
        if (const QByteArray *v = cabecalhoBruto(nome))
            return textoCabecalho(*v);
        return std::nullopt;
    }
    const QByteArray *cabecalhoBruto(QByteArrayView nome) const
    {
        for (const auto &par : cabecalhos) {
            if (par.first.compare(nome, Qt::CaseInsensitive) == 0)
                return &par.second;
        }
        return nullptr;
    }
};

// One answer: status, headers and a body given as bytes or as a stream read on demand.
struct RespostaHttp
{
    int status = 200;
    CabecalhosHttp cabecalhos;
    QByteArray corpo;
    // When set, the body is streamed from it, from its current position, instead of `corpo`.
    std::shared_ptr<QIODevice> fluxo;
    // Bytes of `fluxo` to send; negative: its whole size.
    qint64 tamanhoFluxo = -1;
    // Of a file answer (respostaArquivo): the modification time of the file it is about, and
    // whether the client holds that whole file once the answer is delivered: the whole file, a
    // range that completes it (validated by If-Range with the file's ETag, or the whole file
    // as one range), or a 304 on the file's ETag.
    struct ArquivoEnviado
    {
        qint64 modificacaoNs = 0;
        bool completo = false;
    };
    std::optional<ArquivoEnviado> arquivo;
    // Called once when the connection is done with this answer: true when the client has every
    // byte of it (acknowledged, and the connection went on cleanly), false otherwise.
    std::function<void(bool entregue)> aoConcluir;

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
