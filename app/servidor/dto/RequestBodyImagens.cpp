/*
 * Parses the JSON body of an image request into a list of names and hashes, checking each type
 * before reading it. The first wrong item throws, so the caller gets either the whole list or
 * nothing. Order and duplicates are kept as sent.
 */
#include "servidor/dto/RequestBodyImagens.h"

#include "base/Excecao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

RequestBodyImagens RequestBodyImagens::fromJson(const QByteArray &texto)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto, &erro);
    if (erro.error != QJsonParseError::NoError)
        throw Excecao(QStringLiteral("Corpo da requisição não é JSON: ") + erro.errorString());
    if (!doc.isObject())
        throw Excecao(QStringLiteral("Corpo da requisição não é um objeto JSON."));
    RequestBodyImagens corpo;
    const QJsonValue lista = doc.object().value(QStringLiteral("listaImagens"));
    // A missing or null list is valid and means no images; any other type that is not an array is
    // refused.
    if (lista.isUndefined() || lista.isNull())
        return corpo;
    if (!lista.isArray())
        throw Excecao(QStringLiteral("listaImagens não é uma lista."));
    for (const QJsonValue &item : lista.toArray()) {
        if (!item.isObject())
            throw Excecao(QStringLiteral("Item de listaImagens não é um objeto."));
        const QJsonObject obj = item.toObject();
        const QJsonValue nome = obj.value(QStringLiteral("nomeImage"));
        const QJsonValue hash = obj.value(QStringLiteral("hashImage"));
        const QJsonValue reduzido = obj.value(QStringLiteral("hashReduzido"));
        // A missing key reads as undefined and fails here too, while an empty string passes.
        if (!nome.isString() || !hash.isString())
            throw Excecao(QStringLiteral("nomeImage e hashImage são obrigatórios."));
        if (!reduzido.isUndefined() && !reduzido.isNull() && !reduzido.isString())
            throw Excecao(QStringLiteral("hashReduzido inválido."));
        RequestImage imagem;
        imagem.nomeImage = nome.toString();
        imagem.hashImage = hash.toString();
        // Absent and null both leave the optional unset, whereas "" sets it to an empty string.
        if (reduzido.isString())
            imagem.hashReduzido = reduzido.toString();
        corpo.listaImagens << imagem;
    }
    return corpo;
}
