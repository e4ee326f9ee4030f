/*
 * Splits a configured command line into words and runs it as a child process driven by signals.
 * After the checks, the handlers share the run's state through shared pointers: started sends the
 * JSON and arms the time limit, the timer kills the process group, and finished or a failed start
 * leads to fim. That closing step runs once per process, frees its slot in g_emExecucao and
 * reports the outcome. Refused runs report through concluir before the function returns.
 */
#include "satisfacao/comandoAlerta.h"

#include "logs/loggers.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

// Raised before a start and lowered in fim. It is a plain int, so runs must start and end on the
// same thread.
int g_emExecucao = 0;
constexpr qint64 kErroMaximo = 2048;

const QString kPrefixo = QStringLiteral("Comando do alerta de satisfação");

} // namespace

std::optional<QStringList> dividirComando(const QString &comando)
{
    QStringList palavras;
    QString atual;
    // Tells an empty quoted word from no word: a '' b gives three words, the middle one empty,
    // while repeated blanks add none.
    bool temPalavra = false;
    enum class Modo { Fora, Simples, Duplas } modo = Modo::Fora;
    for (qsizetype i = 0; i < comando.size(); ++i) {
        const QChar c = comando.at(i);
        switch (modo) {
        case Modo::Fora:
            if (c.isSpace()) {
                if (temPalavra)
                    palavras << atual;
                atual.clear();
                temPalavra = false;
            } else if (c == u'\'') {
                modo = Modo::Simples;
                temPalavra = true;
            } else if (c == u'"') {
                modo = Modo::Duplas;
                temPalavra = true;
            } else if (c == u'\\' && i + 1 < comando.size()) {
                // Takes the next character unexamined, even a blank or a quote. A backslash that
                // ends the line has none to take and is kept as itself.
                atual += comando.at(++i);
                temPalavra = true;
            } else {
                atual += c;
                temPalavra = true;
            }
            break;
        case Modo::Simples:
            if (c == u'\'')
                modo = Modo::Fora;
            else
                atual += c;
            break;
        case Modo::Duplas:
            // A backslash before other characters stays in the word: "a\n" keeps both the
            // backslash and the n.
            if (c == u'"')
                modo = Modo::Fora;
            else if (c == u'\\' && i + 1 < comando.size() &&
                     (comando.at(i + 1) == u'"' || comando.at(i + 1) == u'\\'))
                atual += comando.at(++i);
            else
                atual += c;
            break;
        }
    }
    if (modo != Modo::Fora)
        return std::nullopt;
    // The last word has no blank after it to close it, so it is added here.
    if (temPalavra)
        palavras << atual;
    if (palavras.isEmpty())
        return std::nullopt;
    return palavras;
}

