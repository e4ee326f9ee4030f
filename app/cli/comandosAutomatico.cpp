/*
 * Adds the command that shows and changes the automatic update settings. The arguments are parsed
 * in full before prepararComando runs, and only then are the given settings stored. What is
 * printed is read back afterwards, so a call with no arguments and a call that changes something
 * end with the same report. Bad arguments, a failed start-up and an exception answer 1.
 */
#include "cli/Comandos.h"

#include "automatico/ConfiguracaoAtualizacaoAutomatica.h"
#include "base/Excecao.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

const QString kUso = u"[sim|nao] [--horario HH:MM|--sem-horario]"_s;

int atualizacaoAutomatica(const QStringList &argumentos)
{
    std::optional<bool> ligada;
    // Two levels: the outer one empty means that neither time option was given, the inner one
    // empty means --sem-horario, which clears the time.
    std::optional<std::optional<QTime>> horario;
    bool valido = true;
    for (qsizetype i = 0; i < argumentos.size() && valido; ++i) {
        const QString &a = argumentos.at(i);
        // A repeated or opposite word, as in "sim nao", finds ligada already set and falls through
        // to the usage error.
        if ((a == "sim"_L1 || a == "nao"_L1) && !ligada) {
            ligada = a == "sim"_L1;
        } else if (a == "--sem-horario"_L1 && !horario) {
            horario = std::optional<QTime>();
        } else if (a == "--horario"_L1 && !horario && i + 1 < argumentos.size()) {
            // The increment consumes the value, so the error below can name it with the same
            // index.
            const auto lido = ConfiguracaoAtualizacaoAutomatica::lerHorario(argumentos.at(++i));
            if (!lido) {
                erro() << u"Horário inválido: "_s << argumentos.at(i) << u" (use HH:MM, de 00:00 a 23:59)."_s
                       << Qt::endl;
                return 1;
            }
            horario = lido;
        } else {
            valido = false;
        }
    }
    if (!valido) {
        erro() << u"Uso: Lumivox atualizacao-automatica "_s << kUso << Qt::endl;
        return 1;
    }
    if (!prepararComando())
        return 1;
    try {
        // A setting not named in the arguments keeps its stored value.
        if (ligada)
            ConfiguracaoAtualizacaoAutomatica::gravarLigada(*ligada);
        if (horario)
            ConfiguracaoAtualizacaoAutomatica::gravarHorario(*horario);
        const ConfiguracaoAtualizacaoAutomatica c = ConfiguracaoAtualizacaoAutomatica::ler();
        saida() << u"Atualização automática: "_s << (c.ligada ? u"sim"_s : u"nao"_s) << Qt::endl;
        saida() << u"Horário diário: "_s << (c.horario ? c.horario->toString(u"HH:mm"_s) : u"nenhum"_s)
                << Qt::endl;
        saida() << UltimaAtualizacaoAutomatica::texto(UltimaAtualizacaoAutomatica::ler(),
                                                      QDateTime::currentDateTime())
                << Qt::endl;
    } catch (const std::exception &falha) {
        erro() << textoDaFalha(falha) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

void registrarComandosAutomatico(QList<Comando> &comandos)
{
    comandos << Comando{u"atualizacao-automatica"_s, kUso,
                        u"liga ou desliga a atualização automática dos dados quando a pasta de dados muda "
                        u"(e todo dia no horário, se houver), feita pelo processo que serve os terminais; "
                        u"sem argumentos mostra o estado e a última execução"_s,
                        atualizacaoAutomatica};
}
