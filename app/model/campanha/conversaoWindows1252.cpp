/*
 * Converts a campaign file from Windows-1252 to UTF-8 in two steps, leaving room for a check in
 * between. Preparing decodes the whole file in memory and lists the lines that will change,
 * leaving the disk untouched. Writing encodes that same text without reading the file again.
 */
#include "model/campanha/conversaoWindows1252.h"

#include "base/Excecao.h"
#include "logs/loggers.h"
#include "pacote/csv/CSVHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

QString deWindows1252(const QByteArray &bytes)
{
    // 0x80-0x9F; the rest of the code page is Latin-1. Zero marks the five undefined bytes.
    static constexpr char16_t kFaixa80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString texto;
    texto.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE7 is negative and would miss the range test
        // below.
        const auto byte = static_cast<unsigned char>(c);
        // 0x80 takes entry 0, U+20AC; 0x81 finds zero and stays U+0081; 0xE7 is outside the range
        // and becomes U+00E7, its Latin-1 code.
        if (byte >= 0x80 && byte <= 0x9F && kFaixa80[byte - 0x80] != 0)
            texto += QChar(kFaixa80[byte - 0x80]);
        else
            texto += QChar(byte);
    }
    return texto;
}

ConversaoWindows1252 prepararConversaoWindows1252(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Excecao(u"Falha ao ler "_s + caminho + u": "_s + arquivo.errorString());
    ConversaoWindows1252 conversao{caminho, deWindows1252(arquivo.readAll()), {}};
    // The pair comes first so that CRLF counts as one break; otherwise the line numbers would run
    // ahead.
    static const QRegularExpression fimDeLinha(u"\r\n|\r|\n"_s);
    const QStringList linhas = conversao.texto.split(fimDeLinha);
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas.at(i);
        if (std::any_of(linha.begin(), linha.end(), [](QChar c) { return c.unicode() > 0x7F; }))
            conversao.linhasAlteradas << u"linha %1: %2"_s.arg(i + 1).arg(linha);
    }
    return conversao;
}

void gravarConversaoWindows1252(const ConversaoWindows1252 &conversao)
{
    verificarArquivosCampanhaLivres(QFileInfo(conversao.caminho).absolutePath());
    QSaveFile arquivo(conversao.caminho);
    const QByteArray bytes = conversao.texto.toUtf8();
    // The data goes to a temporary file that replaces the original only at commit, so a failed
    // open or short write leaves the original intact.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
        throw Excecao(u"Falha ao gravar "_s + conversao.caminho + u": "_s + arquivo.errorString());
    logger().i(u"Arquivo de campanha convertido de Windows-1252 para UTF-8: "_s + conversao.caminho);
}
