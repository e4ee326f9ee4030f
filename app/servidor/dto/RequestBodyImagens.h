#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct RequestImage
{
    QString nomeImage;
    QString hashImage;
    std::optional<QString> hashReduzido;
};

// Body of the selected-images request.
struct RequestBodyImagens
{
    QList<RequestImage> listaImagens;

    // Throws Excecao when the text is not a JSON object or a field has the wrong type.
    static RequestBodyImagens fromJson(const QByteArray &texto);
};
