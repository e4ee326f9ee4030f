#pragma once

#include <QValidator>

// Input filter of names: every character outside [a-zA-Z0-9] is removed as it is typed or pasted.
class FiltroPadraoNome : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &texto, int &posicao) const override;
    static QString filtrar(const QString &texto);
};
