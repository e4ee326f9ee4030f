/*
 * Keeps data operations to one at a time by pairing an in-memory mark, m_emAndamento, with an
 * flock on a per-user lock file. reservar() checks the mark, takes the lock, writes the process id
 * and operation into the file and hands the open descriptor over in a ReservaOperacao, whose
 * destruction leads back to liberar(). The text in the file only feeds the refusal messages of
 * other processes; the lock is what excludes them. A second, independent lock per data folder
 * picks the process that runs the automatic updates.
 */
#include "operacoes/CoordenadorOperacoes.h"

#include "base/escritaArquivo.h"
#include "base/fioPrincipal.h"
#include "base/pastaUsuario.h"
#include "logs/loggers.h"
#include "pacote/download/restosOperacoes.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct Textos
{
    OperacaoDados operacao;
    const char *chave;       // as written in the lock file
    const char *titulo;      // "<...> em andamento"
    const char *substantivo; // "Aguarde o fim da <...> dos dados"
    const char *verbo;       // "antes de <...>"
    const char *gerundio;    // "Outro processo Lumivox ... está <...>"
};

// The first row doubles as the fallback of textos(). Two running processes must agree on the keys:
// one that reads an unknown key reports the other's operation without its name.
constexpr Textos kTextos[] = {
    {OperacaoDados::atualizacao, "atualizacao", "Atualização", "atualização", "atualizar",
     "atualizando os dados"},
    {OperacaoDados::exportacao, "exportacao", "Exportação", "exportação", "exportar", "exportando os dados"},
    {OperacaoDados::importacao, "importacao", "Importação", "importação", "importar", "importando dados"},
};

const Textos &textos(OperacaoDados operacao)
{
    for (const Textos &t : kTextos) {
        if (t.operacao == operacao)
            return t;
    }
    return kTextos[0];
}

std::optional<OperacaoDados> porChave(const QByteArray &chave)
{
    for (const Textos &t : kTextos) {
        if (chave == t.chave)
            return t.operacao;
    }
    return std::nullopt;
}

// The holder's process id and operation, as the holder wrote them.
CoordenadorOperacoes::OperacaoExterna lerTitular(int arquivo)
{
    char buffer[128] = {};
    // Read at offset 0 whatever the descriptor's position. The lines "4321" and "exportacao" give
    // pid 4321 and that operation; an empty file, as between a holder's lock and its write, gives
    // pid 0 and no operation. The automatic-update lock has the pid line alone, so its operation
    // stays absent.
    const ssize_t lidos = ::pread(arquivo, buffer, sizeof buffer - 1, 0);
    CoordenadorOperacoes::OperacaoExterna titular;
    if (lidos <= 0)
        return titular;
    const QList<QByteArray> linhas = QByteArray(buffer, int(lidos)).split('\n');
    titular.pid = linhas.value(0).trimmed().toLongLong();
    titular.operacao = porChave(linhas.value(1).trimmed());
    return titular;
}

// Our own lock file, never followed through a link; -1 with the reason otherwise.
int abrirTrava(QString &motivo)
{
    const QString caminho = CoordenadorOperacoes::caminhoTrava();
    if (caminho.isEmpty()) {
        motivo = QStringLiteral("não há pasta do usuário onde guardá-la (defina HOME ou LOCALAPPDATA)");
        return -1;
    }
    // Each call opens the file anew, and flock belongs to that opening: two descriptors of this
    // same process exclude each other just as two processes do.
    return abrirArquivoProprio(caminho, O_RDWR | O_CREAT, motivo);
}

// Without its lock no data operation runs: another process could run one at the same time.
RecusaOperacao recusaSemTrava(const QString &motivo)
{
    const QString caminho = CoordenadorOperacoes::caminhoTrava();
    return RecusaOperacao{
        QStringLiteral("Operação recusada"),
        QStringLiteral("Não foi possível usar a trava de operações%1: %2. Nenhuma operação de dados roda "
                       "sem ela; corrija ou remova esse caminho e tente de novo.")
            .arg(caminho.isEmpty() ? QString() : QLatin1Char(' ') + caminho, motivo),
        false};
}

} // namespace

ReservaOperacao::ReservaOperacao(ReservaOperacao &&outra) noexcept
    : m_ativa(std::exchange(outra.m_ativa, false))
    , m_arquivoTrava(std::exchange(outra.m_arquivoTrava, -1))
    , m_recusa(std::move(outra.m_recusa))
{
}

