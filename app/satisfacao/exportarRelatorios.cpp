/*
 * Writes the weekday and hour reports, plus the grouped ones, into a single xlsx workbook in a
 * chosen folder. The work goes to a temporary file in that folder, which replaces the target by a
 * rename only after the workbook has been closed without error, so a failure before that leaves an
 * earlier export untouched. One builder stacks the two basic reports on the first sheet and
 * another fills one sheet per grouping; both keep a current row and the longest text seen, from
 * which the column widths are set last. Errors from libxlsxwriter become exceptions, and the
 * public function logs the outcome.
 */
#include "satisfacao/exportarRelatorios.h"

#include "logs/loggers.h"
#include "satisfacao/NivelSatisfacao.h"
#include "satisfacao/escritaRelatorioAgrupado.h"
#include "satisfacao/textosSatisfacao.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

enum class ExcelRowStyle { Title, JustLeading };

// The sheets' two styles, both bold and centred: Title paints the whole row, JustLeading the label.
void criarEstilos(lxw_workbook *livro, lxw_format *&title, lxw_format *&justLeading)
{
    // The workbook owns both formats and frees them when it is closed, so they must not be used
    // after that. Each builder adds its own pair.
    title = workbook_add_format(livro);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_font_color(title, 0xFFFFFF);
    format_set_bg_color(title, 0x005B96);
    justLeading = workbook_add_format(livro);
    format_set_bold(justLeading);
    format_set_align(justLeading, LXW_ALIGN_CENTER);
    format_set_font_color(justLeading, 0x000000);
}

// Fills the single sheet from row 1 downwards, keeping the next free row.
class MontadorPlanilha
{
public:
    MontadorPlanilha(lxw_workbook *livro, lxw_worksheet *planilha)
        : m_planilha(planilha)
    {
        criarEstilos(livro, m_title, m_justLeading);
    }

    // Each block takes its number of keys plus three rows. With 7 keys the titles are in row 0,
    // the keys in 1 to 7, the total in 8, row 9 stays empty and the hour block starts at row 10.
    // The row counter is reset here, but the longest label is not.
    void montarExcel(const RelatorioDia &dia, const RelatorioHora &hora)
    {
        m_linha = 0;
        montarRelatorioExcel(dia, dia, ExportacaoRelatorio::primeiraColunaDia);
        montarRelatorioExcel(hora, dia, ExportacaoRelatorio::primeiraColunaHora);
        _createExcelRow(ExportacaoRelatorio::titulo, {dia.getTotal()}, ExcelRowStyle::JustLeading);
    }

    // Column A holds only labels; its width follows the longest one (bold text runs a little
    // wider than the default font, hence the margin).
    double larguraColunaA() const { return m_maiorRotulo * 1.2 + 2.0; }

private:
    // Totals always come from the weekday report: every vote falls on some weekday.
    template <typename R>
    void montarRelatorioExcel(const R &relatorio, const RelatorioDia &dia, const QString &primeiroTitulo)
    {
        QStringList titulos{primeiroTitulo};
        for (NivelSatisfacao nivel : Niveis::todos())
            titulos << Niveis::label(nivel);
        _createExcelRow(titulos, {}, ExcelRowStyle::Title);
        // One row per key, in the order getKeys() gives. The counts are placed by position, so
        // getContadores() has to yield them in the level order used for the titles.
        for (const auto chave : relatorio.getKeys())
            _createExcelRow(relatorio.getChartString(chave), relatorio.getContadores(chave),
                            ExcelRowStyle::JustLeading);
        _createExcelTotalRow(dia);
        ++m_linha; // one empty row between the blocks
    }

    void _createExcelTotalRow(const RelatorioDia &dia)
    {
        // The level in par.first is dropped, so the iteration order of getTotais() alone decides
        // the column of each total and must match the titles.
        QList<int> totais;
        for (const auto &par : dia.getTotais())
            totais << par.second;
        _createExcelRow(QStringLiteral("Total"), totais, ExcelRowStyle::JustLeading);
    }

    void _createExcelRow(const QString &primeiraCelula, const QList<int> &valores, ExcelRowStyle estilo)
    {
        _createExcelRow(QStringList{primeiraCelula}, valores, estilo);
    }

