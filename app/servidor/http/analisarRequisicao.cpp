#include "servidor/http/analisarRequisicao.h"

#include <QUrl>
#include <cstring>

namespace {

using Tipo = ResultadoAnalise::Tipo;

ResultadoAnalise erro(int status, const QString &motivo)
{
    ResultadoAnalise r;
    r.tipo = Tipo::Erro;
    r.status = status;
    r.motivo = motivo;
    r.manterAberta = false;
    return r;
}

bool tokenValido(QByteArrayView t)
{
    if (t.isEmpty())
        return false;
    for (char c : t) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    }
    return true;
}

// Whether a comma-separated list holds the token (case-insensitive).
bool temToken(QByteArrayView lista, QByteArrayView token)
{
    qsizetype pos = 0;
    while (pos <= lista.size()) {
        qsizetype virgula = lista.indexOf(',', pos);
        if (virgula < 0)
            virgula = lista.size();
        if (lista.sliced(pos, virgula - pos).trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
        pos = virgula + 1;
    }
    return false;
}

// One line of the input: content in [inicio, fim), the next line at `proxima`.
struct Linha
{
    qsizetype inicio = 0;
    qsizetype fim = 0;
    qsizetype proxima = 0;
    qsizetype tamanho() const { return fim - inicio; }
};

enum class EstadoLinha { Ok, Falta, CrSolto };

// A line ends at LF, with or without a CR before it; a CR anywhere else is refused, since
// parsers that differ on it can be made to see different requests.
EstadoLinha lerLinha(QByteArrayView d, qsizetype pos, Linha &l)
{
    const qsizetype lf = d.indexOf('\n', pos);
    if (lf < 0)
        return EstadoLinha::Falta;
    l.inicio = pos;
    l.fim = (lf > pos && d[lf - 1] == '\r') ? lf - 1 : lf;
    l.proxima = lf + 1;
    if (d.sliced(l.inicio, l.tamanho()).contains('\r'))
        return EstadoLinha::CrSolto;
    return EstadoLinha::Ok;
}

// Bytes that have arrived without their LF yet: how long the line is at least.
qsizetype linhaParcial(QByteArrayView d, qsizetype pos)
{
    const qsizetype resto = d.size() - pos;
    return resto > 0 && d.back() == '\r' ? resto - 1 : resto;
}

bool somenteDigitos(QByteArrayView v)
{
    if (v.isEmpty())
        return false;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

int valorHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Chunked
{
    enum class Estado { Ok, Falta, Erro } estado = Estado::Falta;
    int status = 0;
    QString motivo;
    qsizetype fim = 0;                         // end of the body's framing
    QList<QPair<qsizetype, qsizetype>> partes; // data of each chunk: start, length
};

Chunked falhaChunked(int status, const QString &motivo)
{
    Chunked c;
    c.estado = Chunked::Estado::Erro;
    c.status = status;
    c.motivo = motivo;
    return c;
}

// chunked-body = *chunk last-chunk trailer-section CRLF (RFC 9112, 7.1).
Chunked lerChunked(QByteArrayView d, qsizetype pos, const LimitesHttp &limites)
{
    Chunked c;
    qint64 decodificado = 0;
    qsizetype moldura = 0; // bytes of size lines and trailers
    const auto molduraDemais = [&] {
        return falhaChunked(413, QStringLiteral("moldura do corpo em partes grande demais"));
    };
    for (;;) {
        Linha l;
        const EstadoLinha e = lerLinha(d, pos, l);
        if (e == EstadoLinha::Falta)
            return moldura + linhaParcial(d, pos) > limites.maxMolduraChunked ? molduraDemais() : c;
        if (e == EstadoLinha::CrSolto)
            return falhaChunked(400, QStringLiteral("CR solto no corpo em partes"));
        moldura += l.proxima - l.inicio;
        if (moldura > limites.maxMolduraChunked)
            return molduraDemais();
        // chunk-size [ BWS ";" chunk-ext ]
        const QByteArrayView linha = d.sliced(l.inicio, l.tamanho());
        qsizetype i = 0;
        qint64 tamanho = 0;
        while (i < linha.size() && valorHex(linha[i]) >= 0) {
            if (i >= 15)
                return falhaChunked(400, QStringLiteral("tamanho de parte inválido"));
            tamanho = tamanho * 16 + valorHex(linha[i]);
            ++i;
        }
        if (i == 0)
            return falhaChunked(400, QStringLiteral("tamanho de parte inválido"));
        while (i < linha.size() && (linha[i] == ' ' || linha[i] == '\t'))
            ++i;
        if (i < linha.size() && linha[i] != ';')
            return falhaChunked(400, QStringLiteral("tamanho de parte inválido"));
        pos = l.proxima;
        if (tamanho == 0)
            break;
        decodificado += tamanho;
        if (decodificado > limites.maxCorpo)
            return falhaChunked(413, QStringLiteral("corpo maior que o limite"));
        if (d.size() - pos < tamanho)
            return c;
        c.partes.append({pos, qsizetype(tamanho)});
        pos += qsizetype(tamanho);
        // The data ends with CRLF or a bare LF, nothing else.
        if (pos >= d.size())
            return c;
        if (d[pos] == '\r') {
            if (pos + 1 >= d.size())
                return c;
            if (d[pos + 1] != '\n')
                return falhaChunked(400, QStringLiteral("parte sem fim de linha"));
            pos += 2;
        } else if (d[pos] == '\n') {
            pos += 1;
        } else {
            return falhaChunked(400, QStringLiteral("parte sem fim de linha"));
        }
    }
    // Trailer fields up to an empty line; their values are not used.
    for (;;) {
        Linha l;
        const EstadoLinha e = lerLinha(d, pos, l);
        if (e == EstadoLinha::Falta)
            return moldura + linhaParcial(d, pos) > limites.maxMolduraChunked ? molduraDemais() : c;
        if (e == EstadoLinha::CrSolto)
            return falhaChunked(400, QStringLiteral("CR solto no corpo em partes"));
        moldura += l.proxima - l.inicio;
        if (moldura > limites.maxMolduraChunked)
            return molduraDemais();
        pos = l.proxima;
        if (l.tamanho() == 0)
            break;
        const qsizetype doisPontos = d.sliced(l.inicio, l.tamanho()).indexOf(':');
        if (doisPontos <= 0 || !tokenValido(d.sliced(l.inicio, doisPontos)))
            return falhaChunked(400, QStringLiteral("campo final inválido"));
    }
    c.estado = Chunked::Estado::Ok;
    c.fim = pos;
    return c;
}

} // namespace

ResultadoAnalise analisarRequisicao(QByteArrayView d, const LimitesHttp &limites)
{
    ResultadoAnalise r;
    qsizetype inicio = 0;
    while (inicio < d.size() && (d[inicio] == '\r' || d[inicio] == '\n'))
        ++inicio;
    if (inicio == d.size())
        return r;

    // Request line.
    Linha l;
    EstadoLinha e = lerLinha(d, inicio, l);
    if (e == EstadoLinha::Falta) {
        if (linhaParcial(d, inicio) > limites.maxLinhaRequisicao)
            return erro(
                414,
                QStringLiteral("linha de requisição maior que %1 bytes").arg(limites.maxLinhaRequisicao));
        return r;
    }
    if (l.tamanho() > limites.maxLinhaRequisicao)
        return erro(414,
                    QStringLiteral("linha de requisição maior que %1 bytes").arg(limites.maxLinhaRequisicao));
    if (e == EstadoLinha::CrSolto)
        return erro(400, QStringLiteral("CR solto na linha de requisição"));
    const QList<QByteArray> partes = d.sliced(l.inicio, l.tamanho()).toByteArray().trimmed().split(' ');
    if (partes.size() != 3 || !tokenValido(partes[0]) || partes[1].isEmpty())
        return erro(400, QStringLiteral("linha de requisição inválida"));
    if (!partes[2].startsWith("HTTP/1."))
        return erro(partes[2].startsWith("HTTP/") ? 505 : 400,
                    QStringLiteral("versão de HTTP não suportada"));
    RequisicaoHttp &req = r.requisicao;
    req.metodo = partes[0];
    req.versao = partes[2];
    QByteArray alvo = partes[1];
    if (!alvo.startsWith('/')) {
        // Absolute form ("http://host/path"): only the path and query count.
        const QUrl url(QString::fromLatin1(alvo));
        if (!url.isValid() || url.scheme().isEmpty())
            return erro(400, QStringLiteral("alvo da requisição inválido"));
        alvo = url.path(QUrl::FullyEncoded).toLatin1();
        if (alvo.isEmpty())
            alvo = "/";
        if (url.hasQuery())
            alvo += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    const qsizetype interrogacao = alvo.indexOf('?');
    req.path = QString::fromLatin1(interrogacao < 0 ? alvo : alvo.left(interrogacao));
    req.query = interrogacao < 0 ? QString() : QString::fromLatin1(alvo.mid(interrogacao + 1));

    // Header fields up to the empty line.
    const QString cabecalhoGrande = QStringLiteral("cabeçalho maior que %1 bytes");
    qsizetype pos = l.proxima;
    for (;;) {
        e = lerLinha(d, pos, l);
        if (e == EstadoLinha::Falta) {
            if (linhaParcial(d, pos) > limites.maxLinhaCabecalho)
                return erro(
                    431,
                    QStringLiteral("linha de cabeçalho maior que %1 bytes").arg(limites.maxLinhaCabecalho));
            if (d.size() - inicio > limites.maxCabecalho)
                return erro(431, cabecalhoGrande.arg(limites.maxCabecalho));
            r.requisicao = {};
            return r;
        }
        if (l.tamanho() > limites.maxLinhaCabecalho)
            return erro(
                431, QStringLiteral("linha de cabeçalho maior que %1 bytes").arg(limites.maxLinhaCabecalho));
        if (l.proxima - inicio > limites.maxCabecalho)
            return erro(431, cabecalhoGrande.arg(limites.maxCabecalho));
        if (e == EstadoLinha::CrSolto)
            return erro(400, QStringLiteral("CR solto no cabeçalho"));
        pos = l.proxima;
        if (l.tamanho() == 0)
            break;
        const QByteArrayView linha = d.sliced(l.inicio, l.tamanho());
        const qsizetype doisPontos = linha.indexOf(':');
        // A name with blanks (or a folded line) is refused, as RFC 9112 requires.
        if (doisPontos <= 0 || !tokenValido(linha.first(doisPontos)))
            return erro(400, QStringLiteral("linha de cabeçalho inválida"));
        const QByteArrayView valor = linha.sliced(doisPontos + 1).trimmed();
        if (valor.contains('\0'))
            return erro(400, QStringLiteral("NUL em valor de cabeçalho"));
        req.cabecalhos.append({linha.first(doisPontos).toByteArray(), valor.toByteArray()});
    }
    const qsizetype fimCabecalho = pos;

    // Body framing and connection options.
    QByteArray conexao;
    QByteArray codificacoes;
    bool temTamanho = false;
    bool temCodificacao = false;
    qint64 tamanhoCorpo = 0;
    for (const auto &par : std::as_const(req.cabecalhos)) {
        const QByteArray &nome = par.first;
        if (nome.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // 1*DIGIT; repeated only with the same value.
            if (!somenteDigitos(par.second) || par.second.size() > 18)
                return erro(400, QStringLiteral("Content-Length inválido"));
            const qint64 n = par.second.toLongLong();
            if (temTamanho && n != tamanhoCorpo)
                return erro(400, QStringLiteral("Content-Length divergente"));
            tamanhoCorpo = n;
            temTamanho = true;
        } else if (nome.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            codificacoes += par.second + ',';
            temCodificacao = true;
        } else if (nome.compare("Connection", Qt::CaseInsensitive) == 0) {
            conexao += par.second + ',';
        } else if (nome.compare("Expect", Qt::CaseInsensitive) == 0) {
            r.esperaContinuar = r.esperaContinuar || temToken(par.second, "100-continue");
        }
    }
    r.manterAberta = req.versao == "HTTP/1.0" ? temToken(conexao, "keep-alive") : !temToken(conexao, "close");
    r.esperaContinuar = r.esperaContinuar && req.versao != "HTTP/1.0";

    if (temCodificacao) {
        // Both framings at once is how requests are smuggled past a proxy (RFC 9112, 6.3).
        if (temTamanho)
            return erro(400, QStringLiteral("Content-Length junto com Transfer-Encoding"));
        QList<QByteArray> lista;
        for (const QByteArray &c : codificacoes.split(',')) {
            if (!c.trimmed().isEmpty())
                lista << c.trimmed().toLower();
        }
        if (lista.isEmpty() || lista.last() != "chunked" || lista.count("chunked") > 1)
            return erro(400, QStringLiteral("Transfer-Encoding sem chunked no fim"));
        if (lista.size() > 1)
            return erro(501, QStringLiteral("Transfer-Encoding não suportado"));
        const Chunked c = lerChunked(d, fimCabecalho, limites);
        if (c.estado == Chunked::Estado::Erro)
            return erro(c.status, c.motivo);
        if (c.estado == Chunked::Estado::Falta) {
            r.cabecalhoCompleto = true;
            return r;
        }
        qsizetype total = 0;
        for (const auto &p : c.partes)
            total += p.second;
        req.corpo.reserve(total);
        for (const auto &p : c.partes)
            req.corpo.append(d.sliced(p.first, p.second));
        r.tipo = Tipo::Completa;
        r.tamanhoQuadro = c.fim;
        r.esperaContinuar = false;
        return r;
    }

    if (tamanhoCorpo > limites.maxCorpo)
        return erro(413, QStringLiteral("corpo maior que o limite"));
    if (d.size() - fimCabecalho < tamanhoCorpo) {
        r.cabecalhoCompleto = true;
        return r;
    }
    req.corpo = d.sliced(fimCabecalho, qsizetype(tamanhoCorpo)).toByteArray();
    r.tipo = Tipo::Completa;
    r.tamanhoQuadro = fimCabecalho + qsizetype(tamanhoCorpo);
    r.esperaContinuar = false;
    return r;
}
