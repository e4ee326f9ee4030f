/*
 * Lists the terminals that contacted the server, as an aligned table or as JSON, and removes one
 * from the registry by MAC or name. terminais() sorts out the arguments and hands over to listar,
 * esquecer or, for the central database, listarTerminaisCentral. A local listing judges each
 * registered terminal against the current package versions and the active firmware of the
 * catalogue. Exceptions that reach terminais() become an error message and exit code 1.
 */
#include "cli/Comandos.h"

#include "atualizacao/ControleAtualizacaoKVN42.h"
#include "base/Excecao.h"
#include "logs/loggers.h"
#include "terminais/RegistroTerminais.h"
#include "terminais/estadoTerminal.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QJsonArray nomesPacotes(const QList<PacoteTerminal> &pacotes)
{
    QJsonArray a;
    for (PacoteTerminal p : pacotes)
        a.append(nomePacoteTerminal(p));
    return a;
}

int listar(bool json)
{
    // Stays empty both when no update is active and when the catalogue fails to load; the listing
    // goes on in either case.
    std::optional<QString> ativa;
    try {
        // Has its own try block because a failure left to terminais() would end the command with
        // no list at all. atualizar() comes first so that the selection is read from the stored
        // catalogue.
        ControleAtualizacaoKVN42 &cat = ControleAtualizacaoKVN42::instancia();
        cat.atualizar();
        if (cat.atualizacaoSelecionada())
            ativa = cat.atualizacaoSelecionada()->versao;
    } catch (const std::exception &falha) {
        // Without the catalogue the firmware is simply not judged.
        logger().e(u"Falha ao carregar o catálogo de atualizações."_s, textoDaFalha(falha));
    }
    const QList<TerminalRegistrado> lista = RegistroTerminais::instancia().terminais();
    const VersoesPacotes atuais = versoesPacotesAtuais();
    // Read once, so that terminals with the same last contact get the same state and age however
    // long the listing takes.
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    const QString hoje = QDate::currentDate().toString(Qt::ISODate);

    // This branch returns before the test for an empty list, so a script gets an empty array and
    // not a sentence.
    if (json) {
        QJsonArray saidaJson;
        for (const TerminalRegistrado &t : lista) {
            const EstadoDados dados = estadoDados(t, atuais);
            QJsonObject pacotes;
            // The index serves both as the enum value and as the position in t.pacotes, so
            // PacoteTerminal has to run from 0 to kQuantidadePacotes - 1 without gaps.
            for (int i = 0; i < kQuantidadePacotes; ++i)
                pacotes.insert(nomePacoteTerminal(PacoteTerminal(i)), textoOuNulo(t.pacotes[size_t(i)]));
            // ultimoVoto is a number only when above zero and null otherwise. nome and loja go out
            // as stored, possibly empty, whereas the table shows placeholders such as "(sem
            // nome)".
            QJsonObject o{
                {u"nome"_s, t.nome},
                {u"loja"_s, t.loja},
                {u"mac"_s, textoOuNulo(t.mac)},
                {u"ip"_s, t.ip},
                {u"versaoFirmware"_s, textoOuNulo(t.versaoFirmware)},
                {u"estado"_s, textoEstadoConexao(estadoConexao(t.ultimoContato, agora))},
                {u"vistoEm"_s, momentoJson(t.ultimoContato)},
                {u"vistoHa"_s, textoVistoHa(t.ultimoContato, agora)},
                {u"primeiroContato"_s, momentoJson(t.primeiroContato)},
                {u"ultimoStatus"_s, momentoJson(t.ultimoStatus)},
                {u"dados"_s, dados.texto()},
                {u"pacotesDesatualizados"_s, nomesPacotes(dados.desatualizados)},
                {u"pacotesSemRegistro"_s, nomesPacotes(dados.semRegistro)},
                {u"pacotes"_s, pacotes},
                {u"firmware"_s, textoOuNulo(textoEstadoFirmware(estadoFirmware(t.versaoFirmware, ativa)))},
                {u"firmwareServido"_s, textoOuNulo(t.firmwareServido)},
                {u"firmwareServidoEm"_s, momentoJson(t.firmwareServidoEm)},
                {u"ultimoVoto"_s, t.ultimoVoto > 0 ? QJsonValue(t.ultimoVoto) : QJsonValue(QJsonValue::Null)},
                {u"ultimoVotoEm"_s, momentoJson(t.ultimoVotoEm)},
                {u"votosHoje"_s, t.votosNoDia(hoje)},
            };
            saidaJson.append(o);
        }
        // The indented form already ends with a line break, so the stream is flushed explicitly
        // and no endl is added.
        saida() << QString::fromUtf8(QJsonDocument(saidaJson).toJson(QJsonDocument::Indented));
        saida().flush();
        return 0;
    }

    if (lista.isEmpty()) {
        saida()
            << u"Nenhum terminal registrado. Os terminais aparecem aqui quando contatam o servidor na porta 8000."_s
            << Qt::endl;
        return 0;
    }
    // Rows are collected before anything is printed because each column's width depends on all of
    // them.
    QList<QStringList> linhas;
    ResumoTerminais resumo;
    for (const TerminalRegistrado &t : lista) {
        const EstadoConexao estado = estadoConexao(t.ultimoContato, agora);
        const EstadoDados dados = estadoDados(t, atuais);
        resumo.contar(estado, dados);
        // A terminal at 2.1 gives "firmware 2.1", followed by the judgement in brackets when there
        // is one; without a known version it gives "firmware ?".
        QString firmware = t.versaoFirmware.isEmpty() ? u"firmware ?"_s : u"firmware "_s + t.versaoFirmware;
        const QString julgamento = textoEstadoFirmware(estadoFirmware(t.versaoFirmware, ativa));
        if (!julgamento.isEmpty())
            firmware += u" ("_s + julgamento + u')';
        linhas << QStringList{t.nome.isEmpty() ? u"(sem nome)"_s : t.nome,
                              t.loja.isEmpty() ? u"(sem loja)"_s : t.loja,
                              t.mac.isEmpty() ? u"(sem MAC)"_s : t.mac,
                              t.ip,
                              firmware,
                              textoEstadoConexao(estado),
                              textoVistoHa(t.ultimoContato, agora),
                              dados.texto()};
    }
    // first() is valid because an empty list returned above, and each row has the same eight
    // cells, so its size fits them all.
    QList<qsizetype> larguras(linhas.first().size(), 0);
    for (const QStringList &l : std::as_const(linhas))
        for (qsizetype i = 0; i < l.size(); ++i)
            larguras[i] = qMax(larguras[i], l[i].size());
    for (const QStringList &l : std::as_const(linhas)) {
        QString texto;
        // A column whose longest cell has 12 characters is padded to 14, leaving two spaces before
        // the next. The last column is not padded, so lines carry no trailing spaces.
        for (qsizetype i = 0; i < l.size(); ++i)
            texto += i + 1 < l.size() ? l[i].leftJustified(larguras[i] + 2) : l[i];
        saida() << texto << Qt::endl;
    }
    saida() << resumo.texto() << Qt::endl;
    return 0;
}

