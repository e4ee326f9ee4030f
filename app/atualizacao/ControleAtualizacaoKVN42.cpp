/*
 * Keeps the in-memory list of firmware files and the selected one in step with the database and a
 * stored parameter. Adding a file copies it into the update folder, hashes it and hands the row to
 * FilaEscrita; selecting one stores its version text. atualizar() then reads both back and emits
 * alterado, so callers see changes through that reload. The version comes from the file name, and
 * compararVersao() uses it to decide whether a terminal is offered the selected file. Changes are
 * made on the main thread.
 */
#include "atualizacao/ControleAtualizacaoKVN42.h"

#include "atualizacao/ControleAtualizacaoException.h"
#include "base/Excecao.h"
#include "base/dataHora.h"
#include "base/escritaArquivo.h"
#include "base/fioPrincipal.h"
#include "db/FilaEscrita.h"
#include "logs/loggers.h"
#include "pacote/ConfiguracaoRetaguarda.h"
#include "pacote/arquivosUtils.h"
#include "utils/parametroCtr/ParametroControle.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

// The comma expression runs the thread check once, with the first construction. The object is
// never deleted, so no destructor runs at process exit.
ControleAtualizacaoKVN42 &ControleAtualizacaoKVN42::instancia()
{
    static ControleAtualizacaoKVN42 *unica = (AFIRMAR_FIO_PRINCIPAL(), new ControleAtualizacaoKVN42);
    return *unica;
}

// Copies the result before clearing it, so a second call returns nothing until another download
// ends.
std::optional<StatusDownload> ControleAtualizacaoKVN42::getUltimoStatusDownload()
{
    auto status = m_ultimoStatus;
    m_ultimoStatus.reset();
    return status;
}

void ControleAtualizacaoKVN42::atualizar()
{
    AFIRMAR_FIO_PRINCIPAL();
    // From here on a commit of another process tells the firmware answer to load again.
    DbCore::instance().alteradoPorOutraConexao();
    DaoAtualizacaoDisponivel dao;
    m_lista = dao.getList();
    // The selection is kept as a version text, not a row id, so it still finds its record after
    // _adicionarAtualizacao() has replaced the row of that version.
    const auto versao = _getAtualizacaoSelecionado().getParametro();
    m_selecionada = versao ? dao.getFirstForVersao(*versao) : std::nullopt;
    emit alterado();
}

