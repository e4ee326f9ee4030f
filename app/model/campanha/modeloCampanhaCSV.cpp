#include "model/campanha/modeloCampanhaCSV.h"

#include "logs/loggers.h"
#include "model/campanha/NomeInvalidoException.h"
#include "model/campanha/date_utils.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CSVHelper.h"

#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString kSeparadorLista = u","_s;
const QString kSeparadorRange = u"-"_s;

// Each piece of a list field split at "-": the first part gives the start, the second the
// end, further parts are ignored; a piece with neither end readable is dropped.
template <typename Range, typename Ler> QList<Range> lerRanges(const QString &campo, Ler ler)
{
    QList<Range> ranges;
    for (const QString &peca : csvParaLista(campo, kSeparadorLista)) {
        const QStringList partes = peca.split(kSeparadorRange);
        Range range;
        range.inicio = ler(partes.at(0).trimmed());
        if (partes.size() > 1)
            range.fim = ler(partes.at(1).trimmed());
        if (range.inicio || range.fim)
            ranges << range;
    }
    return ranges;
}

QList<DiaSemana> lerDias(const QString &campo)
{
    QList<DiaSemana> dias;
    for (const QString &peca : csvParaLista(campo, kSeparadorLista)) {
        const auto dia = StringToDiaSemana(peca);
        if (dia && !dias.contains(*dia))
            dias << *dia;
    }
    return dias;
}

QStringList lerGrupos(const QString &campo)
{
    QStringList grupos = csvParaLista(campo, kSeparadorLista);
    grupos.removeAll(QString());
    return grupos;
}

CampanhaMarketAgendaModel lerAgenda(const QStringList &campos)
{
    CampanhaMarketAgendaModel agenda;
    agenda.nomeCampanha = campos.at(0);
    if (campos.size() >= 2)
        agenda.listRangeData =
            lerRanges<RangeData>(campos.at(1), [](const QString &t) { return stringToDate(t); });
    if (campos.size() >= 3)
        agenda.listRangeHora =
            lerRanges<RangeHora>(campos.at(2), [](const QString &t) { return stringToHora(t); });
    if (campos.size() >= 4)
        agenda.listDiaSemana = lerDias(campos.at(3));
    if (campos.size() >= 5)
        agenda.listParametroGrupo = lerGrupos(campos.at(4));
    return agenda;
}

void exigirArquivo(const QString &caminho)
{
    if (!QFileInfo(caminho).isFile())
        throw Excecao(u"Arquivo não encontrado: "_s + caminho);
}

// The files have no quoting: a name holding a separator or a line break would shift every
// later field, so the whole list is checked before the first byte is written.
void validarParaGravar(const ListaCampanhas &lista)
{
    for (const CampanhaPtr &campanha : lista) {
        validarNomeCampanha(campanha->nomeCampanha);
        for (const Multimidia &midia : campanha->listMultimidia)
            validarNomeArquivoMultimidia(midia.nomeArquivo);
        for (const QString &grupo : campanha->agenda.listParametroGrupo)
            validarNomeGrupo(grupo);
    }
}

QStringList linhaAgendamento(const CampanhaMarketModel &campanha)
{
    const CampanhaMarketAgendaModel &agenda = campanha.agenda;
    QStringList datas, horas, dias;
    for (const RangeData &r : agenda.listRangeData)
        datas << toCSV_RangeData(r);
    for (const RangeHora &r : agenda.listRangeHora)
        horas << toCSV_RangeHora(r);
    for (DiaSemana d : agenda.listDiaSemana)
        dias << nomeDiaSemana(d);
    return {campanha.nomeCampanha, listaParaCSV(datas, true, kSeparadorLista),
            listaParaCSV(horas, true, kSeparadorLista), listaParaCSV(dias, true, kSeparadorLista),
            listaParaCSV(agenda.listParametroGrupo, true, kSeparadorLista)};
}

} // namespace

QCoro::Task<ListaCampanhas> carregarModelCampanhaDoCSV()
{
    CSVHelperImport leitorArquivos(ArquivosCampanha::kArquivos, {});
    CSVHelperImport leitorAgendamento(ArquivosCampanha::kAgendamento, {});
    exigirArquivo(leitorArquivos.localFile());
    exigirArquivo(leitorAgendamento.localFile());

    ListaCampanhas campanhas;
    QSet<QString> nomes;
    CSVHelperImport(ArquivosCampanha::kArquivos, [&](const QStringList &campos) {
        auto campanha = std::make_shared<CampanhaMarketModel>(campos.at(0));
        if (nomes.contains(campanha->nomeCampanha)) {
            logger().e(u"Nome de campanha repetido na carregamento, "_s + campanha->nomeCampanha);
            return true;
        }
        nomes.insert(campanha->nomeCampanha);
        for (qsizetype i = 1; i < campos.size(); ++i)
            campanha->listMultimidia << Multimidia(campos.at(i));
        campanhas << campanha;
        return true;
    }).exportarCSV();

    QList<CampanhaMarketAgendaModel> agendas;
    QSet<QString> nomesAgenda;
    CSVHelperImport(ArquivosCampanha::kAgendamento, [&](const QStringList &campos) {
        if (nomesAgenda.contains(campos.at(0))) {
            logger().e(u"Dois agendamento para mesma campanha, descartando o segundo, "_s + campos.at(0));
            return true;
        }
        nomesAgenda.insert(campos.at(0));
        agendas << lerAgenda(campos);
        return true;
    }).exportarCSV();

    // Names pair exactly, letter case included; a schedule without its campaign is dropped.
    for (const CampanhaMarketAgendaModel &agenda : std::as_const(agendas)) {
        for (const CampanhaPtr &campanha : std::as_const(campanhas)) {
            if (campanha->nomeCampanha == agenda.nomeCampanha)
                campanha->agenda = agenda;
        }
    }
    co_return campanhas;
}

QCoro::Task<> salvarModeloCampanhaParaCSV(ListaCampanhas lista)
{
    logger().i(u"ModeloCampanhaParaCSV: Salvando campanhas, numero de campanha:"_s +
               QString::number(lista.size()));
    validarParaGravar(lista);

    qsizetype proxima = 0;
    CSVHelperExporter(ArquivosCampanha::kArquivos, [&]() -> std::optional<QStringList> {
        if (proxima >= lista.size())
            return std::nullopt;
        const CampanhaMarketModel &campanha = *lista.at(proxima++);
        QStringList linha{campanha.nomeCampanha};
        for (const Multimidia &midia : campanha.listMultimidia)
            linha << midia.nomeArquivo;
        return linha;
    }).salvarCSV();

    proxima = 0;
    CSVHelperExporter(ArquivosCampanha::kAgendamento, [&]() -> std::optional<QStringList> {
        if (proxima >= lista.size())
            return std::nullopt;
        return linhaAgendamento(*lista.at(proxima++));
    }).salvarCSV();
    co_return;
}

QString toCSV_RangeData(const RangeData &range)
{
    if (!range.inicio && !range.fim)
        return {};
    return dateToString(range.inicio) + kSeparadorRange + dateToString(range.fim);
}

QString toCSV_RangeHora(const RangeHora &range)
{
    if (!range.inicio && !range.fim)
        return {};
    return timeOfDayToString(range.inicio) + kSeparadorRange + timeOfDayToString(range.fim);
}
