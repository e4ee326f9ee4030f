/*
 * Lists the campaigns with the state of their media, or previews which ones play at a moment or
 * through seven days. The arguments become an Opcoes, whose modo picks the path: listar goes
 * through the shared controller and waits for its media checks, while preVisualizar reads the
 * campaign files directly and applies the agenda rules. Both paths print the reading warnings
 * before any result. Failures answer 1, and the listing alone can answer 2.
 */
#include "cli/Comandos.h"

#include "base/Excecao.h"
#include "base/tarefas.h"
#include "controller/ListaCampanhasController.h"
#include "model/campanha/Avisos.h"
#include "model/campanha/avaliacaoAgenda.h"
#include "model/campanha/date_utils.h"
#include "model/campanha/modeloCampanhaCSV.h"

#include <QEventLoop>

using namespace Qt::StringLiterals;

namespace {

const QString kArgumentos = u"[--em \"dd/MM/yyyy HH:mm\" | --semana [--a-partir dd/MM/yyyy]] [--grupo G]"_s;
// Built from kArgumentos, so it must stay below it: constants of one file are initialised in the
// order they are written.
const QString kUso = u"Uso: Lumivox campanhas "_s + kArgumentos;

// What lerOpcoes understood. momento is valid only in mode em, and inicio matters only in mode
// semana.
struct Opcoes
{
    // The default lista also means that no mode was chosen yet, which is how a second --em or
    // --semana is refused.
    enum class Modo { lista, em, semana } modo = Modo::lista;
    QDateTime momento;
    // Today, unless --a-partir replaces it.
    QDate inicio = QDate::currentDate();
    QString grupo; // empty: a terminal of no group
    // Kept apart from grupo because an empty group is a legal value: --grupo "" asks for a
    // terminal of no group, yet still counts as given.
    bool grupoDado = false;
};

// Reads the arguments; answers none (the error already printed) when they do not fit.
std::optional<Opcoes> lerOpcoes(const QStringList &argumentos)
{
    Opcoes opcoes;
    bool aPartirDado = false;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString &opcao = argumentos.at(i);
        const bool comValor = opcao == u"--em"_s || opcao == u"--a-partir"_s || opcao == u"--grupo"_s;
        // Once this check has passed, the at(++i) calls below are within range.
        if (comValor && i + 1 >= argumentos.size()) {
            erro() << u"Falta o valor de "_s << opcao << u".\n"_s << kUso << Qt::endl;
            return std::nullopt;
        }
        if (opcao == u"--em"_s && opcoes.modo == Opcoes::Modo::lista) {
            const QString texto = argumentos.at(++i);
            // The text carries no offset, so it is taken as local time.
            opcoes.momento = QDateTime::fromString(texto, u"dd/MM/yyyy HH:mm"_s);
            if (!opcoes.momento.isValid()) {
                erro() << u"Data e hora inválidas: \""_s << texto << u"\" (use dd/MM/yyyy HH:mm)."_s
                       << Qt::endl;
                return std::nullopt;
            }
            opcoes.modo = Opcoes::Modo::em;
        } else if (opcao == u"--semana"_s && opcoes.modo == Opcoes::Modo::lista) {
            opcoes.modo = Opcoes::Modo::semana;
        } else if (opcao == u"--a-partir"_s && !aPartirDado) {
            const QString texto = argumentos.at(++i);
            opcoes.inicio = QDate::fromString(texto, u"dd/MM/yyyy"_s);
            if (!opcoes.inicio.isValid()) {
                erro() << u"Data inválida: \""_s << texto << u"\" (use dd/MM/yyyy)."_s << Qt::endl;
                return std::nullopt;
            }
            aPartirDado = true;
        } else if (opcao == u"--grupo"_s && !opcoes.grupoDado) {
            // A value made of blanks alone becomes the empty group.
            opcoes.grupo = argumentos.at(++i).trimmed();
            opcoes.grupoDado = true;
        } else {
            erro() << kUso << Qt::endl;
            return std::nullopt;
        }
    }
    // A group only means something for a moment or a week; a start only for a week.
    if ((opcoes.grupoDado && opcoes.modo == Opcoes::Modo::lista) ||
        (aPartirDado && opcoes.modo != Opcoes::Modo::semana)) {
        // Judged after the loop, so the options may come in any order, such as --grupo before
        // --semana.
        erro() << kUso << Qt::endl;
        return std::nullopt;
    }
    return opcoes;
}