    // Texts first, then the counts as numbers, in consecutive cells of the current row.
    void _createExcelRow(const QStringList &textos, const QList<int> &valores, ExcelRowStyle estilo)
    {
        const auto linha = static_cast<lxw_row_t>(m_linha);
        lxw_col_t coluna = 0;
        for (const QString &texto : textos) {
            // A Title row formats every cell; the other style formats only column 0. A null format
            // means the workbook's default.
            lxw_format *formato = estilo == ExcelRowStyle::Title || coluna == 0 ? estiloDe(estilo) : nullptr;
            verificar(worksheet_write_string(m_planilha, linha, coluna, texto.toUtf8().constData(), formato));
            // Measured on the QString, not on the UTF-8 bytes, where an accented letter would
            // count twice.
            if (coluna == 0)
                m_maiorRotulo = std::max(m_maiorRotulo, texto.size());
            ++coluna;
        }
        // `coluna` carries on from the texts, so with one label the first count lands in column B.
        for (int valor : valores) {
            lxw_format *formato = estilo == ExcelRowStyle::Title ? estiloDe(estilo) : nullptr;
            verificar(worksheet_write_number(m_planilha, linha, coluna, valor, formato));
            ++coluna;
        }
        ++m_linha;
    }

    lxw_format *estiloDe(ExcelRowStyle estilo) const
    {
        return estilo == ExcelRowStyle::Title ? m_title : m_justLeading;
    }

    // Throwing here abandons the sheet and unwinds to gravarPlanilha, which still closes the
    // workbook.
    static void verificar(lxw_error codigo)
    {
        if (codigo != LXW_NO_ERROR)
            throw FalhaExportarRelatorio(QString::fromUtf8(lxw_strerror(codigo)));
    }

    // None of these pointers is owned: the sheet and the formats live as long as the workbook, so
    // the builder must be done before it is closed.
    lxw_worksheet *m_planilha;
    lxw_format *m_title = nullptr;
    lxw_format *m_justLeading = nullptr;
    int m_linha = 0;
    qsizetype m_maiorRotulo = 0;
};

// One sheet per grouped report: a header row, one row per group (ranked ones worst first), the
// total, then the period and the rule of the ranking. Counts and figures are numbers; a figure
// that does not exist (no votes) is an empty cell.
class MontadorFolhaAgrupada
{
public:
    MontadorFolhaAgrupada(lxw_workbook *livro, lxw_worksheet *folha)
        : m_folha(folha)
    {
        criarEstilos(livro, m_title, m_justLeading);
    }

    // Expects a fresh sheet and a fresh builder, since the row counter and the longest texts start
    // from their initial values and are not reset here.
    void montar(const RelatorioAgrupado &r)
    {
        namespace E = EscritaRelatorioAgrupado;
        const bool dia = r.agrupamento == Agrupamento::Dia;
        const bool produto = r.agrupamento == Agrupamento::Produto;
        QStringList titulos;
        // Days have no position column, which moves every later column one place to the left.
        if (!dia)
            titulos << QStringLiteral("Posição");
        titulos << (produto ? QStringLiteral("Código") : Agrupamentos::titulo(r.agrupamento));
        if (produto)
            titulos << QStringLiteral("Produto");
        titulos << E::titulosFiguras();
        lxw_col_t c = 0;
        for (const QString &t : std::as_const(titulos))
            texto(c++, t, m_title);
        ++m_linha;

        for (qsizetype i = 0; i < r.grupos.size(); ++i) {
            const GrupoSatisfacao &g = r.grupos.at(i);
            c = 0;
            if (!dia) {
                const auto posicao = r.posicao(i);
                if (posicao)
                    numero(c, *posicao, m_justLeading);
                else
                    texto(c, QStringLiteral("-"), m_justLeading);
                ++c;
            }
            // For days the label is in column 0 and takes the bold style that the position has in
            // the other sheets.
            texto(c++, g.rotulo, dia ? m_justLeading : nullptr);
            if (produto)
                texto(c++, g.nome.value_or(QString()), nullptr);
            // `c` now stands on the first figure column, whichever label columns came before it.
            figuras(c, g.atual, g.anterior, g.diferenca());
            ++m_linha;
        }
        c = 0;
        texto(c++, QStringLiteral("Total"), m_justLeading);
        // Skips the label columns that the total leaves blank. With five levels there are 11
        // figure titles: a product sheet has 14 titles, so the figures start at column 3; a day
        // sheet has 12, so they start at column 1.
        c = lxw_col_t(titulos.size() - E::titulosFiguras().size());
        figuras(c, r.total, r.totalAnterior, r.diferencaTotal());
        // One step leaves the total row and the other leaves an empty row below it.
        m_linha += 2;
        const QString formato = QStringLiteral("dd/MM/yyyy");
        texto(0, QStringLiteral("Período"), m_justLeading);
        texto(1, r.periodo.de.toString(formato) + QStringLiteral(" a ") + r.periodo.ate.toString(formato),
              nullptr);
        ++m_linha;
        texto(0, QStringLiteral("Período anterior"), m_justLeading);
        texto(1,
              r.periodoAnterior.de.toString(formato) + QStringLiteral(" a ") +
                  r.periodoAnterior.ate.toString(formato),
              nullptr);
        ++m_linha;
        if (!dia) {
            texto(0, QStringLiteral("Mínimo de votos para classificar"), m_justLeading);
            numero(1, r.minimoVotos, nullptr);
            ++m_linha;
        }
        // Widths come last because they depend on the texts written above, the notes included. The
        // 32 characters of the minimum-votes label give 32 * 1.2 + 2 = 40.4.
        worksheet_set_column(m_folha, 0, 0, m_maiorA * 1.2 + 2.0, nullptr);
        // The period texts are in column B as well: 23 characters give 23 * 1.1 + 2 = 27.3, above
        // the floor of 12. Numbers are not measured.
        if (titulos.size() > 1)
            worksheet_set_column(m_folha, 1, 1, std::max<double>(12.0, double(m_maiorB) * 1.1 + 2.0),
                                 nullptr);
    }

private:
    // Writes the cells in the order of titulosFiguras(). The column advances even when a figure is
    // absent, so the later ones stay under their titles.
    void figuras(lxw_col_t c, const ContagemNotas &atual, const ContagemNotas &anterior,
                 std::optional<double> diferenca)
    {
        numero(c++, double(atual.votos()), nullptr);
        for (NivelSatisfacao nivel : Niveis::todos())
            numero(c++, double(atual.nota(Niveis::nota(nivel))), nullptr);
        opcional(c++, atual.media());
        opcional(c++, atual.indice());
        numero(c++, double(anterior.votos()), nullptr);
        opcional(c++, anterior.indice());
        opcional(c++, diferenca);
    }