ReservaOperacao &ReservaOperacao::operator=(ReservaOperacao &&outra) noexcept
{
    if (this != &outra) {
        // The reservation held until now is given back first; overwriting its descriptor would
        // leave the lock taken until the process ends. With r = reservar(x) the right side runs
        // before this, so an r that is still active makes the new request be refused.
        liberar();
        m_ativa = std::exchange(outra.m_ativa, false);
        m_arquivoTrava = std::exchange(outra.m_arquivoTrava, -1);
        m_recusa = std::move(outra.m_recusa);
    }
    return *this;
}

ReservaOperacao::~ReservaOperacao()
{
    liberar();
}

void ReservaOperacao::liberar()
{
    if (!m_ativa)
        return;
    // Cleared before the call, so a later liberar() or the destructor finds nothing left to
    // release.
    m_ativa = false;
    CoordenadorOperacoes::instancia().liberar(std::exchange(m_arquivoTrava, -1));
}

CoordenadorOperacoes &CoordenadorOperacoes::instancia()
{
    // The thread check runs once, when the object is made. It is never deleted, so a reservation
    // destroyed late in the shutdown still finds it.
    static CoordenadorOperacoes *unico = (AFIRMAR_FIO_PRINCIPAL(), new CoordenadorOperacoes);
    return *unico;
}

QString CoordenadorOperacoes::caminhoTrava()
{
    const auto pasta = pastaAplicacaoUsuario();
    return pasta ? *pasta + QStringLiteral("/operacao.lock") : QString();
}

QString CoordenadorOperacoes::nome(OperacaoDados operacao)
{
    return QString::fromUtf8(textos(operacao).substantivo);
}

std::optional<CoordenadorOperacoes::OperacaoExterna> CoordenadorOperacoes::emOutroProcesso() const
{
    QString motivo;
    const int arquivo = abrirTrava(motivo);
    if (arquivo < 0)
        return std::nullopt;
    // Tested with a shared lock that is not waited for: it fails while a holder has the exclusive
    // one, and close() gives it back at once when it succeeds.
    std::optional<OperacaoExterna> resposta;
    // Our own reservation holds the lock through another open file: not another process.
    if (!m_emAndamento && ::flock(arquivo, LOCK_SH | LOCK_NB) != 0)
        resposta = lerTitular(arquivo);
    ::close(arquivo);
    return resposta;
}