QString textoGrupo(const QString &grupo)
{
    return grupo.isEmpty() ? u"sem grupo"_s : u"grupo "_s + grupo;
}

QString textoDia(const QDate &dia)
{
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), so the list must start on Monday: a
    // Wednesday is 3 and reads index 2. An invalid date gives 0 and would index -1, so callers
    // must pass a valid one.
    return nomeDiaSemana(todosDiasSemana().at(dia.dayOfWeek() - 1)) + u' ' + dia.toString(u"dd/MM/yyyy"_s);
}

// What was not understood in the files comes first: it may explain a surprising answer, and
// a save from the window would not write it back.
void imprimirAvisos(const QStringList &avisos)
{
    if (avisos.isEmpty())
        return;
    QTextStream &out = saida();
    out << u"Atenção: %1 aviso(s) ao ler os arquivos de campanha (o que não foi entendido não é "
           "gravado de volta ao salvar):"_s.arg(avisos.size())
        << Qt::endl;
    for (const QString &aviso : avisos)
        out << u"  - "_s << aviso << Qt::endl;
    out << Qt::endl;
}

// One rule of the agenda on one line. An empty list means no restriction, which semItens puts into
// words.
QString regra(const QString &titulo, const QStringList &itens, const QString &semItens)
{
    return u"  "_s + titulo + u": "_s + (itens.isEmpty() ? semItens : itens.join(u", "_s));
}

// Prints one campaign; answers how many of its media files are missing or could not be
// checked. Lines end with '\n', not Qt::endl: a flush per line cost a system call for each of
// the hundreds of thousands of lines a large list prints; the command flushes at its end.
int imprimirCampanha(const CampanhaMarketModel &campanha, const QDateTime &agora)
{
    const CampanhaMarketAgendaModel &agenda = campanha.agenda;
    QStringList datas, horas, dias;
    for (const RangeData &r : agenda.listRangeData)
        datas << dateToString(r.inicio) + u" - "_s + dateToString(r.fim);
    for (const RangeHora &r : agenda.listRangeHora)
        horas << timeOfDayToString(r.inicio) + u" - "_s + timeOfDayToString(r.fim);
    for (DiaSemana d : agenda.listDiaSemana)
        dias << nomeDiaSemana(d);

    QTextStream &out = saida();
    out << u"Campanha: "_s << campanha.nomeCampanha << u'\n';
    // Has a value only when the agenda can no longer play after agora; the rules are printed
    // either way.
    if (const auto motivo = motivoNuncaMaisExibida(agenda, agora))
        out << u"  "_s << textoNuncaMaisExibida(*motivo) << u'\n';
    out << regra(u"Por Vigência Data"_s, datas, u"Campanha ativa todos os dias."_s) << u'\n';
    out << regra(u"Por Faixa Horária"_s, horas, u"Campanha ativa o dia inteiro."_s) << u'\n';
    out << regra(u"Por Dia"_s, dias, u"todos os dias da semana"_s) << u'\n';
    out << regra(u"Por Grupos"_s, agenda.listParametroGrupo, u"Campanha ativa para todos os grupos."_s)
        << u'\n';
    // A campaign with no files adds nothing to the problem count.
    if (campanha.listMultimidia.isEmpty()) {
        out << u"  Sem arquivo carregado"_s << u'\n';
        return 0;
    }
    out << u"  Arquivos:"_s << u'\n';
    int problemas = 0;
    for (const Multimidia &midia : campanha.listMultimidia) {
        QString estado;
        // No value means that the check itself gave no answer. That counts as a problem, since the
        // file may be missing.
        const std::optional<Avisos> aviso = avisoDaMidia(midia);
        if (!aviso) {
            estado = u"não foi possível verificar"_s;
            ++problemas;
        } else if (*aviso == Avisos::AVISO_NOT_IN_PROPAGANDA) {
            estado = u"não está na pasta de propagandas"_s;
            ++problemas;
        } else if (*aviso == Avisos::AVISO_SIZE) {
            // Reads proporcao without a test, so this warning must come only with a measured
            // proportion. It is advice and is not counted: such a file does not change the exit
            // code.
            estado = u"fora da proporção recomendada (2:1), proporção %1"_s.arg(*midia.proporcao, 0, 'f', 2);
        } else {
            estado = mensagem(Avisos::AVISO_OK);
        }
        out << u"    "_s << midia.nomeArquivo << u": "_s << estado << u'\n';
    }
    return problemas;
}

