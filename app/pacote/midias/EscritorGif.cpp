/*
 * Encodes QImage frames as a GIF stream sent to a QIODevice piece by piece. The constructor sends
 * the header, adicionar turns a picture into a palette and indices with montarPaleta and packs the
 * indices through CodificadorLzw, and terminar sends the closing byte, so calls go in that order.
 * All output passes through escrever, whose m_ok latches the first failure: after it nothing more
 * is written and the calls answer false.
 */
#include "pacote/midias/EscritorGif.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// GIF stores its 16-bit numbers low byte first: 400 (0x190) goes out as 0x90 0x01.
void u16(QByteArray &b, int v)
{
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}

// LZW with variable code width, packed LSB first into 255-byte sub-blocks.
class CodificadorLzw
{
public:
    // reiniciar sets the code width, so it must run before the first code goes out. The output is
    // held by reference and must outlive the encoder.
    CodificadorLzw(QByteArray &saida, int tamanhoMinimo)
        : m_saida(saida)
        , m_minimo(tamanhoMinimo)
        , m_limpar(1 << tamanhoMinimo)
        , m_fim(m_limpar + 1)
    {
        m_saida += char(tamanhoMinimo);
        reiniciar();
        emitir(m_limpar);
    }

    void codificar(const std::vector<uchar> &indices)
    {
        if (indices.empty()) {
            terminar(-1);
            return;
        }
        int prefixo = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const int c = indices[i];
            const int chave = (prefixo << 8) | c;
            const auto it = m_tabela.constFind(chave);
            if (it != m_tabela.constEnd()) {
                prefixo = it.value();
                continue;
            }
            emitir(prefixo);
            // With a minimum of 2, clear is 4, end is 5 and the first free code is 6, written in 3
            // bits. Adding 6 and 7 keeps 3 bits; adding 8 makes m_proximo 9, above 8, so the next
            // code takes 4 bits.
            if (m_proximo < 4096) {
                m_tabela.insert(chave, m_proximo++);
                // The decoder widens its codes one entry later than the encoder adds it.
                if (m_proximo > (1 << m_largura) && m_largura < 12)
                    ++m_largura;
            } else {
                // All 4096 codes are used up. The clear code must still go out at the old width,
                // before reiniciar narrows it.
                emitir(m_limpar);
                reiniciar();
            }
            prefixo = c;
        }
        terminar(prefixo);
    }

private:
    void reiniciar()
    {
        m_tabela.clear();
        m_largura = m_minimo + 1;
        m_proximo = m_fim + 1;
    }

    void emitir(int codigo)
    {
        // Fewer than 8 bits remain from the previous call and a code has at most 12, so 32 bits
        // are enough.
        m_acumulado |= quint32(codigo) << m_bits;
        m_bits += m_largura;
        while (m_bits >= 8) {
            byte(char(m_acumulado & 0xff));
            m_acumulado >>= 8;
            m_bits -= 8;
        }
    }

    void terminar(int prefixo)
    {
        if (prefixo >= 0)
            emitir(prefixo);
        emitir(m_fim);
        // The last partial byte is padded with zero bits, the open sub-block is flushed short, and
        // a sub-block of length 0 closes the image data.
        if (m_bits > 0)
            byte(char(m_acumulado & 0xff));
        if (!m_bloco.isEmpty())
            despejar();
        m_saida += char(0);
    }

    void byte(char b)
    {
        m_bloco += b;
        if (m_bloco.size() == 255)
            despejar();
    }

    void despejar()
    {
        m_saida += char(m_bloco.size());
        m_saida += m_bloco;
        m_bloco.clear();
    }

    QByteArray &m_saida;
    QByteArray m_bloco;
    QHash<int, int> m_tabela;
    int m_minimo;
    int m_limpar;
    int m_fim;
    int m_largura = 0;
    int m_proximo = 0;
    quint32 m_acumulado = 0;
    int m_bits = 0;
};

constexpr int kTransparenteAlfa = 128;

// Colour table and indices of one frame. Index 0 is the transparent one when needed.
struct Paleta
{
    QList<QRgb> cores;
    std::vector<uchar> indices;
    int transparente = -1;
};

// Pure red gives r = 5, g = 0, b = 0 and index 210; white gives 251, the last one. This order must
// match the nested loops in montarPaleta that fill the cube.
int indiceNoCubo(QRgb c)
{
    // 6 x 7 x 6 levels: green gets one more, the eye resolves it best.
    const int r = (qRed(c) * 5 + 127) / 255;
    const int g = (qGreen(c) * 6 + 127) / 255;
    const int b = (qBlue(c) * 5 + 127) / 255;
    return (r * 7 + g) * 6 + b;
}

