// Spreadsheet export of the satisfaction reports, read back from the XLSX's XML parts.
#include "AmbienteTeste.h"

#include "db/SatisfacaoEvento.h"
#include "db/iniciarTabelas.h"
#include "satisfacao/exportarRelatorios.h"

#include <QDir>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Celula
{
    QString texto;
    bool numero = false;
    int estilo = 0;
};

// Cells of the single sheet by row (1-based) and column (0 for A).
struct Planilha
{
    QMap<int, QMap<int, Celula>> linhas;
    double larguraA = 0;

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

QByteArray parteDoZip(const QString &arquivo, const QString &parte)
{
    QProcess p;
    p.start(u"unzip"_s, {u"-p"_s, arquivo, parte});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

Planilha lerPlanilha(const QString &arquivo)
{
    QStringList compartilhados;
    QXmlStreamReader ss(parteDoZip(arquivo, u"xl/sharedStrings.xml"_s));
    while (!ss.atEnd()) {
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == u"si"_s)
            compartilhados << QString();
        else if (ss.isStartElement() && ss.name() == u"t"_s)
            compartilhados.last() += ss.readElementText();
    }

    Planilha planilha;
    QXmlStreamReader xml(parteDoZip(arquivo, u"xl/worksheets/sheet1.xml"_s));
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
            coluna = ref.at(0).unicode() - 'A';
            tipo = atrib.value(u"t"_s).toString();
            planilha.linhas[linha][coluna].estilo = atrib.value(u"s"_s).toInt();
        } else if (xml.name() == u"v"_s) {
            const QString v = xml.readElementText();
            Celula &c = planilha.linhas[linha][coluna];
            c.numero = tipo.isEmpty() || tipo == u"n"_s;
            c.texto = tipo == u"s"_s ? compartilhados.value(v.toInt()) : v;
        }
    }
    return planilha;
}

const QStringList niveis{u"Ótimo"_s, u"Bom"_s, u"Regular"_s, u"Ruim"_s, u"Péssimo"_s};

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

    static void verificarNumeros(const Planilha &p, int linha, const QString &rotulo,
                                 const QList<int> &esperados)
    {
        const auto celulas = p.linhas.value(linha);
        QCOMPARE(celulas.value(0).texto, rotulo);
        QVERIFY2(!celulas.value(0).numero, qPrintable(rotulo));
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
        QVERIFY(lerArquivo(alvo).startsWith("PK"));
        QVERIFY(QFileInfo(alvo).permissions().testFlag(QFileDevice::ReadOther));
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
        escreverArquivo(pasta + u"/exportRelatorio.xlsx/dentro.txt"_s, "x");
        QVERIFY_THROWS_EXCEPTION(FalhaExportarRelatorio,
                                 exportarRelatorios(pasta, RelatorioDia(), RelatorioHora()));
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
        QProcess p;
        p.setWorkingDirectory(m_amb->raiz());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LOCALAPPDATA"_s, m_amb->localAppData());
        p.setProcessEnvironment(env);
        p.start(AmbienteTeste::executavel(), {u"relatorio"_s, u"--de"_s, u"06/05/2024"_s, u"--ate"_s,
                                              u"12/05/2024"_s, u"--xlsx"_s, pasta});
        QVERIFY(p.waitForFinished(60000));
        const QString saida = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
        const QString alvo = QDir(pasta).absoluteFilePath(u"exportRelatorio.xlsx"_s);
        QVERIFY2(saida.contains(alvo), qPrintable(saida));

        const auto [dia, hora] = relatoriosDaSemana();
        const QString pastaDireta = m_amb->caminho(u"direta"_s);
        QVERIFY(QDir().mkpath(pastaDireta));
        const Planilha doComando = lerPlanilha(alvo);
        const Planilha direta = lerPlanilha(exportarRelatorios(pastaDireta, dia, hora));
        QCOMPARE(doComando.linhas.size(), direta.linhas.size());
        for (auto it = direta.linhas.begin(); it != direta.linhas.end(); ++it)
            QCOMPARE(doComando.textos(it.key()), direta.textos(it.key()));
        QCOMPARE(doComando.linhaDe(u"20:00 - 21:00"_s), 22);
    }
};

QTEST_GUILESS_MAIN(TstExportarRelatorios)
#include "tst_exportarRelatorios.moc"
