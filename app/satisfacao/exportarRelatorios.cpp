#include "satisfacao/exportarRelatorios.h"

#include "logs/loggers.h"
#include "satisfacao/NivelSatisfacao.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

enum class ExcelRowStyle { Title, JustLeading };

// Fills the single sheet from row 1 downwards, keeping the next free row.
class MontadorPlanilha
{
public:
    MontadorPlanilha(lxw_workbook *livro, lxw_worksheet *planilha)
        : m_planilha(planilha)
    {
        // Both styles are bold and centred; Title paints the whole row, JustLeading the label.
        m_title = workbook_add_format(livro);
        format_set_bold(m_title);
        format_set_align(m_title, LXW_ALIGN_CENTER);
        format_set_font_color(m_title, 0xFFFFFF);
        format_set_bg_color(m_title, 0x005B96);
        m_justLeading = workbook_add_format(livro);
        format_set_bold(m_justLeading);
        format_set_align(m_justLeading, LXW_ALIGN_CENTER);
        format_set_font_color(m_justLeading, 0x000000);
    }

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
        for (const auto chave : relatorio.getKeys())
            _createExcelRow(relatorio.getChartString(chave), relatorio.getContadores(chave),
                            ExcelRowStyle::JustLeading);
        _createExcelTotalRow(dia);
        ++m_linha; // one empty row between the blocks
    }

    void _createExcelTotalRow(const RelatorioDia &dia)
    {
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
            lxw_format *formato = estilo == ExcelRowStyle::Title || coluna == 0 ? estiloDe(estilo) : nullptr;
            verificar(worksheet_write_string(m_planilha, linha, coluna, texto.toUtf8().constData(), formato));
            if (coluna == 0)
                m_maiorRotulo = std::max(m_maiorRotulo, texto.size());
            ++coluna;
        }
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

    static void verificar(lxw_error codigo)
    {
        if (codigo != LXW_NO_ERROR)
            throw FalhaExportarRelatorio(QString::fromUtf8(lxw_strerror(codigo)));
    }

    lxw_worksheet *m_planilha;
    lxw_format *m_title = nullptr;
    lxw_format *m_justLeading = nullptr;
    int m_linha = 0;
    qsizetype m_maiorRotulo = 0;
};

bool acessoNegado(const std::error_code &erro)
{
    return erro == std::errc::permission_denied || erro == std::errc::operation_not_permitted;
}

// Encodes the workbook into `caminho` (which libxlsxwriter creates or truncates).
void gravarPlanilha(const QString &caminho, const RelatorioDia &dia, const RelatorioHora &hora)
{
    const QByteArray nome = QFile::encodeName(caminho);
    lxw_workbook *livro = workbook_new(nome.constData());
    if (!livro)
        throw FalhaExportarRelatorio(QStringLiteral("não foi possível criar a planilha [") + caminho +
                                     QLatin1Char(']'));
    lxw_worksheet *planilha = workbook_add_worksheet(livro, nullptr);
    try {
        if (!planilha)
            throw FalhaExportarRelatorio(QStringLiteral("não foi possível criar a folha da planilha"));
        MontadorPlanilha montador(livro, planilha);
        montador.montarExcel(dia, hora);
        worksheet_set_column(planilha, 0, 0, montador.larguraColunaA(), nullptr);
    } catch (...) {
        workbook_close(livro); // frees the workbook; the partial file is removed by the caller
        throw;
    }
    const lxw_error codigo = workbook_close(livro);
    if (codigo != LXW_NO_ERROR)
        throw FalhaExportarRelatorio(QString::fromUtf8(lxw_strerror(codigo)));
}

QString exportar(const QString &pasta, const RelatorioDia &dia, const RelatorioHora &hora)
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
    const QString caminhoTemp = temporario.fileName();
    // Temporary files are private to the owner; the export is an ordinary document.
    temporario.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::ReadOther);
    temporario.close();

    gravarPlanilha(caminhoTemp, dia, hora);
    if (QFileInfo(caminhoTemp).size() <= 0)
        throw FalhaExportarRelatorio(QStringLiteral("exportarRelatorios - FileBytes nulo"));

    // A read-only target is refused as a program holding the file open would refuse it, even
    // where the platform would let a rename replace it.
    const QFileInfo infoDestino(destino);
    if (infoDestino.exists() && !infoDestino.isWritable())
        throw ArquivoAbertoException(QStringLiteral("acesso negado a [") + destino + QLatin1Char(']'));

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

QString exportarRelatorios(const QString &pasta, const RelatorioDia &dia, const RelatorioHora &hora)
{
    logger().i(QStringLiteral("Local para exportação selecionado: [") + pasta +
               QStringLiteral("]. Exportando..."));
    try {
        const QString destino = exportar(pasta, dia, hora);
        logger().i(QStringLiteral("Excel gerado com sucesso!"));
        return destino;
    } catch (const FalhaExportarRelatorio &falha) {
        logger().e(falha.linhaLog());
        throw;
    } catch (const std::exception &falha) {
        const FalhaExportarRelatorio embrulhada(textoDaFalha(falha));
        logger().e(embrulhada.linhaLog());
        throw embrulhada;
    }
}
