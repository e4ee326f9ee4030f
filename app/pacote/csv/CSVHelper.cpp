/*
 * Converts between lists and separated text, and reads or writes CSV files in the configured data
 * folder. CSVHelper resolves the path; the import side passes each line's fields to a handler, and
 * the export side pulls rows from a source until it is exhausted. There is no quoting in either
 * direction, so a value containing the separator comes back as two fields. Before an export writes
 * anything, it checks that the campaign files can be opened for writing.
 */
#include "pacote/csv/CSVHelper.h"

#include "base/escritaArquivo.h"
#include "logs/loggers.h"
#include "pacote/arquivosUtils.h"
#include "pacote/pastaDados.h"
#include "pacote/tiposArquivos.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// Empty fields are kept, so positions stay stable: "a; b;;" split at ";" gives "a", "b" and two
// empty fields. An empty line gives one empty field.
QStringList csvParaLista(const QString &linha, const QString &separador)
{
    QStringList campos = linha.split(separador);
    for (QString &campo : campos)
        campo = campo.trimmed();
    return campos;
}

QString listaParaCSV(const QList<std::optional<QString>> &itens, bool removerBrancosENull,
                     const QString &separador)
{
    QString texto;
    for (const auto &item : itens) {
        if (!item) {
            // Only absent items are dropped; an empty string that is present keeps its place as an
            // empty field.
            if (removerBrancosENull)
                continue;
            texto += separador;
            continue;
        }
        texto += *item + separador;
    }
    // Every item added a separator, so exactly one is surplus. "a", absent, "b" gives "a;;b" with
    // ";", and an absent last item still leaves its empty field: "a;".
    if (texto.endsWith(separador))
        texto.chop(separador.size());
    return texto;
}

QString listaParaCSV(const QStringList &itens, bool removerBrancosENull, const QString &separador)
{
    QList<std::optional<QString>> opcionais;
    opcionais.reserve(itens.size());
    // A null QString becomes an absent item, while an empty but non-null one stays a value.
    for (const QString &item : itens)
        opcionais << (item.isNull() ? std::nullopt : std::optional<QString>(item));
    return listaParaCSV(opcionais, removerBrancosENull, separador);
}

std::optional<QString> getListElementOrNull(const QStringList &lista, qsizetype indice)
{
    // Lets handlers ask for columns that a short line does not have.
    if (indice < 0 || indice >= lista.size())
        return std::nullopt;
    return lista.at(indice);
}

CSVHelper::CSVHelper(QString nomeArquivo)
    : m_nomeArquivo(std::move(nomeArquivo))
{
}

QString CSVHelper::_csvPath() const
{
    // Looked up on each call instead of being stored when the object is made.
    const auto pasta = getParametroPastaCSV();
    if (!pasta)
        throw CSVException(QStringLiteral("Pasta de dados não definida. Selecione uma em Configurações."));
    return *pasta;
}

QString CSVHelper::localFile() const
{
    return juntarPaths(_csvPath(), m_nomeArquivo);
}

CSVHelperImport::CSVHelperImport(QString nomeArquivo, TratadorLinha tratador)
    : CSVHelper(std::move(nomeArquivo))
    , m_tratador(std::move(tratador))
{
}

int CSVHelperImport::exportarCSV() const
{
    const QString caminho = localFile();
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Excecao(QStringLiteral("Falha ao ler ") + caminho + QStringLiteral(": ") +
                      arquivo.errorString());
    const QString texto = QString::fromUtf8(arquivo.readAll());
    // readAll returns whatever it got before an error, so without this check a partly read file
    // would be imported as complete.
    if (arquivo.error() != QFileDevice::NoError)
        throw Excecao(QStringLiteral("Falha ao ler ") + caminho + QStringLiteral(": ") +
                      arquivo.errorString());
    return exportarTexto(texto);
}

int CSVHelperImport::exportarTexto(const QString &texto) const
{
    const QString caminho = localFile();
    logger().i(QStringLiteral("ExportarCSV: Arquivo :[") + caminho + QStringLiteral("] - Iniciado"));
    // LF, CR LF and a lone CR all end a line; a final line end opens no extra line.
    static const QRegularExpression fimDeLinha(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = texto.split(fimDeLinha);
    // "a\r\nb\n" splits into "a", "b" and an empty piece, which is removed. Just one is, so blank
    // lines before it still reach the handler, and an empty text gives no lines at all.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();

    int aceitas = 0;
    for (const QString &linha : std::as_const(linhas)) {
        // Every line goes to the handler, a heading included; it decides what to accept, and only
        // accepted lines are counted.
        if (m_tratador(csvParaLista(linha)))
            ++aceitas;
    }
    logger().i(QStringLiteral("ExportarCSV: Arquivo :[") + caminho + QStringLiteral("] - Teminado ( ") +
               QString::number(aceitas) + QStringLiteral(" linhas importadas)"));
    return aceitas;
}

CSVHelperExporter::CSVHelperExporter(QString nomeArquivo, FonteLinhas fonte)
    : CSVHelper(std::move(nomeArquivo))
    , m_fonte(std::move(fonte))
{
}

void verificarArquivosCampanhaLivres(const QString &pastaCsv)
{
    for (const QString &nome : listaCSVCampanha()) {
        const QString caminho = juntarPaths(pastaCsv, nome);
        // Opening in append mode tests write access without touching the content. O_CREAT means a
        // file that does not exist yet is created empty.
        const int fd =
            ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        // A full disk, a read-only folder or missing rights are said as such.
        if (errno == ENOSPC || errno == EDQUOT || errno == EACCES || errno == EPERM || errno == EROFS ||
            errno == ENOENT)
            lancarFalhaArquivo(QStringLiteral("Falha ao gravar"), caminho, errno);
        throw CSVException(
            QStringLiteral("Falha ao salvar, pois o arquivo '") + nome +
            QStringLiteral("' está aberto em outro programa. Feche o programa e tente novamente."));
    }
}

int CSVHelperExporter::salvarCSV() const
{
    const QString caminho = localFile();
    logger().i(QStringLiteral("SalvarCSV: Arquivo :[") + caminho + QStringLiteral("] - Iniciado"));
    // Covers the whole campaign set, not just this file, so one blocked file stops the export
    // before any row is fetched.
    verificarArquivosCampanhaLivres(_csvPath());

    int linhas = 0;
    QByteArray bytes;
    // Rows are gathered in memory first; if the source throws, gravarArquivo is never reached. A
    // source with no rows still writes an empty file.
    while (const auto linha = m_fonte()) {
        bytes += listaParaCSV(*linha).toUtf8();
        // The last row gets a line end too, which exportarTexto discards when reading it back.
        bytes += '\n';
        ++linhas;
    }
    // Complete or not at all: a full disk never leaves a cut file behind.
    gravarArquivo(caminho, bytes);
    logger().i(QStringLiteral("SalvarCSV: Arquivo :[") + caminho + QStringLiteral("] - terminado (") +
               QString::number(linhas) + QStringLiteral(" linhas exportadas)"));
    return linhas;
}