void executarComandoAlerta(const QString &comando, const QByteArray &json, int limiteSegundos,
                           QObject *contexto, std::function<void(const ResultadoComandoAlerta &)> aoTerminar)
{
    const QPointer<QObject> vivo(contexto);
    // The QPointer turns null when contexto is destroyed, which keeps the callback from running on
    // a dead object.
    const auto concluir = [vivo, aoTerminar](const ResultadoComandoAlerta &r) {
        if (aoTerminar && vivo)
            aoTerminar(r);
    };
    const auto palavras = dividirComando(comando);
    if (!palavras) {
        ResultadoComandoAlerta r;
        r.motivo = QStringLiteral("comando inválido");
        logger().e(kPrefixo + QStringLiteral(" não executado: comando inválido [") + comando +
                   QLatin1Char(']'));
        concluir(r);
        return;
    }
    // With a maximum of 4, a fifth run is refused while four are active; it is not queued for
    // later.
    if (g_emExecucao >= kMaximoComandosAlertaSimultaneos) {
        ResultadoComandoAlerta r;
        r.motivo = QStringLiteral("outros %1 ainda em execução").arg(g_emExecucao);
        logger().w(kPrefixo + QStringLiteral(" não executado: ") + r.motivo + QLatin1Char('.'));
        concluir(r);
        return;
    }

    auto *processo = new QProcess(contexto);
    processo->setProgram(palavras->first());
    processo->setArguments(palavras->mid(1));
    processo->setStandardOutputFile(QProcess::nullDevice());
    // A group of its own: at the time limit the command goes with everything it started.
    processo->setChildProcessModifier([] { ::setsid(); });
    auto *limite = new QTimer(processo);
    limite->setSingleShot(true);
    auto estado = std::make_shared<ResultadoComandoAlerta>();
    auto erroLido = std::make_shared<QByteArray>();
    // Guards fim, so that a second ending signal cannot lower the counter or call back again.
    auto terminou = std::make_shared<bool>(false);
    auto pid = std::make_shared<qint64>(0);
    ++g_emExecucao;

    const auto fim = [processo, estado, terminou, concluir, limite] {
        if (*terminou)
            return;
        *terminou = true;
        --g_emExecucao;
        limite->stop();
        concluir(*estado);
        processo->deleteLater();
    };
    QObject::connect(processo, &QProcess::readyReadStandardError, processo, [processo, erroLido] {
        // Read even when the limit is reached, so that the channel keeps being emptied. With 2000
        // bytes held, a chunk of 100 adds its first 48.
        const QByteArray lido = processo->readAllStandardError();
        if (erroLido->size() < kErroMaximo)
            erroLido->append(lido.left(kErroMaximo - erroLido->size()));
    });
    QObject::connect(limite, &QTimer::timeout, processo, [processo, estado, pid, limiteSegundos] {
        // Set before the kill, so the finished handler does not record this ending as an exit of
        // the command's own.
        estado->excedeuLimite = true;
        // setsid made the child's pid its group's id, and the negative number signals that whole
        // group. With a pid of 0 the call would hit this program's own group.
        if (*pid > 0)
            ::kill(-pid_t(*pid), SIGKILL);
        processo->kill();
        logger().w(kPrefixo +
                   QStringLiteral(" excedeu o tempo limite de %1 s e foi encerrado.").arg(limiteSegundos));
    });
    QObject::connect(processo, &QProcess::started, processo,
                     [processo, estado, pid, limite, limiteSegundos, json] {
                         // The pid is stored now because QProcess reports 0 once the process has
                         // ended.
                         estado->iniciou = true;
                         *pid = processo->processId();
                         // The limit counts from the actual start, in milliseconds: 30 seconds
                         // give 30000.
                         limite->start(limiteSegundos * 1000);
                         // The write is buffered, and the channel closes after the data has gone
                         // out; a command reading to end of input then gets its end.
                         processo->write(json);
                         processo->closeWriteChannel();
                     });
    QObject::connect(processo, &QProcess::errorOccurred, processo,
                     [processo, estado, fim](QProcess::ProcessError erro) {
                         // A failed start brings no finished signal and must be closed here. After
                         // a crash finished still comes, and ending the run now would free the
                         // slot early.
                         if (erro != QProcess::FailedToStart)
                             return;
                         estado->motivo = processo->errorString();
                         logger().e(kPrefixo + QStringLiteral(" não pôde ser iniciado: ") + estado->motivo);
                         fim();
                     });
    QObject::connect(
        processo, &QProcess::finished, processo,
        [processo, estado, erroLido, fim](int codigo, QProcess::ExitStatus status) {
            erroLido->append(processo->readAllStandardError().left(kErroMaximo));
            estado->motivo = QString::fromUtf8(*erroLido).trimmed();
            // Only a normal exit within the limit sets codigoSaida; otherwise it keeps its -1.
            if (!estado->excedeuLimite && status == QProcess::NormalExit) {
                estado->codigoSaida = codigo;
                if (codigo == 0)
                    logger().i(kPrefixo + QStringLiteral(" executado."));
                else
                    logger().w(
                        kPrefixo + QStringLiteral(" terminou com o código %1").arg(codigo) +
                        (estado->motivo.isEmpty() ? QString() : QStringLiteral(": ") + estado->motivo));
            } else if (!estado->excedeuLimite) {
                logger().w(kPrefixo + QStringLiteral(" terminou de forma anormal."));
            }
            fim();
        });
    // Started after all handlers are connected, so an immediate failure is not missed.
    processo->start();
}
