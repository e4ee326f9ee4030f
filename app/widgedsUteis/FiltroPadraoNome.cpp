/*
 * Strips a name down to ASCII letters and digits, correcting the text in place instead of
 * rejecting it.
 */
#include "widgedsUteis/FiltroPadraoNome.h"

namespace {
bool permitido(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}
} // namespace

QString FiltroPadraoNome::filtrar(const QString &texto)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (const QChar c : texto) {
        if (permitido(c))
            limpo.append(c);
    }
    return limpo;
}

QValidator::State FiltroPadraoNome::validate(QString &texto, int &posicao) const
{
    // The cursor moves back by the characters dropped before it.
    int removidosAntes = 0;
    // Counted before the text is filtered: "a b-c" with the cursor at 4 loses two characters
    // before it, giving "abc" with the cursor at 2.
    for (int i = 0; i < posicao && i < texto.size(); ++i) {
        if (!permitido(texto.at(i)))
            ++removidosAntes;
    }
    texto = filtrar(texto);
    posicao = qMax(0, posicao - removidosAntes);
    return Acceptable;
}