// Expects Format_ARGB32, since the lines are read as QRgb. The first pass numbers the opaque
// colours in order of appearance and stops at the 256th; the second one assigns the indices.
Paleta montarPaleta(const QImage &quadro)
{
    Paleta p;
    const int w = quadro.width();
    const int h = quadro.height();
    p.indices.resize(size_t(w) * size_t(h));
    bool temTransparente = false;
    QHash<QRgb, int> mapa;
    bool excedeu = false;
    for (int y = 0; y < h && !excedeu; ++y) {
        const auto *linha = reinterpret_cast<const QRgb *>(quadro.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(linha[x]) < kTransparenteAlfa) {
                temTransparente = true;
                continue;
            }
            const QRgb cor = linha[x] | 0xff000000u;
            if (!mapa.contains(cor)) {
                if (mapa.size() >= 255) {
                    excedeu = true;
                    break;
                }
                mapa.insert(cor, int(mapa.size()));
            }
        }
    }
    // The scan may have stopped before meeting a transparent pixel, so an overflow reserves slot 0
    // in any case; 1 + 252 cube colours still fit a 256-entry table.
    const int base = temTransparente || excedeu ? 1 : 0;
    if (base == 1) {
        p.transparente = 0;
        p.cores << qRgb(0, 0, 0);
    }
    if (excedeu) {
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b)
                    p.cores << qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5);
    } else {
        p.cores.resize(base + mapa.size());
        for (auto it = mapa.cbegin(); it != mapa.cend(); ++it)
            p.cores[base + it.value()] = it.key();
    }
    for (int y = 0; y < h; ++y) {
        const auto *linha = reinterpret_cast<const QRgb *>(quadro.constScanLine(y));
        uchar *dst = p.indices.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            if (qAlpha(linha[x]) < kTransparenteAlfa)
                dst[x] = uchar(p.transparente >= 0 ? p.transparente : 0);
            else if (excedeu)
                dst[x] = uchar(base + indiceNoCubo(linha[x]));
            else
                dst[x] = uchar(base + mapa.value(linha[x] | 0xff000000u));
        }
    }
    return p;
}

} // namespace

EscritorGif::EscritorGif(QIODevice *destino, QSize tela, int repeticoes)
    : m_destino(destino)
    , m_tela(tela)
{
    QByteArray cabecalho("GIF89a");
    u16(cabecalho, tela.width());
    u16(cabecalho, tela.height());
    cabecalho += char(0x70); // no global colour table, 8-bit colour resolution
    cabecalho += char(0);
    cabecalho += char(0);
    if (repeticoes != 0) {
        cabecalho += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
        u16(cabecalho, repeticoes < 0 ? 0 : repeticoes);
        cabecalho += char(0);
    }
    escrever(cabecalho);
}

bool EscritorGif::escrever(const QByteArray &bytes)
{
    m_ok = m_ok && m_destino && m_destino->write(bytes) == bytes.size();
    return m_ok;
}

bool EscritorGif::adicionar(const QImage &imagem, int atrasoMs)
{
    if (!m_ok)
        return false;
    const QImage quadro =
        imagem.size() == m_tela
            ? imagem.convertToFormat(QImage::Format_ARGB32)
            : imagem.copy(QRect(QPoint(0, 0), m_tela)).convertToFormat(QImage::Format_ARGB32);
    const Paleta p = montarPaleta(quadro);
    // The table size must be a power of two: 5 colours need 3 bits, giving 8 entries, the last 3
    // filled with black.
    int bitsTabela = 1;
    while ((1 << bitsTabela) < p.cores.size())
        ++bitsTabela;
    QByteArray gif;
    // Graphic control: each frame replaces the whole canvas (restore to background).
    gif += QByteArray("\x21\xf9\x04", 3);
    gif += char((2 << 2) | (p.transparente >= 0 ? 1 : 0));
    // GIF counts delays in hundredths of a second: 45 ms becomes 5, 44 ms becomes 4.
    u16(gif, std::clamp((atrasoMs + 5) / 10, 0, 0xffff));
    gif += char(p.transparente >= 0 ? p.transparente : 0);
    gif += char(0);
    gif += char(0x2c);
    u16(gif, 0);
    u16(gif, 0);
    u16(gif, m_tela.width());
    u16(gif, m_tela.height());
    gif += char(0x80 | (bitsTabela - 1)); // local colour table
    for (int i = 0; i < (1 << bitsTabela); ++i) {
        const QRgb c = i < p.cores.size() ? p.cores[i] : qRgb(0, 0, 0);
        gif += char(qRed(c));
        gif += char(qGreen(c));
        gif += char(qBlue(c));
    }
    // GIF does not allow a minimum code size below 2, even for a two-colour table.
    CodificadorLzw lzw(gif, std::max(2, bitsTabela));
    lzw.codificar(p.indices);
    return escrever(gif);
}

bool EscritorGif::terminar()
{
    return escrever(QByteArray(1, char(0x3b)));
}
