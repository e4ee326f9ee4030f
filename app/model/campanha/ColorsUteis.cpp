/*
 * Maps each message kind to its strong and its light colour. Both switches must cover the same
 * kinds, since a kind without a case falls to the final return.
 */
#include "model/campanha/ColorsUteis.h"

QColor corForte(ColorsUteis cor)
{
    switch (cor) {
    case ColorsUteis::COLOR_WARNING:
        return QColor(0xFF, 0x8F, 0x00);
    case ColorsUteis::COLOR_SUCESS:
        return QColor(0x2E, 0x7D, 0x32);
    case ColorsUteis::COLOR_ERROR:
        return QColor(0xC6, 0x28, 0x28);
    case ColorsUteis::COLOR_INFO:
        return QColor(0x15, 0x65, 0xC0);
    }
    // A default QColor is invalid, which callers can tell with isValid().
    return {};
}

QColor corClara(ColorsUteis cor)
{
    switch (cor) {
    case ColorsUteis::COLOR_WARNING:
        return QColor(0xFF, 0xEC, 0xB3);
    case ColorsUteis::COLOR_SUCESS:
        return QColor(0xC8, 0xE6, 0xC9);
    case ColorsUteis::COLOR_ERROR:
        return QColor(0xFF, 0xCD, 0xD2);
    case ColorsUteis::COLOR_INFO:
        return QColor(0xBB, 0xDE, 0xFB);
    }
    return {};
}
