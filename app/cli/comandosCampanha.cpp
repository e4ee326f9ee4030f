#include "cli/Comandos.h"

#include "controller/ListaCampanhasController.h"
#include "utils/tarefas.h"
#include "model/campanha/Avisos.h"
#include "model/campanha/date_utils.h"
#include "utils/Excecao.h"

#include <QEventLoop>

using namespace Qt::StringLiterals;

namespace {

QString regra(const QString &titulo, const QStringList &itens, const QString &semItens)
{
    return u"  "_s + titulo + u": "_s + (itens.isEmpty() ? semItens : itens.join(u", "_s));
}

// Prints one campaign; answers how many of its media files are missing or could not be
// checked.
int imprimirCampanha(const CampanhaMarketModel &campanha)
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
    out << u"Campanha: "_s << campanha.nomeCampanha << Qt::endl;
    out << regra(u"Por Vigência Data"_s, datas, u"Campanha ativa todos os dias."_s) << Qt::endl;
    out << regra(u"Por Faixa Horária"_s, horas, u"Campanha ativa o dia inteiro."_s) << Qt::endl;
    out << regra(u"Por Dia"_s, dias, u"todos os dias da semana"_s) << Qt::endl;
    out << regra(u"Por Grupos"_s, agenda.listParametroGrupo, u"Campanha ativa para todos os grupos."_s)
        << Qt::endl;
    if (campanha.listMultimidia.isEmpty()) {
        out << u"  Sem arquivo carregado"_s << Qt::endl;
        return 0;
    }
    out << u"  Arquivos:"_s << Qt::endl;
    int problemas = 0;
    for (const Multimidia &midia : campanha.listMultimidia) {
        QString estado;
        const std::optional<Avisos> aviso = avisoDaMidia(midia);
        if (!aviso) {
            estado = u"não foi possível verificar"_s;
            ++problemas;
        } else if (*aviso == Avisos::AVISO_NOT_IN_PROPAGANDA) {
            estado = u"não está na pasta de propagandas"_s;
            ++problemas;
        } else if (*aviso == Avisos::AVISO_SIZE) {
            estado = u"fora da proporção recomendada (2:1), proporção %1"_s.arg(*midia.proporcao, 0, 'f', 2);
        } else {
            estado = mensagem(Avisos::AVISO_OK);
        }
        out << u"    "_s << midia.nomeArquivo << u": "_s << estado << Qt::endl;
    }
    return problemas;
}

int campanhas(const QStringList &argumentos)
{
    if (!argumentos.isEmpty()) {
        erro() << u"Uso: Lumivox campanhas"_s << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    ListaCampanhasController &controller = listaCampanhasController();
    try {
        executarAteFim(controller.updateListUI());
    } catch (const std::exception &falha) {
        erro() << u"Falha ao carregar as campanhas: "_s << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    if (controller.verificacoesEmAndamento() > 0) {
        QEventLoop loop;
        QObject::connect(&controller, &ListaCampanhasController::verificacoesConcluidas, &loop,
                         &QEventLoop::quit);
        loop.exec();
    }

    const ListaCampanhasPtr lista = controller.getListaCampanhas();
    if (lista->isEmpty()) {
        saida() << u"Nenhuma campanha cadastrada."_s << Qt::endl;
        return 0;
    }
    int problemas = 0;
    int arquivos = 0;
    for (const CampanhaPtr &campanha : *lista) {
        if (campanha != lista->first())
            saida() << Qt::endl;
        problemas += imprimirCampanha(*campanha);
        arquivos += int(campanha->listMultimidia.size());
    }
    saida() << Qt::endl
            << u"%1 campanha(s), %2 arquivo(s) de mídia, %3 ausente(s) ou não verificado(s)."_s
                   .arg(lista->size())
                   .arg(arquivos)
                   .arg(problemas)
            << Qt::endl;
    // 2 lets a nightly script warn that media files are missing.
    return problemas > 0 ? 2 : 0;
}

} // namespace

void registrarComandosCampanha(QList<Comando> &comandos)
{
    comandos << Comando{u"campanhas"_s,
                        {},
                        u"mostra as campanhas e o estado dos arquivos de mídia (código 2 se faltar algum)"_s,
                        campanhas};
}