// Loads the list, lets the media checks finish, then prints every campaign and the totals.
// Printing earlier would show files whose state is not known yet.
int listar()
{
    ListaCampanhasController &controller = listaCampanhasController();
    try {
        executarAteFim(controller.updateListUI());
    } catch (const std::exception &falha) {
        erro() << u"Falha ao carregar as campanhas: "_s << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    // The loop is entered only while checks are pending: with none left the signal would not come,
    // and the loop would never end.
    if (controller.verificacoesEmAndamento() > 0) {
        QEventLoop loop;
        QObject::connect(&controller, &ListaCampanhasController::verificacoesConcluidas, &loop,
                         &QEventLoop::quit);
        loop.exec();
    }

    imprimirAvisos(controller.avisosCarregamento());
    const ListaCampanhasPtr lista = controller.getListaCampanhas();
    if (lista->isEmpty()) {
        saida() << u"Nenhuma campanha cadastrada."_s << u'\n';
        return 0;
    }
    // Taken once, so that all campaigns are judged at the same moment.
    const QDateTime agora = QDateTime::currentDateTime();
    int problemas = 0;
    int arquivos = 0;
    for (const CampanhaPtr &campanha : *lista) {
        if (campanha != lista->first())
            saida() << u'\n';
        problemas += imprimirCampanha(*campanha, agora);
        arquivos += int(campanha->listMultimidia.size());
    }
    // The third number includes files that could not be checked, so it can be above zero with no
    // file known to be missing.
    saida() << u'\n'
            << u"%1 campanha(s), %2 arquivo(s) de mídia, %3 ausente(s) ou não verificado(s)."_s
                   .arg(lista->size())
                   .arg(arquivos)
                   .arg(problemas)
            << u'\n';
    // 2 lets a nightly script warn that media files are missing.
    return problemas > 0 ? 2 : 0;
}

// One line per campaign in file order, inactive ones included, each with the reason motivoInativa
// gives; no reason means active.
void imprimirMomento(const ListaCampanhas &campanhas, const Opcoes &opcoes)
{
    QTextStream &out = saida();
    out << u"Campanhas em "_s << textoDia(opcoes.momento.date()) << u' '
        << opcoes.momento.toString(u"HH:mm"_s) << u", "_s << textoGrupo(opcoes.grupo) << u':' << u'\n';
    for (const CampanhaPtr &campanha : campanhas) {
        const auto motivo = motivoInativa(campanha->agenda, opcoes.momento, opcoes.grupo);
        out << u"  "_s << campanha->nomeCampanha << u": "_s
            << (motivo ? u"inativa — "_s + textoMotivo(*motivo) : u"ativa"_s) << u'\n';
    }
}

// Two characters per hour: the whole hour, part of it, or none of it.
QString celulasDoDia(const QList<IntervaloMinutos> &intervalos)
{
    QString linha;
    for (int hora = 0; hora < 24; ++hora) {
        // The hour covers the minutes from de up to, but not including, ate, counted from
        // midnight.
        const int de = hora * 60, ate = de + 60;
        int minutos = 0;
        // Adds the overlap of each interval with this hour; max drops intervals that lie outside
        // it. For 08:30 to 10:00 (510 to 600), hour 8 gets 540 - 510 = 30 and shows "++", hour 9
        // gets 60 and shows "##", hour 10 gets 0 and shows "..". The intervals must not overlap
        // each other, or shared minutes would count twice.
        for (const IntervaloMinutos &i : intervalos)
            minutos += std::max(0, std::min(ate, i.fim) - std::max(de, i.inicio));
        linha += minutos == 60 ? u"##"_s : minutos > 0 ? u"++"_s : u".."_s;
    }
    return linha;
}

// One block per day, one line per campaign that plays that day: 28 columns of name, then 48
// of hours, so the grid fits a terminal of 80 columns.
void imprimirSemana(const ListaCampanhas &campanhas, const Opcoes &opcoes)
{
    constexpr int kLarguraNome = 26;
    QTextStream &out = saida();
    out << u"Campanhas por hora de "_s << textoDia(opcoes.inicio) << u" a "_s
        << textoDia(opcoes.inicio.addDays(6)) << u", "_s << textoGrupo(opcoes.grupo) << u'\n';
    out << u"\"##\" a hora inteira, \"++\" parte da hora, \"..\" não exibe."_s << u'\n' << u'\n';
    // The margin matches the two blanks and the padded name of the rows below. Each label is four
    // characters wide, two hours of two cells, so "8" stands right above the cells of hour 8.
    QString cabecalho(kLarguraNome + 2, u' ');
    for (int hora = 0; hora < 24; hora += 2)
        cabecalho += QString::number(hora).leftJustified(4);
    // trimmed() is meant for the padding after the last label but also removes the margin, which
    // is therefore put back.
    out << cabecalho.trimmed().prepend(QString(kLarguraNome + 2, u' ')) << u'\n';
    for (int d = 0; d < 7; ++d) {
        const QDate dia = opcoes.inicio.addDays(d);
        out << textoDia(dia) << u'\n';
        bool alguma = false;
        for (const CampanhaPtr &campanha : campanhas) {
            // Empty when the campaign does not play on this day for this group; it then gets no
            // line.
            const QList<IntervaloMinutos> intervalos = intervalosDoDia(campanha->agenda, dia, opcoes.grupo);
            if (intervalos.isEmpty())
                continue;
            alguma = true;
            QString nome = campanha->nomeCampanha;
            // Names of 26 characters or more are cut to 24 plus the ellipsis, 25 in all, so at
            // least one blank separates the name from the grid.
            if (nome.size() > kLarguraNome - 1)
                nome = nome.left(kLarguraNome - 2) + u'…';
            out << u"  "_s << nome.leftJustified(kLarguraNome) << celulasDoDia(intervalos) << u'\n';
        }
        if (!alguma)
            out << u"  (nenhuma campanha)"_s << u'\n';
    }
}

// The preview reads the files only: it needs the rules, not the media checks.
int preVisualizar(const Opcoes &opcoes)
{
    CampanhasLidas lidas;
    try {
        lidas = executarAteFim(lerCampanhasDoCSV());
    } catch (const std::exception &falha) {
        erro() << u"Falha ao carregar as campanhas: "_s << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    imprimirAvisos(lidas.avisos);
    if (lidas.campanhas.isEmpty()) {
        saida() << u"Nenhuma campanha cadastrada."_s << u'\n';
        return 0;
    }
    // lista never gets here, so whatever is not em is semana.
    if (opcoes.modo == Opcoes::Modo::em)
        imprimirMomento(lidas.campanhas, opcoes);
    else
        imprimirSemana(lidas.campanhas, opcoes);
    return 0;
}

int campanhas(const QStringList &argumentos)
{
    // Parsed before prepararComando, so a mistyped option is reported without any start-up work.
    const std::optional<Opcoes> opcoes = lerOpcoes(argumentos);
    if (!opcoes)
        return 1;
    if (!prepararComando())
        return 1;
    return opcoes->modo == Opcoes::Modo::lista ? listar() : preVisualizar(*opcoes);
}

} // namespace

void registrarComandosCampanha(QList<Comando> &comandos)
{
    // The usage is the same kArgumentos that the error text is built from, so help and errors
    // agree.
    comandos << Comando{
        u"campanhas"_s, kArgumentos,
        u"campanhas e estado das mídias (código 2 se faltar alguma); --em: quais estão ativas "
        "no momento; --semana: o que é exibido em cada hora de sete dias"_s,
        campanhas};
}