ReservaOperacao CoordenadorOperacoes::reservar(OperacaoDados operacao)
{
    AFIRMAR_FIO_PRINCIPAL();
    ReservaOperacao reserva;
    const Textos &pedida = textos(operacao);
    // Checked before the lock: our own flock would refuse a second opening too, and this process
    // would be reported as another one.
    if (m_emAndamento) {
        reserva.m_recusa = recusaLocal(*m_emAndamento, operacao);
        return reserva;
    }
    QString motivo;
    const int arquivo = abrirTrava(motivo);
    if (arquivo < 0) {
        reserva.m_recusa = recusaSemTrava(motivo);
        logger().e(reserva.m_recusa->mensagem);
        return reserva;
    }
    if (::flock(arquivo, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close() can overwrite errno.
        const int erro = errno;
        if (erro != EWOULDBLOCK) {
            // A file system without locks: refused rather than run unguarded.
            ::close(arquivo);
            reserva.m_recusa = recusaSemTrava(motivoErroSistema(erro));
            logger().e(reserva.m_recusa->mensagem);
            return reserva;
        }
        // The kernel drops a dead process's lock, so a holder is always alive.
        const OperacaoExterna titular = lerTitular(arquivo);
        ::close(arquivo);
        reserva.m_recusa = recusaExterna(titular, operacao);
        logger().w(reserva.m_recusa->mensagem);
        return reserva;
    }
    // A file left by a process that died still holds its old text: replaced.
    const QByteArray titular =
        QByteArray::number(QCoreApplication::applicationPid()) + '\n' + pedida.chave + '\n';
    // Emptied first, since a shorter text would leave the tail of the old one behind. A failure is
    // only logged: the lock already holds, and other processes just get a less exact message.
    if (::ftruncate(arquivo, 0) != 0 || ::pwrite(arquivo, titular.constData(), size_t(titular.size()), 0) < 0)
        logger().w(QStringLiteral("Não foi possível escrever em ") + caminhoTrava());
    m_emAndamento = operacao;
    reserva.m_ativa = true;
    reserva.m_arquivoTrava = arquivo;
    recarregarParametros();
    // Holding the lock proves that no other live process runs a data operation: what one left
    // behind belongs to a run that died.
    limparRestosDeOperacoes();
    return reserva;
}

QString CoordenadorOperacoes::caminhoTravaVigia(const QString &pastaDados)
{
    return arquivoUsuarioDaPastaDados(QStringLiteral("automatica-"), pastaDados, QStringLiteral(".lock"));
}

CoordenadorOperacoes::VigiaAutomatica CoordenadorOperacoes::reservarVigiaAutomatica(const QString &pastaDados)
{
    // Neither m_emAndamento nor the operations' lock plays a part here, so the watcher can still
    // reserve operations. A second call for the same folder while the first descriptor is open is
    // refused even within this process.
    VigiaAutomatica vigia;
    const QString caminho = caminhoTravaVigia(pastaDados);
    if (caminho.isEmpty()) {
        vigia.motivo = QStringLiteral("não há pasta do usuário onde guardar a trava");
        return vigia;
    }
    const int arquivo = abrirArquivoProprio(caminho, O_RDWR | O_CREAT, vigia.motivo);
    if (arquivo < 0)
        return vigia;
    if (::flock(arquivo, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        if (erro == EWOULDBLOCK)
            vigia.titularPid = lerTitular(arquivo).pid;
        else
            vigia.motivo = motivoErroSistema(erro);
        ::close(arquivo);
        return vigia;
    }
    const QByteArray titular = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(arquivo, 0) != 0 || ::pwrite(arquivo, titular.constData(), size_t(titular.size()), 0) < 0)
        logger().w(QStringLiteral("Não foi possível escrever em ") + caminho);
    vigia.arquivo = arquivo;
    return vigia;
}

void CoordenadorOperacoes::limparRestosSeLivre()
{
    AFIRMAR_FIO_PRINCIPAL();
    if (m_emAndamento)
        return;
    QString motivo;
    const int arquivo = abrirTrava(motivo);
    if (arquivo < 0)
        return;
    // Exclusive, so that no operation can start in another process during the cleaning; close()
    // ends the lock. When it is taken nothing is removed, since the files may belong to a live
    // run.
    if (::flock(arquivo, LOCK_EX | LOCK_NB) == 0)
        limparRestosDeOperacoes();
    ::close(arquivo);
}

std::optional<RecusaOperacao> CoordenadorOperacoes::verificar(OperacaoDados operacao) const
{
    if (m_emAndamento)
        return recusaLocal(*m_emAndamento, operacao);
    QString motivo;
    // Opened once here because emOutroProcesso() answers nothing for a lock file it cannot open,
    // which would read as free.
    const int arquivo = abrirTrava(motivo);
    if (arquivo < 0)
        return recusaSemTrava(motivo);
    ::close(arquivo);
    // Nothing stays locked after this, so another process may start in between: reservar() can
    // still refuse, and its answer must be checked.
    if (const auto titular = emOutroProcesso())
        return recusaExterna(*titular, operacao);
    return std::nullopt;
}

RecusaOperacao CoordenadorOperacoes::recusaLocal(OperacaoDados atual, OperacaoDados pedida)
{
    const Textos &a = textos(atual);
    return RecusaOperacao{QString::fromUtf8(a.titulo) + QStringLiteral(" em andamento"),
                          QStringLiteral("Aguarde o fim da %1 dos dados antes de %2.")
                              .arg(QString::fromUtf8(a.substantivo), QString::fromUtf8(textos(pedida).verbo)),
                          false};
}

RecusaOperacao CoordenadorOperacoes::recusaExterna(const OperacaoExterna &titular, OperacaoDados pedida)
{
    // A pid of 0 means unknown and is left out of the text. With pid 4321 and exportacao against a
    // requested importacao, the message ends "(PID 4321) está exportando os dados. Aguarde o fim
    // dele antes de importar."
    const QString quem = titular.pid > 0 ? QStringLiteral("Outro processo Lumivox (PID %1)").arg(titular.pid)
                                         : QStringLiteral("Outro processo Lumivox");
    const QString titulo = titular.operacao ? QString::fromUtf8(textos(*titular.operacao).titulo) +
                                                  QStringLiteral(" em andamento")
                                            : QStringLiteral("Operação em andamento");
    const QString oQue = titular.operacao ? QString::fromUtf8(textos(*titular.operacao).gerundio)
                                          : QStringLiteral("usando os dados");
    return RecusaOperacao{titulo,
                          QStringLiteral("%1 está %2. Aguarde o fim dele antes de %3.")
                              .arg(quem, oQue, QString::fromUtf8(textos(pedida).verbo)),
                          true};
}

void CoordenadorOperacoes::liberar(int arquivoTrava)
{
    m_emAndamento.reset();
    if (arquivoTrava >= 0) {
        // Emptied while the lock is still held: after close() another process may have written its
        // own pid, and this would wipe it.
        if (::ftruncate(arquivoTrava, 0) != 0) {
            // Only the text goes stale; the lock itself ends with close().
        }
        ::close(arquivoTrava);
    }
}
