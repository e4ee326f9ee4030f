// Spreadsheet export of the satisfaction reports, read back from the XLSX's XML parts.
#include "AmbienteTeste.h"
#include "ProcessoLumivox.h"

#include "db/SatisfacaoEvento.h"
#include "db/iniciarTabelas.h"
#include "satisfacao/RelatoriosSatisfacao.h"
#include "satisfacao/exportarRelatorios.h"

#include <QDir>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One cell as the sheet's XML gives it. A cell element without a value keeps an empty text and
// still counts as present, while a cell missing from the XML has no entry in the map at all;
// several tests rely on that difference.
struct Celula
{
    QString texto;
    // True when the cell's type attribute is absent or "n"; it stays false for strings and for
    // cells without a value.
    bool numero = false;
    // Index taken from the cell's "s" attribute. An absent attribute converts to 0, which is the
    // default style.
    int estilo = 0;
};

// Cells of one sheet by row (1-based) and column (0 for A).
struct Planilha
{
    // Only cell elements add entries, so a blank row has no key here even if the XML has a row
    // element for it. That is what lets a test prove a separator row with contains(), and find the
    // end of the sheet with lastKey().
    QMap<int, QMap<int, Celula>> linhas;
    // Width of the column range that begins at A, in characters; 0 when the sheet sets none.
    double larguraA = 0;

    // Texts of the cells that exist, in column order. Gaps close up: with A and C present, C's
    // text comes second. For a row that may lack cells, look the column up in the map instead.
    QStringList textos(int linha) const
    {
        QStringList r;
        for (const Celula &c : linhas.value(linha))
            r << c.texto;
        return r;
    }
    // Index of the first row whose column A reads `texto`, or 0.
    int linhaDe(const QString &texto) const
    {
        for (auto it = linhas.begin(); it != linhas.end(); ++it)
            if (it->value(0).texto == texto)
                return it.key();
        return 0;
    }
};

// Extracts one member of the archive through the external unzip command, whose -p option writes it
// to standard output. A missing command, a timeout of 30 seconds or a non-zero exit gives an empty
// array, which the readers turn into an empty sheet, so the comparisons that follow fail instead
// of crashing.
QByteArray parteDoZip(const QString &arquivo, const QString &parte)
{
    QProcess p;
    p.start(u"unzip"_s, {u"-p"_s, arquivo, parte});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The n-th sheet (1 is the reports' own sheet).
Planilha lerPlanilha(const QString &arquivo, int folha = 1)
{
    QStringList compartilhados;
    QXmlStreamReader ss(parteDoZip(arquivo, u"xl/sharedStrings.xml"_s));
    while (!ss.atEnd()) {
        // One entry per "si" element, even an empty one, keeps the list aligned with the indexes
        // used by the cells. A string split into several "t" runs is joined into that single
        // entry.
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == u"si"_s)
            compartilhados << QString();
        else if (ss.isStartElement() && ss.name() == u"t"_s)
            compartilhados.last() += ss.readElementText();
    }

    Planilha planilha;
    QXmlStreamReader xml(parteDoZip(arquivo, u"xl/worksheets/sheet%1.xml"_s.arg(folha)));
    int linha = 0;
    int coluna = 0;
    QString tipo;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto atrib = xml.attributes();
        if (xml.name() == u"col"_s && atrib.value(u"min"_s) == u"1"_s)
            planilha.larguraA = atrib.value(u"width"_s).toDouble();
        else if (xml.name() == u"row"_s)
            linha = atrib.value(u"r"_s).toInt();
        else if (xml.name() == u"c"_s) {
            const QString ref = atrib.value(u"r"_s).toString();
            // Only the first letter of the reference is used: "B12" gives 'B' - 'A' = 1. This
            // holds for columns A to Z; the widest sheet read here ends at N, column 13.
            coluna = ref.at(0).unicode() - 'A';
            tipo = atrib.value(u"t"_s).toString();
            // The subscript creates the cell, so a cell with a style but no value is recorded too.
            // The type and position are kept for the value element, which arrives later as a child
            // of this one.
            planilha.linhas[linha][coluna].estilo = atrib.value(u"s"_s).toInt();
        } else if (xml.name() == u"v"_s) {
            const QString v = xml.readElementText();
            Celula &c = planilha.linhas[linha][coluna];
            c.numero = tipo.isEmpty() || tipo == u"n"_s;
            // For type "s" the value is a position in the shared strings, and a position out of
            // range reads as empty text. Other types keep the raw value, so numbers are compared
            // as written, for instance "1.5".
            c.texto = tipo == u"s"_s ? compartilhados.value(v.toInt()) : v;
        }
    }
    return planilha;
}

