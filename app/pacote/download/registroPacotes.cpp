/*
 * Keeps, by package name, the digest of a package's inputs and the identity of the file built from
 * them, and computes that digest. The record is a header line, then one tab-separated line per
 * package. Reading is all or nothing: a malformed line discards the whole record. The writer's
 * layout and the reader's checks must change together.
 */
#include "pacote/download/registroPacotes.h"

#include "base/escritaArquivo.h"
#include "base/pastaUsuario.h"
#include "pacote/arquivosUtils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kCabecalho = "lumivox-pacotes 1\n";
}

QString arquivoRegistroPacotes(const QString &pastaDados)
{
    return arquivoUsuarioDaPastaDados(u"pacotes-"_s, pastaDados, u".txt"_s);
}

QHash<QString, PacoteRegistrado> lerRegistroPacotes(const QString &arquivo)
{
    QHash<QString, PacoteRegistrado> pacotes;
    QString motivo;
    const int fd = abrirArquivoProprio(arquivo, O_RDONLY, motivo);
    if (fd < 0)
        return pacotes;
    QFile leitura;
    QByteArray conteudo;
    // AutoCloseHandle passes the descriptor to QFile only when open succeeds; otherwise it is
    // closed by hand.
    if (leitura.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        conteudo = leitura.read(1 << 20);
    else
        ::close(fd);
    if (!conteudo.startsWith(kCabecalho) || !conteudo.endsWith('\n'))
        return {};
    const QList<QByteArray> linhas = conteudo.mid(kCabecalho.size()).split('\n');
    // The text ends with a newline, so split yields an empty last element, which the loop leaves
    // out: two packages give three elements.
    for (qsizetype i = 0; i + 1 < linhas.size(); ++i) {
        // name, digest, size, mtime ns, ctime ns, inode, device
        const QList<QByteArray> c = linhas.at(i).split('\t');
        // 32 is the length of an MD5 in hex, as impressaoEntradas returns it.
        if (c.size() != 7 || c.at(0).isEmpty() || c.at(1).size() != 32)
            return {};
        const auto arquivo = identidadeDosCampos(c, 2);
        if (!arquivo)
            return {};
        pacotes.insert(QString::fromUtf8(c.at(0)), PacoteRegistrado{QString::fromLatin1(c.at(1)), *arquivo});
    }
    return pacotes;
}

void gravarRegistroPacotes(const QString &arquivo, const QHash<QString, PacoteRegistrado> &pacotes)
{
    QByteArray conteudo = kCabecalho;
    for (auto it = pacotes.cbegin(); it != pacotes.cend(); ++it) {
        conteudo += it.key().toUtf8() + '\t' + it.value().impressao.toLatin1() + '\t' +
                    textoIdentidade(it.value().arquivo) + '\n';
    }
    // Renamed over the old record: a link put in its place is replaced, never followed.
    ArquivoEmConstrucao novo(arquivo, 0600);
    int erro = 0;
    if (!escreverTudo(novo.fd(), conteudo.constData(), conteudo.size(), erro))
        novo.falhar(erro);
    novo.concluir();
}

std::optional<QString> impressaoEntradas(const QList<EntradaPacote> &entradas, RegistroIdentidades *registro)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const EntradaPacote &e : entradas) {
        hash.addData(e.nome.toUtf8());
        if (e.pasta) {
            hash.addData("\n");
            continue;
        }
        // Stays -1 unless the identity record fills it in; the size is then taken from the disk.
        qint64 tamanho = -1;
        const auto md5 = registro ? registro->md5(e.caminho, &tamanho) : md5Arquivo(e.caminho);
        if (!md5)
            return std::nullopt;
        if (tamanho < 0)
            tamanho = QFileInfo(e.caminho).size();
        // The tabs keep fields apart: without them, name "a1" with size 2 and name "a" with size
        // 12 would both feed "a12".
        hash.addData("\t" + QByteArray::number(tamanho) + "\t" + md5->toLatin1() + "\n");
    }
    return QString::fromLatin1(hash.result().toHex());
}
