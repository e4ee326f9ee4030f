// libFuzzer target: the request parser, the route matching of the device server and the
// parsing of the selected-images request body. The first input byte chooses which one gets
// the rest.
#include "base/Excecao.h"
#include "servidor/dto/RequestBodyImagens.h"
#include "servidor/http/Roteador.h"
#include "servidor/http/analisarRequisicao.h"

#include <QRegularExpression>

#include <cstdlib>

namespace {
const Roteador &roteador()
{
    static const Roteador r = [] {
        Roteador t;
        t.adicionar("GET", QStringLiteral("/test/"));
        t.adicionar("GET", QStringLiteral("/ping/"));
        t.adicionar("GET", QStringLiteral("/date/"));
        t.adicionar("GET", QStringLiteral("/update/dadosProdutos"));
        t.adicionar("POST", QStringLiteral("/update/imagensLista"));
        t.adicionar("GET", QStringLiteral("/update/todasImagens"));
        t.adicionar("GET", QStringLiteral("/update/propagandas"));
        t.adicionar("GET", QStringLiteral("/update/status"));
        t.adicionar("GET", QStringLiteral("/satisfacao/<codigoBarra|[0-9]+>/<nota|[1-5]{1}>"));
        t.adicionar("GET", QStringLiteral("/atualizacaoKVN42"));
        t.adicionar(QByteArray(), QStringLiteral("/<.*>"));
        return t;
    }();
    return r;
}

// Small limits, so that short inputs reach every limit.
LimitesHttp limitesPequenos()
{
    LimitesHttp l;
    l.maxCabecalho = 512;
    l.maxLinhaRequisicao = 128;
    l.maxLinhaCabecalho = 128;
    l.maxCorpo = 256;
    l.maxMolduraChunked = 128;
    return l;
}

void analisar(const QByteArray &bytes)
{
    using Tipo = ResultadoAnalise::Tipo;
    static const LimitesHttp limites = limitesPequenos();
    const ResultadoAnalise r = analisarRequisicao(bytes, limites);
    // Read in steps (what a connection does as bytes arrive), the same answer comes out.
    EstadoAnalise estado;
    if (continuarAnalise(QByteArrayView(bytes).first(bytes.size() / 2), estado, limites).tipo ==
        Tipo::Incompleta) {
        const ResultadoAnalise passos = continuarAnalise(bytes, estado, limites);
        if (passos.tipo != r.tipo || passos.status != r.status || passos.tamanhoQuadro != r.tamanhoQuadro ||
            passos.manterAberta != r.manterAberta ||
            (r.tipo == Tipo::Completa && (passos.requisicao.corpo != r.requisicao.corpo ||
                                          passos.requisicao.cabecalhos != r.requisicao.cabecalhos)))
            std::abort();
    }
    switch (r.tipo) {
    case Tipo::Erro:
        for (int s : {400, 413, 414, 431, 501, 505}) {
            if (r.status == s)
                return;
        }
        std::abort();
    case Tipo::Incompleta: {
        // What waits for more bytes stays within the limits: the connection's buffer is bounded.
        qsizetype brancas = 0;
        while (brancas < bytes.size() && (bytes[brancas] == '\r' || bytes[brancas] == '\n'))
            ++brancas;
        if (bytes.size() - brancas >
            limites.maxCabecalho + limites.maxCorpo + 2 * limites.maxMolduraChunked + 2)
            std::abort();
        return;
    }
    case Tipo::Completa: {
        if (r.tamanhoQuadro <= 0 || r.tamanhoQuadro > bytes.size() ||
            r.requisicao.corpo.size() > limites.maxCorpo || r.requisicao.metodo.isEmpty() ||
            r.requisicao.path.isEmpty())
            std::abort();
        // The request is the same without the bytes after it, and is not there before its
        // last byte: a connection gets it whatever pieces the bytes arrive in.
        const QByteArrayView quadro = QByteArrayView(bytes).first(r.tamanhoQuadro);
        const ResultadoAnalise so = analisarRequisicao(quadro, limites);
        if (so.tipo != Tipo::Completa || so.tamanhoQuadro != r.tamanhoQuadro ||
            so.requisicao.corpo != r.requisicao.corpo || so.requisicao.cabecalhos != r.requisicao.cabecalhos)
            std::abort();
        for (qsizetype n : {r.tamanhoQuadro - 1, r.tamanhoQuadro / 2}) {
            if (analisarRequisicao(quadro.first(n), limites).tipo != Tipo::Incompleta)
                std::abort();
        }
        return;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    if (tamanho < 1)
        return 0;
    const QByteArray resto(reinterpret_cast<const char *>(dados + 1), qsizetype(tamanho - 1));
    if (dados[0] % 3 == 2) {
        analisar(resto);
        return 0;
    }
    if (dados[0] % 3 == 0) {
        static const QByteArray metodos[] = {"GET", "HEAD", "POST", "get", "PUT"};
        const QByteArray &metodo = metodos[dados[0] / 3 % 5];
        const QString path = QString::fromUtf8(resto);
        const auto r = roteador().encontrar(metodo, path);
        // HEAD must reach exactly the route GET reaches.
        const auto get = roteador().encontrar("GET", path);
        const auto head = roteador().encontrar("HEAD", path);
        if (bool(get) != bool(head) || (get && get->indice != head->indice))
            std::abort();
        if (r && r->indice == 8) {
            static const QRegularExpression codigo(QStringLiteral("^[0-9]+$"));
            static const QRegularExpression nota(QStringLiteral("^[1-5]$"));
            if (r->parametros.size() != 2 || !codigo.match(r->parametros[0]).hasMatch() ||
                !nota.match(r->parametros[1]).hasMatch())
                std::abort();
        }
        return 0;
    }
    try {
        const RequestBodyImagens corpo = RequestBodyImagens::fromJson(resto);
        for (const RequestImage &img : corpo.listaImagens) {
            if (img.nomeImage.isNull() || img.hashImage.isNull())
                std::abort();
        }
    } catch (const Excecao &) {
        // A rejected body is the expected outcome for most inputs.
    }
    return 0;
}
