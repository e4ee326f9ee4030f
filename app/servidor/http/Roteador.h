#pragma once

#include "servidor/http/MensagemHttp.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <optional>

// Route table with path patterns: literal text where "<name>" or "<name|expression>" marks a
// parameter; a pattern matches the whole path, case-sensitively.
class Roteador
{
public:
    struct Rota
    {
        QByteArray metodo; // empty: every method
        QString padrao;
        QRegularExpression expressao;
        int nParametros = 0;
        int indice = 0;
    };

    struct Resultado
    {
        int indice = -1;        // index of the route in table order
        QStringList parametros; // captured texts, in pattern order
    };

    // Adds a route; an empty method matches every method. Throws Excecao on a bad pattern.
    int adicionar(const QByteArray &metodo, const QString &padrao);
    // First route whose method and pattern apply. HEAD is served by the GET routes.
    std::optional<Resultado> encontrar(QByteArrayView metodo, const QString &path) const;

    static QRegularExpression compilarPadrao(const QString &padrao, int *nParametros = nullptr);
    const QList<Rota> &rotas() const { return m_rotas; }

private:
    QList<Rota> m_rotas;
};
