/*
 * Decodes a header value: ASCII directly, other octets as UTF-8, falling back to Latin-1 on a
 * decoding error.
 */
#include "servidor/http/MensagemHttp.h"

#include <QStringDecoder>

QString textoCabecalho(QByteArrayView valor)
{
    bool ascii = true;
    for (char c : valor) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(valor);
    // Stateless makes a sequence cut off at the end of the value count as an error.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString texto = utf8.decode(valor);
    if (!utf8.hasError())
        return texto;
    return QString::fromLatin1(valor);
}