    void opcional(lxw_col_t c, std::optional<double> valor)
    {
        // One decimal, as the other outputs give it.
        if (valor)
            numero(c, std::round(*valor * 10.0) / 10.0, nullptr);
    }

    // Only columns A and B are measured, the two whose widths montar() sets.
    void texto(lxw_col_t c, const QString &valor, lxw_format *formato)
    {
        if (c == 0)
            m_maiorA = std::max(m_maiorA, valor.size());
        else if (c == 1)
            m_maiorB = std::max(m_maiorB, valor.size());
        verificar(
            worksheet_write_string(m_folha, lxw_row_t(m_linha), c, valor.toUtf8().constData(), formato));
    }

    void numero(lxw_col_t c, double valor, lxw_format *formato)
    {
        verificar(worksheet_write_number(m_folha, lxw_row_t(m_linha), c, valor, formato));
    }

    static void verificar(lxw_error codigo)
    {
        if (codigo != LXW_NO_ERROR)
            throw FalhaExportarRelatorio(QString::fromUtf8(lxw_strerror(codigo)));
    }

    lxw_worksheet *m_folha;
    lxw_format *m_title = nullptr;
    lxw_format *m_justLeading = nullptr;
    int m_linha = 0;
    qsizetype m_maiorA = 0;
    qsizetype m_maiorB = 0;
};

// These two codes are reported as ArquivoAbertoException, apart from other rename failures, so
// that a refused target can be told from, say, a full disk.
bool acessoNegado(const std::error_code &erro)
{
    return erro == std::errc::permission_denied || erro == std::errc::operation_not_permitted;
}

// Encodes the workbook into `caminho` (which libxlsxwriter creates or truncates).
void gravarPlanilha(const QString &caminho, const RelatorioDia &dia, const RelatorioHora &hora,
                    const QList<RelatorioAgrupado> &agrupados)
{
    // The C library takes a byte path, so the name is encoded as the platform's file names are.
    const QByteArray nome = QFile::encodeName(caminho);
    lxw_workbook *livro = workbook_new(nome.constData());
    if (!livro)
        throw FalhaExportarRelatorio(QStringLiteral("não foi possível criar a planilha [") + caminho +
                                     QLatin1Char(']'));
    // A null name lets the library give the sheet its default name. The result is tested inside
    // the try, so that a failure there also closes the workbook.
    lxw_worksheet *planilha = workbook_add_worksheet(livro, nullptr);
    try {
        if (!planilha)
            throw FalhaExportarRelatorio(QStringLiteral("não foi possível criar a folha da planilha"));
        MontadorPlanilha montador(livro, planilha);
        montador.montarExcel(dia, hora);
        worksheet_set_column(planilha, 0, 0, montador.larguraColunaA(), nullptr);
        for (Agrupamento agrupamento : ExportacaoRelatorio::agrupamentosDaPlanilha()) {
            // The sheet order comes from agrupamentosDaPlanilha(), not from the list received. A
            // grouping missing from the list gets no sheet, and of two reports with the same
            // grouping only the first is written.
            const auto it =
                std::find_if(agrupados.cbegin(), agrupados.cend(), [agrupamento](const RelatorioAgrupado &r) {
                    return r.agrupamento == agrupamento;
                });
            if (it == agrupados.cend())
                continue;
            // Held in a variable because constData() points into it and must stay valid during the
            // call below.
            const QByteArray nomeFolha = EscritaRelatorioAgrupado::nomeFolha(agrupamento).toUtf8();
            lxw_worksheet *folha = workbook_add_worksheet(livro, nomeFolha.constData());
            if (!folha)
                throw FalhaExportarRelatorio(QStringLiteral("não foi possível criar a folha ") +
                                             QString::fromUtf8(nomeFolha));
            MontadorFolhaAgrupada(livro, folha).montar(*it);
        }
    } catch (...) {
        // The code returned by this close is ignored, since the exception already under way tells
        // the first cause.
        workbook_close(livro); // frees the workbook; the partial file is removed by the caller
        throw;
    }
    // Closing is what assembles and writes the file, so disk errors may appear only here. It stays
    // outside the try because the handler would otherwise close an already freed workbook.
    const lxw_error codigo = workbook_close(livro);
    if (codigo != LXW_NO_ERROR)
        throw FalhaExportarRelatorio(QString::fromUtf8(lxw_strerror(codigo)));
}

