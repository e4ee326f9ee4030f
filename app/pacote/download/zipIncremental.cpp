#include "pacote/download/zipIncremental.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "base/pastaUsuario.h"
#include "pacote/ZipEscritor.h"

#include <QFile>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kCabecalho = "lumivox-entradas 1\n";

// Little-endian fields of the ZIP format.
quint32 ler16(const char *p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8;
}
quint32 ler32(const char *p)
{
    return ler16(p) | ler16(p + 2) << 16;
}
void escrever32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
void escrever16(char *p, quint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

constexpr quint32 kAssinaturaLocal = 0x04034b50;
constexpr quint32 kAssinaturaCentral = 0x02014b50;
constexpr quint32 kAssinaturaFim = 0x06054b50;
constexpr qint64 kCentralFixo = 46;
constexpr qint64 kLocalFixo = 30;
constexpr qint64 kFimFixo = 22;
constexpr qint64 kLimite32 = 0xFFFFFFFFLL;

bool lerEm(int fd, char *destino, qint64 tamanho, qint64 posicao)
{
    while (tamanho > 0) {
        const ssize_t n = ::pread(fd, destino, size_t(tamanho), off_t(posicao));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        destino += n;
        tamanho -= n;
        posicao += n;
    }
    return true;
}

// One entry of an archive: its central record and where its local header and data lie.
struct EntradaZip
{
    QByteArray central;
    qint64 inicio = 0;
    qint64 fim = 0;
};

// The entries of an archive as ZipEscritor writes it: entries one after another from the
// start, then the central directory, then the end record without a comment, nothing in 64-bit
// fields. Absent for anything else (such an archive is not copied from).
std::optional<QHash<QByteArray, EntradaZip>> lerDiretorio(int fd, qint64 tamanhoArquivo)
{
    char fim[kFimFixo];
    if (tamanhoArquivo < kFimFixo || !lerEm(fd, fim, kFimFixo, tamanhoArquivo - kFimFixo))
        return std::nullopt;
    const quint32 quantas = ler16(fim + 10);
    const qint64 tamanhoCentral = ler32(fim + 12);
    const qint64 inicioCentral = ler32(fim + 16);
    if (ler32(fim) != kAssinaturaFim || ler16(fim + 4) != 0 || ler16(fim + 6) != 0 ||
        ler16(fim + 8) != quantas || quantas == 0xFFFF || ler16(fim + 20) != 0 ||
        inicioCentral + tamanhoCentral != tamanhoArquivo - kFimFixo)
        return std::nullopt;
    QByteArray central(tamanhoCentral, Qt::Uninitialized);
    if (!lerEm(fd, central.data(), tamanhoCentral, inicioCentral))
        return std::nullopt;
    QHash<QByteArray, EntradaZip> entradas;
    QList<EntradaZip *> porPosicao;
    entradas.reserve(quantas);
    qint64 p = 0;
    for (quint32 i = 0; i < quantas; ++i) {
        if (p + kCentralFixo > tamanhoCentral)
            return std::nullopt;
        const char *r = central.constData() + p;
        const qint64 tamanhoRegistro = kCentralFixo + ler16(r + 28) + ler16(r + 30) + ler16(r + 32);
        if (ler32(r) != kAssinaturaCentral || p + tamanhoRegistro > tamanhoCentral || ler16(r + 30) != 0 ||
            ler32(r + 20) == kLimite32 || ler32(r + 24) == kLimite32 || ler32(r + 42) == kLimite32)
            return std::nullopt;
        const QByteArray nome(r + kCentralFixo, ler16(r + 28));
        if (entradas.contains(nome))
            return std::nullopt;
        EntradaZip &e = entradas[nome];
        e.central = central.mid(p, tamanhoRegistro);
        e.inicio = ler32(r + 42);
        // End of the local header and data; checked against the next entry's start below.
        e.fim = e.inicio + kLocalFixo + ler16(r + 28) + ler32(r + 20);
        p += tamanhoRegistro;
    }
    if (p != tamanhoCentral)
        return std::nullopt;
    for (EntradaZip &e : entradas)
        porPosicao << &e;
    std::sort(porPosicao.begin(), porPosicao.end(),
              [](const EntradaZip *a, const EntradaZip *b) { return a->inicio < b->inicio; });
    // Back to back from the start to the central directory: no data descriptor, no gap.
    qint64 esperado = 0;
    for (const EntradaZip *e : std::as_const(porPosicao)) {
        if (e->inicio != esperado)
            return std::nullopt;
        esperado = e->fim;
    }
    if (esperado != inicioCentral)
        return std::nullopt;
    return entradas;
}

// Whether the local header at the entry's start is the one its central record describes
// (same name, no extra field), so that copying header and data copies the entry.
bool cabecalhoLocalConfere(int fd, const EntradaZip &e)
{
    const quint32 tamanhoNome = ler16(e.central.constData() + 28);
    QByteArray local(kLocalFixo + tamanhoNome, Qt::Uninitialized);
    if (!lerEm(fd, local.data(), local.size(), e.inicio))
        return false;
    const char *c = e.central.constData();
    return ler32(local.constData()) == kAssinaturaLocal && ler16(local.constData() + 26) == tamanhoNome &&
           ler16(local.constData() + 28) == 0 && ler32(local.constData() + 14) == ler32(c + 16) &&
           ler32(local.constData() + 18) == ler32(c + 20) && ler32(local.constData() + 22) == ler32(c + 24) &&
           local.mid(kLocalFixo) == e.central.mid(kCentralFixo, tamanhoNome);
}

// Appends byte ranges of other files to the new archive, merging ranges that continue each
// other; copy_file_range keeps the bytes inside the kernel.
class Copiador
{
public:
    Copiador(int destino, QString paraMensagens)
        : m_destino(destino)
        , m_mensagem(std::move(paraMensagens))
        , m_adiantada(destino)
    {
    }

    void copiar(int origem, qint64 de, qint64 tamanho)
    {
        if (origem == m_origem && de == m_de + m_tamanho) {
            m_tamanho += tamanho;
            return;
        }
        descarregar();
        m_origem = origem;
        m_de = de;
        m_tamanho = tamanho;
    }

    void escrever(const QByteArray &bytes)
    {
        descarregar();
        int erro = 0;
        if (!escreverTudo(m_destino, bytes.constData(), bytes.size(), erro))
            lancarFalhaArquivo(u"Falha ao gravar o arquivo"_s, m_mensagem, erro);
        m_adiantada.escritos(bytes.size());
    }

    void descarregar()
    {
        // In steps, so that the disk starts on each while the next is copied.
        constexpr qint64 kPasso = 16 << 20;
        while (m_tamanho > 0) {
            loff_t de = m_de;
            ssize_t n =
                ::copy_file_range(m_origem, &de, m_destino, nullptr, size_t(qMin(m_tamanho, kPasso)), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                n = copiarPorLeitura();
            if (n < 0)
                lancarFalhaArquivo(u"Falha ao gravar o arquivo"_s, m_mensagem, errno);
            if (n == 0)
                throw Excecao(u"Falha ao gravar o arquivo "_s + m_mensagem +
                              u": pacote anterior encurtado"_s);
            m_de += n;
            m_tamanho -= n;
            m_adiantada.escritos(n);
        }
    }

private:
    ssize_t copiarPorLeitura()
    {
        QByteArray bloco(qMin<qint64>(m_tamanho, 1 << 20), Qt::Uninitialized);
        const ssize_t n = ::pread(m_origem, bloco.data(), size_t(bloco.size()), off_t(m_de));
        if (n <= 0)
            return n;
        int erro = 0;
        if (!escreverTudo(m_destino, bloco.constData(), n, erro)) {
            errno = erro;
            return -1;
        }
        return n;
    }

    int m_destino;
    QString m_mensagem;
    EscritaAdiantada m_adiantada;
    int m_origem = -1;
    qint64 m_de = 0;
    qint64 m_tamanho = 0;
};

class Descritor
{
public:
    explicit Descritor(int fd)
        : m_fd(fd)
    {
    }
    ~Descritor() { fechar(); }
    void fechar()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QString arquivoRegistroEntradas(const QString &pastaDados, const QString &nomePacote)
{
    return arquivoUsuarioDaPastaDados(u"entradas-"_s, pastaDados, u'-' + nomePacote + u".txt"_s);
}

std::optional<RegistroEntradas> lerRegistroEntradas(const QString &arquivo)
{
    QString motivo;
    const int fd = abrirArquivoProprio(arquivo, O_RDONLY, motivo);
    if (fd < 0)
        return std::nullopt;
    QFile leitura;
    if (!leitura.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray conteudo = leitura.readAll();
    if (!conteudo.startsWith(kCabecalho) || !conteudo.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> linhas = conteudo.mid(kCabecalho.size()).split('\n');
    if (linhas.size() < 2)
        return std::nullopt;
    // The package line, then one line per file entry: identity, then the name (which may hold tabs).
    const auto pacote = identidadeDosCampos(linhas.first().split('\t'));
    if (!pacote)
        return std::nullopt;
    RegistroEntradas registro;
    registro.pacote = *pacote;
    registro.entradas.reserve(linhas.size());
    for (qsizetype i = 1; i + 1 < linhas.size(); ++i) {
        const QByteArray &linha = linhas.at(i);
        qsizetype corte = -1;
        for (int campo = 0; campo < 5; ++campo) {
            corte = linha.indexOf('\t', corte + 1);
            if (corte < 0)
                return std::nullopt;
        }
        const auto identidade = identidadeDosCampos(linha.left(corte).split('\t'));
        if (!identidade || corte + 1 >= linha.size())
            return std::nullopt;
        registro.entradas.insert(QString::fromUtf8(linha.mid(corte + 1)), *identidade);
    }
    return registro;
}

void gravarRegistroEntradas(const QString &arquivo, const RegistroEntradas &registro)
{
    QByteArray conteudo = kCabecalho + textoIdentidade(registro.pacote) + '\n';
    for (auto it = registro.entradas.cbegin(); it != registro.entradas.cend(); ++it) {
        if (it.key().contains(u'\n'))
            continue;
        conteudo += textoIdentidade(it.value()) + '\t' + it.key().toUtf8() + '\n';
    }
    // Renamed over the old record: a link put in its place is replaced, never followed. Not
    // flushed: after a power cut an empty or older record names no package that is there.
    ArquivoEmConstrucao novo(arquivo, 0600, {}, Sincronizar::nao);
    int erro = 0;
    if (!escreverTudo(novo.fd(), conteudo.constData(), conteudo.size(), erro))
        novo.falhar(erro);
    novo.concluir();
}

std::optional<ZipMontado> montarZipReaproveitando(const QString &destino,
                                                  const QList<EntradaPacote> &entradas,
                                                  const RegistroEntradas &anterior)
{
    Descritor antigo(::open(QFile::encodeName(destino).constData(), O_RDONLY | O_CLOEXEC));
    if (antigo.fd() < 0 || identidadeConteudoDoDescritor(antigo.fd()) != anterior.pacote)
        return std::nullopt;
    const auto diretorio = lerDiretorio(antigo.fd(), anterior.pacote.tamanho);
    if (!diretorio)
        return std::nullopt;

    // Which file entries can come from the old archive: same source identity as recorded, and the
    // header the entry would get now (its time) the one it has.
    ZipMontado montado;
    QSet<QString> nomes;
    QList<bool> copiar(entradas.size(), false);
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const EntradaPacote &e = entradas.at(i);
        if (nomes.contains(e.nome))
            return std::nullopt;
        nomes.insert(e.nome);
        if (e.pasta)
            continue;
        const auto registrada = anterior.entradas.constFind(e.nome);
        const auto velha = diretorio->constFind(e.nome.toUtf8());
        if (registrada == anterior.entradas.cend() || velha == diretorio->cend())
            continue;
        const auto agora = identidadeConteudoDe(e.caminho);
        if (agora != *registrada)
            continue;
        const quint32 dataDos =
            ZipEscritor::dataDos(QDateTime::fromMSecsSinceEpoch(agora->modificacaoNs / 1000000));
        if (ler32(velha->central.constData() + 12) != dataDos || !cabecalhoLocalConfere(antigo.fd(), *velha))
            continue;
        copiar[i] = true;
        montado.registro.entradas.insert(e.nome, *agora);
    }

    // The rest (folders, new and changed files) is written by ZipEscritor into an unnamed draft,
    // from which it is copied like the old entries.
    Descritor rascunho(criarArquivoSemNome(nomeTemporarioAoLado(destino)));
    {
        ZipEscritor zip(rascunho.fd(), destino);
        for (qsizetype i = 0; i < entradas.size(); ++i) {
            const EntradaPacote &e = entradas.at(i);
            if (copiar.at(i))
                continue;
            if (e.pasta) {
                zip.adicionarPasta(e.caminho, e.nome);
            } else {
                ++montado.lidas;
                if (const auto lida = zip.adicionarArquivo(e.caminho, e.nome))
                    montado.registro.entradas.insert(e.nome, *lida);
            }
        }
        zip.concluir();
    }
    struct stat st
    {
    };
    if (::fstat(rascunho.fd(), &st) != 0)
        lancarFalhaArquivo(u"Falha ao gravar o arquivo"_s, destino, errno);
    const auto novas = lerDiretorio(rascunho.fd(), qint64(st.st_size));
    if (!novas)
        throw Excecao(u"Falha ao gravar o arquivo "_s + destino);

    criarPasta(QFileInfo(destino).absolutePath());
    ArquivoEmConstrucao arquivo(destino, 0644);
    Copiador copiador(arquivo.fd(), destino);
    QByteArray central;
    qint64 posicao = 0;
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const QByteArray nome = entradas.at(i).nome.toUtf8();
        const bool velha = copiar.at(i);
        const QHash<QByteArray, EntradaZip> &origem = velha ? *diretorio : *novas;
        const auto e = origem.constFind(nome);
        if (e == origem.cend())
            throw Excecao(u"Falha ao gravar o arquivo "_s + destino);
        if (posicao >= kLimite32)
            return std::nullopt; // 64-bit offsets: ZipEscritor writes those differently
        copiador.copiar(velha ? antigo.fd() : rascunho.fd(), e->inicio, e->fim - e->inicio);
        QByteArray registro = e->central;
        escrever32(registro.data() + 42, quint32(posicao));
        central += registro;
        posicao += e->fim - e->inicio;
        if (velha)
            ++montado.copiadas;
    }
    if (posicao + central.size() >= kLimite32 || entradas.size() >= 0xFFFF)
        return std::nullopt;
    QByteArray fim(kFimFixo, '\0');
    escrever32(fim.data(), kAssinaturaFim);
    escrever16(fim.data() + 8, quint32(entradas.size()));
    escrever16(fim.data() + 10, quint32(entradas.size()));
    escrever32(fim.data() + 12, quint32(central.size()));
    escrever32(fim.data() + 16, quint32(posicao));
    copiador.escrever(central + fim);
    // Closed while the old file still has its name: the last close of a replaced package would
    // free its blocks here, on the way to the new version.
    antigo.fechar();
    rascunho.fechar();
    substituirArquivoGrande(arquivo, destino);
    return montado;
}
