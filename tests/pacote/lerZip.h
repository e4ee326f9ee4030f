/*
 * Opens a ZIP file and copies each entry's name, method, mode, time and content into a list in
 * archive order; nomesZip keeps just the names from that list. The archive is closed before the
 * list is returned, so the result does not depend on it.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include LIBZIP_H

// Reads an archive back with libzip, independently of the writer under test.
struct EntradaZip
{
    QString nome;
    quint16 metodo = 0;
    quint32 modo = 0; // Unix mode from the external attributes
    qint64 mtime = 0; // seconds since the epoch as libzip decodes it (local DOS time)
    QByteArray conteudo;
};

inline QList<EntradaZip> lerZip(const QString &caminho)
{
    QList<EntradaZip> entradas;
    int erro = 0;
    // An inconsistent archive is refused too and, like a missing file, gives an empty list.
    zip_t *za = zip_open(caminho.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!za)
        return entradas;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, i, 0, &st);
        EntradaZip e;
        e.nome = QString::fromUtf8(st.name);
        e.metodo = st.comp_method;
        e.mtime = st.mtime;
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(za, i, 0, &opsys, &attr);
        // The high 16 bits hold the Unix mode: 0x81A40000 gives 0x81A4, octal 100644.
        e.modo = attr >> 16;
        if (zip_file_t *f = zip_fopen_index(za, i, 0)) {
            e.conteudo.resize(static_cast<qsizetype>(st.size));
            // A short read leaves a marker that a content comparison will show.
            if (zip_fread(f, e.conteudo.data(), st.size) != static_cast<zip_int64_t>(st.size))
                e.conteudo = "<erro de leitura>";
            zip_fclose(f);
        }
        entradas << e;
    }
    zip_close(za);
    return entradas;
}

inline QStringList nomesZip(const QString &caminho)
{
    QStringList nomes;
    for (const auto &e : lerZip(caminho))
        nomes << e.nome;
    return nomes;
}