// Best level first, the column order of the counts: a vote of 5 lands in the first count and a
// vote of 1 in the fifth.
const QStringList niveis{u"Ótimo"_s, u"Bom"_s, u"Regular"_s, u"Ruim"_s, u"Péssimo"_s};

// An unsaved vote. The hour is stored apart from the date text and is not derived from it, so the
// caller must pass both in agreement if the two tables are to match.
SatisfacaoEvento voto(int nota, const QString &data, int hora)
{
    SatisfacaoEvento v;
    v.notaAvaliada = nota;
    v.dataEmitida = data;
    v.horaCheia = hora;
    v.terminalEmitida = u"caixa1"_s;
    return v;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one environment whose
// votes are not cleared in between. The three votes saved by
// votosForaDoHorarioComercialGanhamLinha are therefore still there for
// exportarDeNovoSubstituiOArquivo and comandoRelatorioEscreveAMesmaPlanilha, which expect the
// extra 20:00 row. Reordering the slots, running one alone or adding votes between 6 and 12 May
// 2024 changes those results. The grouped test uses other weeks to stay apart.
class TstExportarRelatorios : public QObject
{
    Q_OBJECT
    std::unique_ptr<AmbienteTeste> m_amb;

    // The reports of 6 to 12 May 2024, read back from the database like the screen does.
    static std::pair<RelatorioDia, RelatorioHora> relatoriosDaSemana()
    {
        const auto votos = DaoSatisfacaoEvento().getListFilteredByDate(
            QDateTime(QDate(2024, 5, 6), QTime(0, 0)), QDateTime(QDate(2024, 5, 12), QTime(23, 59, 59)));
        RelatorioDia dia;
        RelatorioHora hora;
        dia.updateConteudo(votos);
        hora.updateConteudo(votos);
        return {dia, hora};
    }

    // Checks a label followed by counts from column B on. A failing check returns from this helper
    // only: the test is marked as failed, but the caller goes on to its next line.
    static void verificarNumeros(const Planilha &p, int linha, const QString &rotulo,
                                 const QList<int> &esperados)
    {
        const auto celulas = p.linhas.value(linha);
        QCOMPARE(celulas.value(0).texto, rotulo);
        QVERIFY2(!celulas.value(0).numero, qPrintable(rotulo));
        // The exact size catches stray cells to the right of the last count: {3} allows two cells
        // in the row, no more.
        QCOMPARE(celulas.size(), esperados.size() + 1);
        for (int i = 0; i < esperados.size(); ++i) {
            QVERIFY2(celulas.value(i + 1).numero,
                     qPrintable(rotulo + u" coluna "_s + QString::number(i + 1)));
            QCOMPARE(celulas.value(i + 1).texto.toInt(), esperados[i]);
        }
    }

private slots:
    void initTestCase()
    {
        m_amb = std::make_unique<AmbienteTeste>();
        iniciarTabelas();
    }

    void semVotosEscreveAFolhaCompletaComZeros()
    {
        const QString pasta = m_amb->caminho(u"vazio"_s);
        QVERIFY(QDir().mkpath(pasta));
        const QString caminho = exportarRelatorios(pasta, RelatorioDia(), RelatorioHora());
        QCOMPARE(caminho, QDir(pasta).absoluteFilePath(u"exportRelatorio.xlsx"_s));
        const Planilha p = lerPlanilha(caminho);

        QCOMPARE(p.textos(1), QStringList{u"Dia da Semana"_s} + niveis);
        const QStringList dias{u"Segunda-Feira"_s, u"Terça-Feira"_s, u"Quarta-Feira"_s, u"Quinta-Feira"_s,
                               u"Sexta-Feira"_s,   u"Sábado"_s,      u"Domingo"_s};
        for (int i = 0; i < dias.size(); ++i)
            verificarNumeros(p, 2 + i, dias[i], {0, 0, 0, 0, 0});
        verificarNumeros(p, 9, u"Total"_s, {0, 0, 0, 0, 0});
        // The fixed layout: title in row 1, seven days in 2 to 8, total in 9, a blank row, title
        // in 11, ten hours from 09:00 to 18:00 in 12 to 21, total in 22, another blank row and the
        // grand total in 24.
        QVERIFY(!p.linhas.contains(10));
        QCOMPARE(p.textos(11), QStringList{u"Horário"_s} + niveis);
        QCOMPARE(p.linhas.value(12).value(0).texto, u"09:00 - 10:00"_s);
        QCOMPARE(p.linhas.value(21).value(0).texto, u"18:00 - 19:00"_s);
        verificarNumeros(p, 22, u"Total"_s, {0, 0, 0, 0, 0});
        QVERIFY(!p.linhas.contains(23));
        verificarNumeros(p, 24, u"Total de Avaliações"_s, {0});
        QCOMPARE(p.linhas.lastKey(), 24);

        // Title rows: one non-default style on every cell; other rows: styled label, plain numbers.
        const int titulo = p.linhas.value(1).value(0).estilo;
        QVERIFY(titulo != 0);
        for (const Celula &c : p.linhas.value(11))
            QCOMPARE(c.estilo, titulo);
        const int rotulo = p.linhas.value(2).value(0).estilo;
        QVERIFY(rotulo != 0 && rotulo != titulo);
        QCOMPARE(p.linhas.value(24).value(0).estilo, rotulo);
        QCOMPARE(p.linhas.value(2).value(1).estilo, 0);
        // The search covers the whole styles part, so it shows that these settings exist in the
        // workbook, not which cell uses them.
        const QByteArray estilos = parteDoZip(caminho, u"xl/styles.xml"_s);
        for (const char *trecho : {"FF005B96", "FFFFFFFF", "<b/>", "horizontal=\"center\""})
            QVERIFY2(estilos.contains(trecho), trecho);
        // Column A fits its longest label, "Total de Avaliações".
        QVERIFY2(p.larguraA >= 19, qPrintable(QString::number(p.larguraA)));
    }

    void votosForaDoHorarioComercialGanhamLinha()
    {
        // 2024-05-08 is a Wednesday, 2024-05-11 a Saturday.
        DaoSatisfacaoEvento dao;
        // Hour 20 lies outside the ten fixed rows, so it must add one. The other two votes fall in
        // rows that exist anyway.
        dao.save(voto(5, u"2024-05-08 20:10:00"_s, 20));
        dao.save(voto(5, u"2024-05-08 09:30:00"_s, 9));
        dao.save(voto(2, u"2024-05-11 10:05:00"_s, 10));
        const auto [dia, hora] = relatoriosDaSemana();

        const QString pasta = m_amb->caminho(u"votos"_s);
        QVERIFY(QDir().mkpath(pasta));
        const Planilha p = lerPlanilha(exportarRelatorios(pasta, dia, hora));
        verificarNumeros(p, 4, u"Quarta-Feira"_s, {2, 0, 0, 0, 0});
        verificarNumeros(p, 7, u"Sábado"_s, {0, 0, 0, 1, 0});
        verificarNumeros(p, 9, u"Total"_s, {2, 0, 0, 1, 0});
        QCOMPARE(p.textos(11), QStringList{u"Horário"_s} + niveis);
        verificarNumeros(p, 12, u"09:00 - 10:00"_s, {1, 0, 0, 0, 0});
        verificarNumeros(p, 13, u"10:00 - 11:00"_s, {0, 0, 0, 1, 0});
        QCOMPARE(p.linhas.value(21).value(0).texto, u"18:00 - 19:00"_s);
        // The added hour comes after 18:00 in row 22 and pushes the rest down by one: total in 23,
        // blank row 24, grand total in 25.
        verificarNumeros(p, 22, u"20:00 - 21:00"_s, {1, 0, 0, 0, 0});
        verificarNumeros(p, 23, u"Total"_s, {2, 0, 0, 1, 0});
        QVERIFY(!p.linhas.contains(24));
        verificarNumeros(p, 25, u"Total de Avaliações"_s, {3});
    }

    void exportarDeNovoSubstituiOArquivo()
    {
        const QString pasta = m_amb->caminho(u"substituir"_s);
        const QString alvo = pasta + u"/exportRelatorio.xlsx"_s;
        escreverArquivo(alvo, "planilha antiga");
        const auto [dia, hora] = relatoriosDaSemana();
        QCOMPARE(exportarRelatorios(pasta, dia, hora), alvo);
        // An XLSX is a ZIP archive, which starts with "PK"; the old text does not.
        QVERIFY(lerArquivo(alvo).startsWith("PK"));
        // A temporary file is commonly created for its owner alone and keeps that mode when
        // renamed, so the final file must be shown to be readable by others.
        QVERIFY(QFileInfo(alvo).permissions().testFlag(QFileDevice::ReadOther));
        // Row 25 and not 24, because the stored 20:00 vote adds an hour row.
        QCOMPARE(lerPlanilha(alvo).linhaDe(u"Total de Avaliações"_s), 25);
        // Nothing else is left in the folder: the temporary file became the target.
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{u"exportRelatorio.xlsx"_s});
    }

    void falhasTrazemOAvisoDoOperador()
    {
        // Missing folder: the general failure.
        try {
            exportarRelatorios(m_amb->caminho(u"nao-existe"_s), RelatorioDia(), RelatorioHora());
            QFAIL("exportou para uma pasta inexistente");
        } catch (const ArquivoAbertoException &) {
            QFAIL("pasta inexistente tratada como arquivo aberto");
        } catch (const FalhaExportarRelatorio &falha) {
            QCOMPARE(falha.aviso(), u"Falha ao gerar arquivo de exportação."_s);
            QVERIFY(falha.linhaLog().startsWith(u"Falha ao exportar relatório - "_s));
        }

        // The target name taken by a folder cannot be replaced; the temporary file is removed.
        const QString pasta = m_amb->caminho(u"ocupado"_s);
        // The file inside keeps the folder from being empty, so it cannot be replaced by a rename
        // nor removed as an empty folder.
        escreverArquivo(pasta + u"/exportRelatorio.xlsx/dentro.txt"_s, "x");
        QVERIFY_THROWS_EXCEPTION(FalhaExportarRelatorio,
                                 exportarRelatorios(pasta, RelatorioDia(), RelatorioHora()));
        // AllEntries is needed because the surviving entry is a folder, which a listing of files
        // would leave out; Hidden would reveal a leftover temporary file with a dotted name.
        QCOMPARE(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"exportRelatorio.xlsx"_s});
    }

    void arquivoSemPermissaoEhArquivoAberto()
    {
        if (::geteuid() == 0)
            QSKIP("root ignores file permissions");
        const QString pasta = m_amb->caminho(u"bloqueado"_s);
        const QString alvo = pasta + u"/exportRelatorio.xlsx"_s;
        escreverArquivo(alvo, "aberto no outro programa");
        // Only the file is made read-only and its folder stays writable. On POSIX systems a rename
        // over it would still succeed, so the refusal expected here has to come from the file's
        // own permissions.
        QVERIFY(QFile::setPermissions(alvo, QFile::ReadOwner));
        try {
            exportarRelatorios(pasta, RelatorioDia(), RelatorioHora());
            QFAIL("substituiu um arquivo sem permissão de escrita");
        } catch (const ArquivoAbertoException &falha) {
            QCOMPARE(falha.aviso(), u"O arquivo está aberto em outro programa. Feche-o e tente novamente."_s);
            QVERIFY(falha.linhaLog().startsWith(u"Arquivo já aberto - "_s));
        }
        QCOMPARE(lerArquivo(alvo), QByteArray("aberto no outro programa"));
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{u"exportRelatorio.xlsx"_s});
        QFile::setPermissions(alvo, QFile::ReadOwner | QFile::WriteOwner);
    }

    void comandoRelatorioEscreveAMesmaPlanilha()
    {
        const QString pasta = m_amb->caminho(u"cli"_s);
        QVERIFY(QDir().mkpath(pasta));
        // The program runs as a separate process on this environment's folders, so it must find
        // the votes that the earlier test stored. The dates are day first: 6 to 12 May 2024, the
        // week of relatoriosDaSemana().
        const auto r = ProcessoLumivox(m_amb->raiz(), m_amb->localAppData())
                           .executar({u"relatorio"_s, u"--de"_s, u"06/05/2024"_s, u"--ate"_s, u"12/05/2024"_s,
                                      u"--xlsx"_s, pasta},
                                     60000);
        const QString saida = r.textoSaida();
        QVERIFY2(r.codigo == 0, r.erro.constData());
        const QString alvo = QDir(pasta).absoluteFilePath(u"exportRelatorio.xlsx"_s);
        QVERIFY2(saida.contains(alvo), qPrintable(saida));

        const auto [dia, hora] = relatoriosDaSemana();
        const QString pastaDireta = m_amb->caminho(u"direta"_s);
        QVERIFY(QDir().mkpath(pastaDireta));
        const Planilha doComando = lerPlanilha(alvo);
        const Planilha direta = lerPlanilha(exportarRelatorios(pastaDireta, dia, hora));
        // The loop below visits only the rows of the direct export; without this comparison, extra
        // rows in the command's sheet would go unnoticed.
        QCOMPARE(doComando.linhas.size(), direta.linhas.size());
        for (auto it = direta.linhas.begin(); it != direta.linhas.end(); ++it)
            QCOMPARE(doComando.textos(it.key()), direta.textos(it.key()));
        // Shows that the two sheets agree on real votes and are not merely both empty.
        QCOMPARE(doComando.linhaDe(u"20:00 - 21:00"_s), 22);
    }

    void folhasDeProdutosTerminaisEDias()
    {
        // 3 to 9 June 2024, and one vote in the week before.
        DaoSatisfacaoEvento dao;
        const auto votar = [&dao](int nota, const QString &data, const QString &codigo,
                                  const QString &terminal) {
            // Each vote gets hour 10, even the one dated 11:00. That hour already has a row, so
            // the first sheet keeps its grand total in row 24.
            SatisfacaoEvento v = voto(nota, data, 10);
            v.codigoBarra = codigo;
            v.terminalEmitida = terminal;
            dao.save(v);
        };
        votar(1, u"2024-06-03 10:00:00"_s, u"7891000100103"_s, u"T1"_s);
        votar(2, u"2024-06-03 11:00:00"_s, u"7891000100103"_s, u"T1"_s);
        votar(5, u"2024-06-04 10:00:00"_s, u"7891000100110"_s, u"T2"_s);
        // The week before 3 to 9 June is 27 May to 2 June, so this vote is the only one in the
        // previous period.
        votar(5, u"2024-05-28 10:00:00"_s, u"7891000100103"_s, u"T1"_s);
        const QString produtos = m_amb->caminho(u"produto.csv"_s);
        // Only the first product has a name in the file.
        escreverArquivo(produtos, "7891000100103;Molho\n");
        OpcoesAgrupados opcoes;
        // The second product has a single vote and still has to appear, in row 3.
        opcoes.minimoVotos = 1;
        opcoes.arquivoProdutos = produtos;
        const auto r = calcularRelatoriosCompletos(QDateTime(QDate(2024, 6, 3), QTime(0, 0)),
                                                   QDateTime(QDate(2024, 6, 9), QTime(23, 59, 59)), opcoes);
        const QString pasta = m_amb->caminho(u"agrupados"_s);
        QVERIFY(QDir().mkpath(pasta));
        const QString arquivo = exportarRelatorios(pasta, r->dia, r->hora, r->agrupados);

        // The reports' sheet first, as always; then one per grouping, in this order.
        const QByteArray livro = parteDoZip(arquivo, u"xl/workbook.xml"_s);
        // indexOf() gives -1 for a missing name, so these order checks also prove that the three
        // sheets exist. That the reports' sheet comes first is shown by finding its grand total in
        // sheet 1 below.
        const qsizetype produtosEm = livro.indexOf("name=\"Produtos\"");
        QVERIFY(produtosEm > livro.indexOf("<sheet ") && livro.indexOf("name=\"Terminais\"") > produtosEm &&
                livro.indexOf("name=\"Dias\"") > livro.indexOf("name=\"Terminais\""));
        QVERIFY(!livro.contains("name=\"Lojas\""));
        QCOMPARE(lerPlanilha(arquivo).linhaDe(u"Total de Avaliações"_s), 24);

        const Planilha p = lerPlanilha(arquivo, 2);
        QCOMPARE(p.textos(1), (QStringList{u"Posição"_s, u"Código"_s, u"Produto"_s, u"Votos"_s} + niveis +
                               QStringList{u"Média"_s, u"Índice"_s, u"Votos anteriores"_s,
                                           u"Índice anterior"_s, u"Diferença"_s}));
        const int titulo = p.linhas.value(1).value(0).estilo;
        for (const Celula &c : p.linhas.value(1))
            QCOMPARE(c.estilo, titulo);
        // Worst first; counts and figures are numbers.
        QCOMPARE(p.textos(2),
                 (QStringList{u"1"_s, u"7891000100103"_s, u"Molho"_s, u"2"_s, u"0"_s, u"0"_s, u"0"_s, u"1"_s,
                              u"1"_s, u"1.5"_s, u"-100"_s, u"1"_s, u"100"_s, u"-200"_s}));
        for (int coluna : {0, 3, 9, 10, 13})
            QVERIFY2(p.linhas.value(2).value(coluna).numero, qPrintable(QString::number(coluna)));
        // The code must stay text: a number cell would lose leading zeros.
        QVERIFY(!p.linhas.value(2).value(1).numero);
        // No previous votes: no previous index and no difference, not a zero.
        QCOMPARE(p.linhas.value(3).value(1).texto, u"7891000100110"_s);
        // Asks for the cells themselves, since value() would return an empty cell for a missing
        // one and hide the difference.
        QVERIFY(!p.linhas.value(3).contains(12) && !p.linhas.value(3).contains(13));
        QCOMPARE(p.textos(4).mid(0, 1), QStringList{u"Total"_s});
        QCOMPARE(p.linhas.value(4).value(3).texto, u"3"_s);
        // One vote of 5 against a 1 and a 2: (1 - 2) / 3 × 100 = -33.3.
        QCOMPARE(p.linhas.value(4).value(10).texto, u"-33.3"_s);
        QCOMPARE(p.textos(6), (QStringList{u"Período"_s, u"03/06/2024 a 09/06/2024"_s}));
        QCOMPARE(p.textos(7), (QStringList{u"Período anterior"_s, u"27/05/2024 a 02/06/2024"_s}));

        const Planilha terminais = lerPlanilha(arquivo, 3);
        QCOMPARE(terminais.textos(1).mid(0, 3), (QStringList{u"Posição"_s, u"Terminal"_s, u"Votos"_s}));
        // T1 received the votes 1 and 2 and T2 the 5, so worst first puts T1 on top.
        QCOMPARE(terminais.linhas.value(2).value(1).texto, u"T1"_s);

        // Days: every day of the period, a day without votes with no average nor index.
        const Planilha dias = lerPlanilha(arquivo, 4);
        QCOMPARE(dias.textos(1).mid(0, 2), (QStringList{u"Dia"_s, u"Votos"_s}));
        QCOMPARE(dias.linhas.value(2).value(0).texto, u"03/06/2024"_s);
        QCOMPARE(dias.linhas.value(8).value(0).texto, u"09/06/2024"_s);
        // 3 June is in row 2, so 5 June is in row 4. Absent cells are skipped by textos(), so a
        // written average or index would make this list longer than the date and seven zeros.
        QCOMPARE(dias.textos(4),
                 (QStringList{u"05/06/2024"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    }
};

// Starts a QCoreApplication without a GUI, so the export and its tests must not need a window
// system.
QTEST_GUILESS_MAIN(TstExportarRelatorios)
#include "tst_exportarRelatorios.moc"
