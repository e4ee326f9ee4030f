/*
 * Turns route patterns into anchored regular expressions when they are registered, then resolves a
 * request by walking the table in that order. `adicionar` compiles and stores; `encontrar` returns
 * the first match with its captured texts. Both rely on the group names p0, p1 and so on that
 * `compilarPadrao` writes.
 */
#include "servidor/http/Roteador.h"

#include "base/Excecao.h"

// Apart from escaping, "/a/<x>/<y|[0-9]+>" becomes "/a/(?<p0>[^/]+)/(?<p1>[0-9]+)", with two
// parameters.
QRegularExpression Roteador::compilarPadrao(const QString &padrao, int *nParametros)
{
    // Same parameter syntax as the terminals' route table: "<name>" or "<name|expression>";
    // the expression cannot contain ">".
    static const QRegularExpression marcador(QStringLiteral("<([^>|]+)(?:\\|([^>]*))?>"));
    QString regex;
    qsizetype pos = 0;
    int n = 0;
    auto it = marcador.globalMatch(padrao);
    while (it.hasNext()) {
        const auto m = it.next();
        regex += QRegularExpression::escape(padrao.mid(pos, m.capturedStart() - pos));
        // A start of -1 means there was no "|": the parameter then takes one path segment.
        const QString expr = m.capturedStart(2) >= 0 ? m.captured(2) : QStringLiteral("[^/]+");
        // Groups are named by position, so groups inside an expression cannot shift the captures.
        regex += QStringLiteral("(?<p%1>%2)").arg(n).arg(expr);
        ++n;
        pos = m.capturedEnd();
    }
    regex += QRegularExpression::escape(padrao.mid(pos));
    QRegularExpression re(QRegularExpression::anchoredPattern(regex));
    if (!re.isValid())
        throw Excecao(QStringLiteral("Padrão de rota inválido: ") + padrao);
    re.optimize();
    if (nParametros)
        *nParametros = n;
    return re;
}

int Roteador::adicionar(const QByteArray &metodo, const QString &padrao)
{
    Rota r;
    r.metodo = metodo;
    r.padrao = padrao;
    r.expressao = compilarPadrao(padrao, &r.nParametros);
    r.indice = int(m_rotas.size());
    m_rotas.append(r);
    return r.indice;
}

std::optional<Roteador::Resultado> Roteador::encontrar(QByteArrayView metodo, const QString &path) const
{
    const QByteArray m = metodo.toByteArray().toUpper();
    for (const Rota &rota : m_rotas) {
        // The route's method is compared as registered, so it must be in upper case. HEAD takes
        // whichever HEAD, GET or any-method route comes first.
        if (!rota.metodo.isEmpty() && rota.metodo != m && !(m == "HEAD" && rota.metodo == "GET"))
            continue;
        const auto casamento = rota.expressao.match(path);
        if (!casamento.hasMatch())
            continue;
        Resultado r;
        r.indice = rota.indice;
        for (int i = 0; i < rota.nParametros; ++i)
            r.parametros << casamento.captured(QStringLiteral("p%1").arg(i));
        return r;
    }
    return std::nullopt;
}