// Returns the absolute path of the finished file. The order matters: check the folder, reserve the
// temporary name, write, check the result, and only then touch the target.
QString exportar(const QString &pasta, const RelatorioDia &dia, const RelatorioHora &hora,
                 const QList<RelatorioAgrupado> &agrupados)
{
    const QFileInfo infoPasta(pasta);
    if (!infoPasta.isDir())
        throw FalhaExportarRelatorio(QStringLiteral("pasta não encontrada [") + pasta + QLatin1Char(']'));
    const QString destino = QDir(pasta).absoluteFilePath(ExportacaoRelatorio::nomeArquivo);

    // The temporary file sits in the target folder so the final rename never crosses devices.
    QTemporaryFile temporario(QDir(pasta).absoluteFilePath(QStringLiteral(".exportRelatorio-XXXXXX.xlsx")));
    if (!temporario.open())
        throw FalhaExportarRelatorio(QStringLiteral("não foi possível criar o arquivo temporário em [") +
                                     pasta + QStringLiteral("]: ") + temporario.errorString());
    // The real name exists only after open(), which replaces the XXXXXX of the template.
    const QString caminhoTemp = temporario.fileName();
    // Temporary files are private to the owner; the export is an ordinary document.
    temporario.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::ReadOther);
    // The object outlives this close, and its destructor removes the file if anything below
    // throws.
    temporario.close();

    gravarPlanilha(caminhoTemp, dia, hora, agrupados);
    // A new QFileInfo is used so that the size is read after the workbook was written.
    if (QFileInfo(caminhoTemp).size() <= 0)
        throw FalhaExportarRelatorio(QStringLiteral("exportarRelatorios - FileBytes nulo"));

    // A read-only target is refused as a program holding the file open would refuse it, even
    // where the platform would let a rename replace it.
    const QFileInfo infoDestino(destino);
    if (infoDestino.exists() && !infoDestino.isWritable())
        throw ArquivoAbertoException(QStringLiteral("acesso negado a [") + destino + QLatin1Char(']'));

    // With the error_code overload a failed rename is reported in `erro` instead of thrown, which
    // lets the cause be sorted below. The UTF-16 paths keep accented folder names intact.
    std::error_code erro;
    std::filesystem::rename(std::filesystem::path(caminhoTemp.toStdU16String()),
                            std::filesystem::path(destino.toStdU16String()), erro);
    if (erro) {
        const QString texto =
            QString::fromStdString(erro.message()) + QStringLiteral(" [") + destino + QLatin1Char(']');
        if (acessoNegado(erro))
            throw ArquivoAbertoException(texto);
        throw FalhaExportarRelatorio(texto);
    }
    temporario.setAutoRemove(false); // it has become the target
    return destino;
}

} // namespace

// A failure derived from std::exception is logged here and leaves as a FalhaExportarRelatorio, so
// callers need no other handler for it.
QString exportarRelatorios(const QString &pasta, const RelatorioDia &dia, const RelatorioHora &hora,
                           const QList<RelatorioAgrupado> &agrupados)
{
    logger().i(QStringLiteral("Local para exportação selecionado: [") + pasta +
               QStringLiteral("]. Exportando..."));
    try {
        const QString destino = exportar(pasta, dia, hora, agrupados);
        logger().i(QStringLiteral("Excel gerado com sucesso!"));
        return destino;
    } catch (const FalhaExportarRelatorio &falha) {
        logger().e(falha.linhaLog());
        // A bare throw keeps the exception's real type, so a more specific class derived from this
        // one still reaches the caller as itself.
        throw;
    } catch (const std::exception &falha) {
        // Other standard exceptions, such as a failed allocation, are wrapped to get the same log
        // line and type. This handler must come after the specific one, or it would wrap those
        // too.
        const FalhaExportarRelatorio embrulhada(textoDaFalha(falha));
        logger().e(embrulhada.linhaLog());
        throw embrulhada;
    }
}
