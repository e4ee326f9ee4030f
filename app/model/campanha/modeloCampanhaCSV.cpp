#include "model/campanha/modeloCampanhaCSV.h"

#include "logs/loggers.h"
#include "model/campanha/NomeInvalidoException.h"
#include "model/campanha/date_utils.h"
#include "pacote/arquivosUtils.h"
#include "pacote/csv/CSVHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

const QString kSeparadorLista = u","_s;
const QString kSeparadorRange = u"-"_s;
const QChar kMarcaBom(0xFEFF);

// The warnings of one line, prefixed with where they come from; those that change a campaign
// also go, worded for its card, under the campaign's name.
class AvisosLinha
{
public:
    AvisosLinha(CampanhasLidas &destino, const QString &arquivo, int linha, const QString &campanha)
        : m_destino(destino)
        , m_campanha(campanha)
        , m_onde(u"%1, linha %2"_s.arg(arquivo).arg(linha) +
                 (campanha.isEmpty() ? QString() : u" ("_s + campanha + u")"_s))
    {
    }
    void operator()(const QString &texto, const QString &textoCartao = QString())
    {
        m_destino.avisos << m_onde + u": "_s + texto;
        if (!textoCartao.isEmpty() && !m_campanha.isEmpty())
            m_destino.avisosPorCampanha[m_campanha] << textoCartao;
    }

private:
    CampanhasLidas &m_destino;
    QString m_campanha;
    QString m_onde;
};

// How a warning names a kind of range: "o período" / "a faixa horária", read "lido" / "lida",
// and the other words that agree with it.
struct NomeRegra
{
    QString comArtigo;
    QString lido;
    QString entendido;
    QString descartado;
    QString salvo;
};

// Each piece of a list field split at "-": the first part gives the start, the second the
// end, further parts are ignored; a piece with neither end readable is dropped. A piece that
// is not read as written (a part that does not read, more than two parts, no "-" at all) is
// reported with what it became.
template <typename Range, typename Ler, typename Escrever>
QList<Range> lerRanges(const QString &campo, Ler ler, Escrever escrever, const NomeRegra &regra,
                       AvisosLinha &avisar)
{
    QList<Range> ranges;
    for (const QString &peca : csvParaLista(campo, kSeparadorLista)) {
        const QStringList partes = peca.split(kSeparadorRange);
        const QString textoInicio = partes.at(0).trimmed();
        const QString textoFim = partes.size() > 1 ? partes.at(1).trimmed() : QString();
        Range range;
        range.inicio = ler(textoInicio);
        if (partes.size() > 1)
            range.fim = ler(textoFim);
        const bool lidoComoEscrito = partes.size() == 2 && (textoInicio.isEmpty() || range.inicio) &&
                                     (textoFim.isEmpty() || range.fim);
        if (range.inicio || range.fim) {
            ranges << range;
            if (!lidoComoEscrito)
                avisar(regra.comArtigo + u" \""_s + peca + u"\" foi "_s + regra.lido +
                           u" só em parte, como \""_s + escrever(range) + u"\"."_s,
                       regra.comArtigo + u" '"_s + peca + u"' foi "_s + regra.lido +
                           u" só em parte, como '"_s + escrever(range) + u"', e será "_s + regra.salvo +
                           u" assim"_s);
        } else if (!peca.isEmpty()) {
            avisar(u"não foi possível ler "_s + regra.comArtigo + u" \""_s + peca +
                       u"\"; a regra foi descartada."_s,
                   regra.comArtigo + u" '"_s + peca + u"' não foi "_s + regra.entendido + u" e será "_s +
                       regra.descartado + u" ao salvar"_s);
        }
    }
    return ranges;
}