// "KVN42_1.2.10_AB1.sig" gives versao "1.2.10" and versaoInterna "AB1". All three numbers are
// required, so "KVN42_1.2.sig" does not match; upper and lower case are equal.
const QRegularExpression &ControleAtualizacaoKVN42::exp()
{
    static const QRegularExpression re(QStringLiteral("^KVN42_(?<versao>([0-9]{1,3}[.]){2}([0-9]{1,3}))([_]{"
                                                      "0,3})(?<versaoInterna>[\\d\\w]{1,5}){0,1}[.]sig$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Looser than exp(), for bare version texts: "2", "2.1" and "2.1.5_B2" all match. A bugfix number
// can appear only after a minor one.
const QRegularExpression &ControleAtualizacaoKVN42::expVersao()
{
    static const QRegularExpression re(
        QStringLiteral("^(?<major>([0-9]{1,3}))(([.](?<minor>([0-9]{1,3})))([.](?<bugfix>([0-9]{1,3}))){0,1})"
                       "{0,1}([_]{0,2})(?<versaoInterna>[\\d\\w]{1,5}){0,1}$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool ControleAtualizacaoKVN42::validarNomeVersao(const QString &nomeArquivo)
{
    return exp().match(nomeArquivo).hasMatch();
}

// Returns an empty text when the name does not match.
QString ControleAtualizacaoKVN42::getVersaoViaNomeArquivo(const QString &nomeArquivo)
{
    const auto m = exp().match(nomeArquivo);
    return m.hasMatch() ? m.captured(QStringLiteral("versao")) : QString();
}

// Returns -1, 0 or 1. A missing or unreadable version ranks below a readable one, and two such
// versions count as equal.
int ControleAtualizacaoKVN42::compararVersao(const std::optional<QString> &a, const std::optional<QString> &b)
{
    const auto ma = a ? expVersao().match(*a) : QRegularExpressionMatch();
    const auto mb = b ? expVersao().match(*b) : QRegularExpressionMatch();
    const bool okA = a && ma.hasMatch();
    const bool okB = b && mb.hasMatch();
    if (!okA && !okB)
        return 0;
    if (!okA)
        return -1;
    if (!okB)
        return 1;
    // Parts are compared as numbers: for "1.10.0" against "1.9.9" the majors tie, then 10 > 9
    // gives 1, where a text comparison would say the opposite. The internal suffix takes no part,
    // so "1.2.3_A" and "1.2.3_B" give 0.
    for (const char *grupo : {"major", "minor", "bugfix"}) {
        const QString nome = QLatin1String(grupo);
        // A group that did not take part starts at -1, which tells a missing number from a zero:
        // "1.2" against "1.2.0" gives -1.
        const bool temA = ma.capturedStart(nome) >= 0;
        const bool temB = mb.capturedStart(nome) >= 0;
        if (!temA && !temB)
            continue;
        if (!temA)
            return -1;
        if (!temB)
            return 1;
        const int va = ma.captured(nome).toInt();
        const int vb = mb.captured(nome).toInt();
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return 0;
}

// Reads the file through the device in pieces rather than loading it whole, and returns the SHA-1
// as 40 hex digits.
QString ControleAtualizacaoKVN42::_getHashArquivoAtualizacao(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ControleAtualizacaoException(QStringLiteral("Não foi possível ler o arquivo ") + arquivo);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&f))
        throw ControleAtualizacaoException(QStringLiteral("Não foi possível ler o arquivo ") + arquivo);
    return QString::fromLatin1(hash.result().toHex());
}

void ControleAtualizacaoKVN42::_adicionarAtualizacao(const QString &nomeArquivo, const QString &arquivoOrigem)
{
    AFIRMAR_FIO_PRINCIPAL();
    // Must come before any file is touched, because the name becomes part of the destination path;
    // the pattern leaves no room for a path separator.
    if (!validarNomeVersao(nomeArquivo)) {
        logger().e(QStringLiteral("Arquivo [") + nomeArquivo +
                   QStringLiteral("] não esta no padrão definido."));
        throw ControleAtualizacaoException(QStringLiteral("Arquivo não esta no padrão correto."));
    }
    // An empty file is no firmware: a terminal given it would fail its update.
    if (QFileInfo(arquivoOrigem).size() <= 0) {
        logger().e(QStringLiteral("Arquivo [") + nomeArquivo + QStringLiteral("] vazio, não registrado."));
        throw ControleAtualizacaoException(QStringLiteral("Arquivo de atualização vazio."));
    }
    const QString destino = juntarPaths(ConfiguracaoRetaguarda::getPastaArquivoAtualizacao(), nomeArquivo);
    const QFileInfo infoDestino(destino);
    // A file picked from the update folder itself is already in place: deleting the target
    // first would destroy the only copy.
    const bool jaNoLugar = infoDestino.exists() &&
                           infoDestino.canonicalFilePath() == QFileInfo(arquivoOrigem).canonicalFilePath();
    if (!jaNoLugar) {
        if (infoDestino.exists())
            logger().i(QStringLiteral("Novo arquivo ja existe, substituindo."));
        // The old file is replaced only by a complete copy; a failure names its reason.
        try {
            copiarArquivo(arquivoOrigem, destino);
        } catch (const Excecao &falha) {
            logger().e(falha.texto());
            throw ControleAtualizacaoException(
                QStringLiteral("Falha no comando de adicionando novo Arquivo de atualização. ") +
                falha.texto());
        }
    }
    if (!QFileInfo::exists(destino))
        throw ControleAtualizacaoException(
            QStringLiteral("Falha no comando de adicionando novo Arquivo de atualização."));

    AtualizacaoDisponivel registro;
    // The row points at the copy in the update folder, since the source may be the temporary file
    // that terminarDownload() removes. The hash below is taken from that same copy.
    registro.path = destino;
    registro.versao = getVersaoViaNomeArquivo(nomeArquivo);
    registro.dataImport = isoLocal(agoraMicros());
    registro.hash = _getHashArquivoAtualizacao(destino);
    registro.valid();
    // The record is captured by value because the write may run after this method has returned.
    // Deleting and saving inside one transaction keeps one row per version, with no moment where
    // the version is missing for other readers.
    recarregarQuandoGravado(FilaEscrita::instancia().escrever(
        QStringLiteral("Falha ao registrar o arquivo de atualização ") + nomeArquivo, [registro] {
            DaoAtualizacaoDisponivel dao;
            dao.runTransaction([&](Transacao &t) {
                dao.deleteForVersao(registro.versao, &t);
                dao.saveTransasional(t, registro);
            });
        }));
}

// A future already finished needs nothing here, because the callers' paths go on to atualizar()
// themselves. Otherwise the list is read again on success and on failure alike, in this object's
// thread.
void ControleAtualizacaoKVN42::recarregarQuandoGravado(QFuture<void> gravacao)
{
    // A write kept while another process held the database shows up once it is stored.
    if (!gravacao.isFinished())
        gravacao.then(this, [this] { atualizar(); }).onFailed(this, [this] { atualizar(); });
}

// A path that does not exist adds nothing and only refreshes the list.
void ControleAtualizacaoKVN42::AtualizarArquivoUpdate(const QString &arquivo)
{
    AFIRMAR_FIO_PRINCIPAL();
    const QFileInfo info(arquivo);
    if (info.exists())
        _adicionarAtualizacao(info.fileName(), arquivo);
    atualizar();
}

// An empty entry clears the parameter; after the reload nothing is selected and
// podeAtualizarKVNSelecionado() answers false.
void ControleAtualizacaoKVN42::SelecionarAtualizacaoAtiva(const std::optional<AtualizacaoDisponivel> &entrada)
{
    AFIRMAR_FIO_PRINCIPAL();
    logger().i(QStringLiteral("SelecionarAtualizacaoAtiva ") +
               (entrada ? entrada->versao : QStringLiteral("vazio")));
    _getAtualizacaoSelecionado().setParametro(entrada ? std::optional<QString>(entrada->versao)
                                                      : std::nullopt);
    atualizar();
}

void ControleAtualizacaoKVN42::DeletarAtualizacaoDisponivel(const AtualizacaoDisponivel &entrada)
{
    AFIRMAR_FIO_PRINCIPAL();
    // A record without an id was never stored, so there is no row to remove.
    if (!entrada.id)
        return;
    // Copied for the queued write, which may outlive the caller's reference.
    const AtualizacaoDisponivel registro = entrada;
    recarregarQuandoGravado(FilaEscrita::instancia().escrever(
        QStringLiteral("Falha ao remover o arquivo de atualização ") + entrada.versao, [registro] {
            DaoAtualizacaoDisponivel().runTransaction(
                [&](Transacao &) { DaoAtualizacaoDisponivel().deleteRegistro(registro); });
        }));
    atualizar();
}

std::optional<QString> ControleAtualizacaoKVN42::getUpdateKVNFileSelecionado() const
{
    if (!m_selecionada || !m_selecionada->path)
        return std::nullopt;
    return m_selecionada->path;
}

bool ControleAtualizacaoKVN42::podeAtualizarKVNSelecionado(const std::optional<QString> &versaoEquipamento,
                                                           const std::optional<QString> &forcar) const
{
    logger().i(QStringLiteral("podeAtualizarKVNSelecionado [versao equipamento:") +
               versaoEquipamento.value_or(QStringLiteral("null")) +
               QStringLiteral("] [versao da atualizacao no servidor = ") +
               (m_selecionada ? m_selecionada->versao : QStringLiteral("null")) +
               QStringLiteral("] [forçar: ") + forcar.value_or(QStringLiteral("não")) + QStringLiteral("]"));
    if (!m_selecionada || !m_selecionada->path)
        return false;
    // "sim", whatever its case or outer spaces, skips the comparison, so the same or an older
    // version can be sent.
    if (forcar && forcar->trimmed().toLower() == QLatin1String("sim"))
        return true;
    // Only a strictly newer file is offered. A terminal whose version is missing or unreadable
    // ranks lowest, so it is offered any readable selected version.
    return compararVersao(m_selecionada->versao, versaoEquipamento) == 1;
}
