// Fills a sample data folder: copies nothing itself (CMake copies the committed CSV files) and
// draws the product pictures and campaign media that are not there yet, so an operator's
// changes to the sample folder survive a rebuild.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Every measure is a fraction of the width or height, so one routine serves 300x200 as well as
// 1920x1080. With plano set, the background gradient and the highlight are left out; box, label
// and arrow are drawn either way.
QImage desenhar(int largura, int altura, QColor fundo, QColor destaque, int semente, bool plano = false)
{
    // A new QImage holds uninitialised pixels, so the fillRect over the whole area, in both
    // branches, has to come before any other drawing.
    QImage imagem(largura, altura, QImage::Format_RGB32);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradiente(0, 0, largura, altura);
    gradiente.setColorAt(0, fundo.lighter(130));
    gradiente.setColorAt(1, fundo.darker(120));
    // Flat colours keep the lossless formats small.
    if (plano)
        p.fillRect(imagem.rect(), fundo);
    else
        p.fillRect(imagem.rect(), gradiente);
    // A simple "product": a rounded box with a label band and a highlight.
    const QRectF caixa(largura * 0.25, altura * 0.2, largura * 0.5, altura * 0.6);
    // The outline is 1/200 of the width in whole pixels, with a floor of 2: 1600 gives 8, while
    // 300 gives 1 and is raised to 2.
    p.setPen(QPen(destaque.darker(150), qMax(2, largura / 200)));
    p.setBrush(destaque);
    p.drawRoundedRect(caixa, largura * 0.03, largura * 0.03);
    p.setBrush(Qt::white);
    // The same pen still outlines this band, centred on the box. For 1000x1000 the box starts at y
    // 200 and is 600 high, so the band runs from 440 to 560.
    p.drawRect(
        QRectF(caixa.left(), caixa.center().y() - caixa.height() * 0.1, caixa.width(), caixa.height() * 0.2));
    // Past its radius the gradient keeps its last colour, which has alpha 0, so the far side of
    // the box stays unchanged.
    QRadialGradient brilho(caixa.topLeft() + QPointF(caixa.width() * 0.3, caixa.height() * 0.2),
                           caixa.width() * 0.4);
    brilho.setColorAt(0, QColor(255, 255, 255, 150));
    brilho.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    if (!plano) {
        p.setBrush(brilho);
        p.drawEllipse(caixa);
    }
    // An arrow at the top-left corner shows the orientation of the picture.
    p.setBrush(QColor(20, 20, 20));
    // The seed only alters the arrow's size, by 0 to 2 pixels: height 600 with seed 4 gives 72 + 1
    // = 73.
    const qreal s = altura * 0.12 + semente % 3;
    const QPointF seta[3] = {{s * 0.3, s * 1.2}, {s * 0.8, s * 0.3}, {s * 1.3, s * 1.2}};
    p.drawPolygon(seta, 3);
    return imagem;
}

// The format argument decides the encoding. A negative qualidade leaves the writer's default in
// place.
bool gravar(const QImage &imagem, const QString &caminho, const char *formato, int qualidade = -1)
{
    QImageWriter w(caminho, formato);
    if (qualidade >= 0)
        w.setQuality(qualidade);
    return w.write(imagem);
}

// JPEG carrying an EXIF orientation tag of 6 (turn 90° clockwise to display).
bool gravarJpegComOrientacao6(const QImage &imagem, const QString &caminho)
{
    // Encoded in memory first, because the tag has to be spliced into the finished bytes before
    // they reach the disk.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, "jpeg");
    w.setQuality(90);
    if (!w.write(imagem))
        return false;
    static const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,
                                         0,    'I',  'I',  0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
                                         0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00,
                                         0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Offset 2 is just after the JPEG start-of-image marker, which must stay first. The pixels
    // themselves are not turned.
    jpeg.insert(2, reinterpret_cast<const char *>(exif), sizeof exif);
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size();
}