QList<DiaSemana> lerDias(const QString &campo, AvisosLinha &avisar)
{
    QList<DiaSemana> dias;
    for (const QString &peca : csvParaLista(campo, kSeparadorLista)) {
        const auto dia = StringToDiaSemana(peca);
        if (!dia) {
            if (!peca.isEmpty())
                avisar(u"\""_s + peca + u"\" não é um dia da semana; foi descartado."_s,
                       u"'"_s + peca + u"' não é um dia da semana e será descartado ao salvar"_s);
            continue;
        }
        if (!dias.contains(*dia))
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

CampanhaMarketAgendaModel lerAgenda(const QStringList &campos, AvisosLinha &avisar)
{
    CampanhaMarketAgendaModel agenda;
    agenda.nomeCampanha = campos.at(0);
    if (campos.size() >= 2)
        agenda.listRangeData = lerRanges<RangeData>(
            campos.at(1), [](const QString &t) { return stringToDate(t); },
            [](const RangeData &r) { return toCSV_RangeData(r); },
            NomeRegra{u"o período"_s, u"lido"_s, u"entendido"_s, u"descartado"_s, u"salvo"_s}, avisar);
    if (campos.size() >= 3)
        agenda.listRangeHora = lerRanges<RangeHora>(
            campos.at(2), [](const QString &t) { return stringToHora(t); },
            [](const RangeHora &r) { return toCSV_RangeHora(r); },
            NomeRegra{u"a faixa horária"_s, u"lida"_s, u"entendida"_s, u"descartada"_s, u"salva"_s}, avisar);
    if (campos.size() >= 4)
        agenda.listDiaSemana = lerDias(campos.at(3), avisar);
    if (campos.size() >= 5)
        agenda.listParametroGrupo = lerGrupos(campos.at(4));
    if (campos.size() > 5)
        avisar(u"campos depois do quinto ignorados: \""_s + campos.mid(5).join(u';') + u"\"."_s,
               u"os campos depois do quinto ('"_s + campos.mid(5).join(u';') +
                   u"') serão descartados ao salvar"_s);
    return agenda;
}

void exigirArquivo(const QString &caminho)
{
    if (!QFileInfo(caminho).isFile())
        throw Excecao(u"Arquivo não encontrado: "_s + caminho);
}

// Line (from 1) of the first byte sequence that is not UTF-8; none for valid text. A line feed
// byte never occurs inside a multi-byte sequence, so the lines can be checked one by one.
std::optional<int> linhaNaoUtf8(const QByteArray &bytes)
{
    int numero = 1;
    for (qsizetype inicio = 0; inicio <= bytes.size(); ++numero) {
        qsizetype fim = bytes.indexOf('\n', inicio);
        if (fim < 0)
            fim = bytes.size();
        QStringDecoder decodificador(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString texto = decodificador.decode(QByteArrayView(bytes).sliced(inicio, fim - inicio));
        if (decodificador.hasError())
            return numero;
        inicio = fim + 1;
    }
    return std::nullopt;
}

// One campaign file read whole, for the warnings and defects its bytes show.
struct ArquivoLido
{
    QString caminho;
    QByteArray bytes;
};

ArquivoLido lerArquivo(const QString &nome)
{
    ArquivoLido lido{CSVHelper(nome).localFile(), {}};
    exigirArquivo(lido.caminho);
    QFile arquivo(lido.caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Excecao(u"Falha ao ler "_s + lido.caminho + u": "_s + arquivo.errorString());
    lido.bytes = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError)
        throw Excecao(u"Falha ao ler "_s + lido.caminho + u": "_s + arquivo.errorString());
    return lido;
}

// The text of a file that must be UTF-8; the first invalid line is searched only when there is one.
QString textoUtf8(const ArquivoLido &lido)
{
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString texto = decodificador.decode(lido.bytes);
    if (!decodificador.hasError())
        return texto;
    // Text from a spreadsheet saved in a Windows code page would read with replacement
    // characters and lose its accented weekdays, and the next save would write that back.
    throw CSVException(u"O arquivo '%1' não está em UTF-8 (linha %2). Salve-o com a codificação UTF-8 "
                       "e carregue as campanhas de novo."_s.arg(getFileNameFromPath(lido.caminho))
                           .arg(linhaNaoUtf8(lido.bytes).value_or(1)));
}

// A save ends every line; a last line without its end is what a copy or save cut short leaves.
void verificarFimDeLinha(const ArquivoLido &lido, const QString &nome, QStringList &defeitos)
{
    if (!lido.bytes.isEmpty() && !lido.bytes.endsWith('\n') && !lido.bytes.endsWith('\r'))
        defeitos << nome + u": a última linha termina sem fim de linha (arquivo cortado?)."_s;
}

// A spreadsheet saving "CSV UTF-8" starts the file with a byte-order mark; it is no part of
// the first campaign's name.
QStringList semMarcaBom(QStringList campos, bool primeiraLinha)
{
    if (primeiraLinha && !campos.isEmpty() && campos.first().startsWith(kMarcaBom))
        campos.first() = campos.first().mid(1).trimmed();
    return campos;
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

ListaCampanhas lerArquivos(const QString &texto, CampanhasLidas &avisos)
{
    const QString arquivo = ArquivosCampanha::kArquivos;
    ListaCampanhas campanhas;
    QSet<QString> nomes;
    int linha = 0;
    CSVHelperImport(arquivo, [&](const QStringList &lidos) {
        const QStringList campos = semMarcaBom(lidos, ++linha == 1);
        auto campanha = std::make_shared<CampanhaMarketModel>(campos.at(0));
        AvisosLinha avisar(avisos, arquivo, linha, campanha->nomeCampanha);
        if (campanha->nomeCampanha.isEmpty()) {
            if (campos.size() == 1)
                logger().w(u"%1, linha %2: linha vazia ignorada."_s.arg(arquivo).arg(linha));
            else
                avisar(u"linha sem nome de campanha ignorada: \""_s + campos.join(u';') + u"\"."_s);
            return true;
        }
        if (nomes.contains(campanha->nomeCampanha)) {
            logger().e(u"Nome de campanha repetido na carregamento, "_s + campanha->nomeCampanha);
            avisar(u"campanha repetida; a linha é ignorada e será removida ao salvar."_s,
                   u"outra linha desta campanha em "_s + arquivo +
                       u" é ignorada e será removida ao salvar"_s);
            return true;
        }
        nomes.insert(campanha->nomeCampanha);
        for (qsizetype i = 1; i < campos.size(); ++i) {
            // A spreadsheet row padded with ";" leaves empty fields: no file has an empty name.
            if (campos.at(i).isEmpty()) {
                logger().w(u"%1, linha %2 (%3): nome de arquivo vazio ignorado (campo %4)."_s.arg(arquivo)
                               .arg(linha)
                               .arg(campanha->nomeCampanha)
                               .arg(i + 1));
                continue;
            }
            campanha->listMultimidia << Multimidia(campos.at(i));
        }
        campanhas << campanha;
        return true;
    }).exportarTexto(texto);
    return campanhas;
}

// A schedule line whose name no campaign has exactly, worded for the operator. porNomeMinusculo:
// the campaigns' names by their lower case.
QString avisoSemCampanha(const QHash<QString, QString> &porNomeMinusculo, const QString &nome)
{
    QString texto = u"agendamento sem campanha de mesmo nome em "_s + ArquivosCampanha::kArquivos;
    const auto parecida = porNomeMinusculo.constFind(nome.toLower());
    if (parecida != porNomeMinusculo.cend())
        texto += u" (existe \""_s + *parecida + u"\": maiúsculas e minúsculas contam)"_s;
    return texto + u"; as regras não valem para nenhuma campanha e a linha será removida ao salvar."_s;
}

void lerAgendamentos(const QString &texto, ListaCampanhas &campanhas, CampanhasLidas &lidas)
{
    const QString arquivo = ArquivosCampanha::kAgendamento;
    // Names pair exactly, letter case included; each lookup is one hash probe, so the files
    // read in time proportional to their size.
    QHash<QString, CampanhaPtr> porNome;
    porNome.reserve(campanhas.size());
    for (const CampanhaPtr &campanha : std::as_const(campanhas))
        porNome.insert(campanha->nomeCampanha, campanha);
    QHash<QString, QString> porNomeMinusculo; // built at the first schedule without its campaign
    QSet<QString> nomesAgenda;
    int linha = 0;
    CSVHelperImport(arquivo, [&](const QStringList &lidos) {
        const QStringList campos = semMarcaBom(lidos, ++linha == 1);
        AvisosLinha avisar(lidas, arquivo, linha, campos.at(0));
        if (campos.size() == 1 && campos.at(0).isEmpty()) {
            logger().w(u"%1, linha %2: linha vazia ignorada."_s.arg(arquivo).arg(linha));
            return true;
        }
        if (campos.size() < 5)
            lidas.defeitos << u"%1, linha %2%3: só %4 dos 5 campos do agendamento (linha cortada?)."_s
                                  .arg(arquivo)
                                  .arg(linha)
                                  .arg(campos.at(0).isEmpty() ? QString() : u" ("_s + campos.at(0) + u")"_s)
                                  .arg(campos.size());
        if (nomesAgenda.contains(campos.at(0))) {
            logger().e(u"Dois agendamento para mesma campanha, descartando o segundo, "_s + campos.at(0));
            avisar(u"agendamento repetido; a linha é ignorada e será removida ao salvar."_s,
                   u"outro agendamento desta campanha em "_s + arquivo +
                       u" é ignorado e será removido ao salvar"_s);
            return true;
        }
        nomesAgenda.insert(campos.at(0));
        const auto campanha = porNome.constFind(campos.at(0));
        if (campanha == porNome.cend()) {
            if (porNomeMinusculo.isEmpty()) {
                for (const CampanhaPtr &c : std::as_const(campanhas))
                    porNomeMinusculo.insert(c->nomeCampanha.toLower(), c->nomeCampanha);
            }
            avisar(avisoSemCampanha(porNomeMinusculo, campos.at(0)));
            lerAgenda(campos, avisar); // read for its warnings; no campaign takes it
            return true;
        }
        (*campanha)->agenda = lerAgenda(campos, avisar);
        return true;
    }).exportarTexto(texto);
}

} // namespace

std::optional<ArquivoNaoUtf8> arquivoCampanhaNaoUtf8()
{
    for (const QString &nome : {ArquivosCampanha::kArquivos, ArquivosCampanha::kAgendamento}) {
        QFile arquivo(CSVHelper(nome).localFile());
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        if (const auto linha = linhaNaoUtf8(arquivo.readAll()))
            return ArquivoNaoUtf8{arquivo.fileName(), *linha};
    }
    return std::nullopt;
}

QCoro::Task<CampanhasLidas> lerCampanhasDoCSV()
{
    // Each file is read once: its bytes give the UTF-8 check, the defects and the text.
    const ArquivoLido arquivos = lerArquivo(ArquivosCampanha::kArquivos);
    const ArquivoLido agendamento = lerArquivo(ArquivosCampanha::kAgendamento);
    const QString textoArquivos = textoUtf8(arquivos);
    const QString textoAgendamento = textoUtf8(agendamento);

    CampanhasLidas lidas;
    verificarFimDeLinha(arquivos, ArquivosCampanha::kArquivos, lidas.defeitos);
    verificarFimDeLinha(agendamento, ArquivosCampanha::kAgendamento, lidas.defeitos);
    lidas.campanhas = lerArquivos(textoArquivos, lidas);
    lerAgendamentos(textoAgendamento, lidas.campanhas, lidas);
    for (const QString &aviso : std::as_const(lidas.avisos))
        logger().w(aviso);
    co_return lidas;
}

QCoro::Task<ListaCampanhas> carregarModelCampanhaDoCSV()
{
    CampanhasLidas lidas = co_await lerCampanhasDoCSV();
    co_return std::move(lidas.campanhas);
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