// The registry returns the names it removed, and an empty result means nothing matched.
int esquecer(const QString &alvo)
{
    RegistroTerminais &registro = RegistroTerminais::instancia();
    const QStringList nomes = registro.esquecer(alvo);
    if (nomes.isEmpty()) {
        erro() << u"Nenhum terminal com MAC ou nome "_s << alvo << u'.' << Qt::endl;
        return 1;
    }
    // The names are printed only after the write succeeds, so a failed save is not announced as a
    // removal.
    if (!registro.gravarEsperando()) {
        erro() << u"Não foi possível gravar o registro de terminais."_s << Qt::endl;
        return 1;
    }
    for (const QString &nome : nomes)
        saida() << u"Terminal esquecido: "_s << nome << Qt::endl;
    return 0;
}

int terminais(const QStringList &argumentos)
{
    const QString uso = u"Uso: Lumivox terminais [--central] [--json] | terminais esquecer MAC|NOME"_s;
    QStringList opcoes = argumentos;
    // Taken out first, so the rest can be tested alone and "--json --central" works in either
    // order.
    const bool daCentral = opcoes.removeAll(u"--central"_s) == 1;
    const bool listagem = opcoes.isEmpty() || (opcoes.size() == 1 && opcoes[0] == "--json"_L1);
    // Looks at the original arguments: exactly two words, the second not blank.
    const bool esquecimento =
        argumentos.size() == 2 && argumentos[0] == "esquecer"_L1 && !argumentos[1].trimmed().isEmpty();
    // "esquecer --central" passes the test above with "--central" as the name; the second half of
    // this condition refuses it.
    if ((!listagem && !esquecimento) || (daCentral && !listagem)) {
        erro() << uso << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    try {
        // In a listing opcoes is now empty or holds just "--json", so not empty means JSON.
        if (daCentral)
            return listarTerminaisCentral(!opcoes.isEmpty());
        return listagem ? listar(!argumentos.isEmpty()) : esquecer(argumentos[1]);
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
}
} // namespace

void registrarComandosTerminais(QList<Comando> &comandos)
{
    comandos << Comando{
        u"terminais"_s, u"[--central] [--json] | esquecer MAC|NOME"_s,
        u"lista os terminais que contataram o servidor, com estado, firmware e dados "
        u"(--json para scripts; --central: os de todas as lojas, lidos do PostgreSQL central); "
        u"\"esquecer\" remove um terminal do registro"_s,
        terminais};
}