// One row of the picture tables in main; nome has no folder, and its suffix selects the format.
struct Figura
{
    const char *nome;
    int largura;
    int altura;
    QColor fundo;
    QColor destaque;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: gerarExemplo PASTA\n");
        return 1;
    }
    const QString raiz = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(raiz + QStringLiteral("/images"));
    QDir().mkpath(raiz + QStringLiteral("/propaganda"));

    const Figura produtos[] = {
        {"7891000100103.jpg", 1600, 1200, QColor(200, 60, 40), QColor(250, 200, 60)},
        {"7891000100110.jpg", 800, 600, QColor(40, 120, 200), QColor(240, 240, 240)},
        {"7891000100127.png", 1000, 1000, QColor(60, 160, 80), QColor(250, 120, 40)},
        {"7891000100134.bmp", 400, 300, QColor(120, 80, 160), QColor(250, 230, 120)},
        {"7891000100141.jpg", 300, 200, QColor(230, 180, 30), QColor(90, 50, 20)},
        {"7891000100158.jpg", 1920, 1080, QColor(30, 30, 60), QColor(200, 40, 60)},
        {"7891000100165.png", 480, 640, QColor(240, 240, 230), QColor(30, 120, 160)},
        {"7891000100172.jpg", 1200, 900, QColor(150, 110, 70), QColor(240, 220, 180)},
        {"7891000100189.jpg", 1024, 768, QColor(20, 100, 90), QColor(250, 250, 250)},
    };
    int falhas = 0;
    int semente = 0;
    for (const Figura &f : produtos) {
        const QString caminho = raiz + QStringLiteral("/images/") + QLatin1String(f.nome);
        if (QFileInfo::exists(caminho))
            continue;
        const QString sufixo = QFileInfo(caminho).suffix();
        const bool jpeg = sufixo == QLatin1String("jpg");
        // The seed advances only for pictures really drawn, so it depends on what is missing:
        // 7891000100172.jpg gets 7 in an empty folder, but 0 if it alone is absent.
        const QImage imagem = desenhar(f.largura, f.altura, f.fundo, f.destaque, semente++, !jpeg);
        // The temporary from toLatin1() lives until the whole call ends, so the pointer stays
        // valid while the image is written.
        if (!gravar(imagem, caminho, jpeg ? "jpeg" : sufixo.toLatin1().constData(), jpeg ? 90 : -1))
            ++falhas;
    }
    // Taken with the camera turned: stored landscape, displayed portrait.
    const QString girada = raiz + QStringLiteral("/images/7891000100196.jpg");
    // The fixed seed leaves the shared counter untouched. Stored as 900x600, it displays as
    // 600x900.
    if (!QFileInfo::exists(girada) &&
        !gravarJpegComOrientacao6(desenhar(900, 600, QColor(90, 90, 90), QColor(250, 150, 0), 4), girada))
        ++falhas;

    // Campaign media: three at 2:1, one square (out of proportion). The campaign also names a
    // video that is deliberately missing from the folder.
    const Figura midias[] = {
        {"natal_banner1.jpg", 1280, 640, QColor(160, 20, 30), QColor(30, 120, 50)},
        {"natal_banner2.png", 1200, 600, QColor(20, 80, 40), QColor(200, 30, 40)},
        {"ofertas_semana.jpg", 1280, 640, QColor(250, 190, 0), QColor(200, 30, 30)},
        {"ofertas_quadrado.jpg", 800, 800, QColor(0, 90, 160), QColor(250, 250, 250)},
    };
    for (const Figura &f : midias) {
        const QString caminho = raiz + QStringLiteral("/propaganda/") + QLatin1String(f.nome);
        if (QFileInfo::exists(caminho))
            continue;
        const QString sufixo = QFileInfo(caminho).suffix();
        const bool jpeg = sufixo == QLatin1String("jpg");
        // Anything not ending in jpg is written as PNG here, so this table may hold only those two
        // kinds.
        if (!gravar(desenhar(f.largura, f.altura, f.fundo, f.destaque, semente++, !jpeg), caminho,
                    jpeg ? "jpeg" : "png", jpeg ? 85 : -1))
            ++falhas;
    }
    // A failed picture does not stop the others; the failures are counted and turn into exit code
    // 1 here. Skipped pictures do not count, so a complete folder returns 0.
    if (falhas) {
        std::fprintf(stderr, "gerarExemplo: %d imagens não foram gravadas\n", falhas);
        return 1;
    }
    return 0;
}
