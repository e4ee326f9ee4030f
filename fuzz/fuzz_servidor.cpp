// libFuzzer target: the route matching of the device server and the parsing of the
// selected-images request body. The first input byte chooses which one gets the rest.
#include "servidor/dto/RequestBodyImagens.h"
#include "servidor/http/Roteador.h"
#include "utils/Excecao.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    if (tamanho < 1)
        return 0;
    const QByteArray resto(reinterpret_cast<const char *>(dados + 1), qsizetype(tamanho - 1));
    if (dados[0] % 2 == 0) {
        static const QByteArray metodos[] = {"GET", "HEAD", "POST", "get", "PUT"};
        const QByteArray &metodo = metodos[dados[0] / 2 % 5];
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
            if (r->parametros.size() != 2 || !codigo.match(r->parametros[0]).hasMatch()
                || !nota.match(r->parametros[1]).hasMatch())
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
