#include "pacote/download/trocaDados.h"

#include "base/Excecao.h"
#include "base/escritaArquivo.h"
#include "base/pontoDeParada.h"
#include "logs/loggers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace {

bool existe(const QString &caminho)
{
    return QFileInfo::exists(caminho) || QFileInfo(caminho).isSymLink();
}

void renomear(const QString &de, const QString &para)
{
    if (::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0)
        lancarFalhaArquivo(QStringLiteral("Falha ao renomear ") + de + QStringLiteral(" para"), para, errno);
}

// The swap's renames wait like the import's others; two folders beside each other are on one
// file system unless one is a mount point, which renomearComEspera already refuses.
void renomearNaTroca(const QString &de, const QString &para)
{
    if (!renomearComEspera(de, para))
        lancarFalhaArquivo(QStringLiteral("Falha ao renomear ") + de + QStringLiteral(" para"), para, EXDEV);
}

bool pontoDeMontagem(const QString &caminho)
{
    struct stat proprio
    {
    };
    struct stat acima
    {
    };
    const QByteArray nome = QFile::encodeName(QDir::cleanPath(QFileInfo(caminho).absoluteFilePath()));
    const QByteArray pai = QFile::encodeName(QFileInfo(QString::fromUtf8(nome)).absolutePath());
    return ::lstat(nome.constData(), &proprio) == 0 && ::stat(pai.constData(), &acima) == 0 &&
           S_ISDIR(proprio.st_mode) && proprio.st_dev != acima.st_dev;
}

QString pastaAcima(const QString &caminho)
{
    return QFileInfo(caminho).absolutePath();
}

// After a swap that failed half-way: the new data aside again (where the caller removes it),
// the old back in its place.
void desfazerTroca(const PastasTrocaDados &p, bool haviaDados)
{
    try {
        if (!existe(p.importada) && existe(p.dados))
            renomear(p.dados, p.importada);
        if (haviaDados)
            renomear(p.anterior, p.dados);
        sincronizarPasta(pastaAcima(p.dados));
        logger().i(QStringLiteral("Importação desfeita; os dados anteriores continuam em ") + p.dados);
    } catch (const std::exception &falha) {
        // Both copies are still whole beside each other; the next data operation ends the swap.
        logger().e(QStringLiteral("Não foi possível desfazer a importação - ") + textoDaFalha(falha));
    }
}

} // namespace

bool renomearComEspera(const QString &origem, const QString &destino, int prazoMs, int esperaMs)
{
    const qint64 prazo = QDateTime::currentMSecsSinceEpoch() + prazoMs;
    for (int tentativa = 1;; ++tentativa) {
        const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
        if (::rename(QFile::encodeName(origem).constData(), QFile::encodeName(destino).constData()) == 0)
            return true;
        const int erro = errno;
        if (erro == EXDEV)
            return false;
        QString texto = motivoErroSistema(erro);
        // A read-only place, a missing permission or folder stays so: waiting a minute would
        // only hide why. Only a folder held by another program may be free a moment later.
        bool passageiro = erro == EBUSY;
        if (passageiro && (pontoDeMontagem(origem) || pontoDeMontagem(destino))) {
            passageiro = false;
            texto = QStringLiteral("a pasta é um ponto de montagem (um disco montado nela) e não pode ser "
                                   "trocada por outra");
        }
        if (!passageiro)
            throw Excecao(QStringLiteral("Não foi possível renomear o arquivo - ") + origem +
                          QStringLiteral(" para ") + destino + QStringLiteral(": ") + texto);
        logger().i(QStringLiteral("Tentativa ") + QString::number(tentativa) +
                   QStringLiteral(" de renomear falhou. - ") + texto);
        QThread::msleep(static_cast<unsigned long>(esperaMs));
        if (inicio > prazo)
            throw Excecao(QStringLiteral("Não foi possível renomear o arquivo - ") + texto);
    }
}

PastasTrocaDados::PastasTrocaDados(const QString &pastaDados)
    : dados(QDir::cleanPath(QFileInfo(pastaDados).absoluteFilePath()))
    , extraindo(dados + QStringLiteral(".importando"))
    , importada(dados + QStringLiteral(".importada"))
    , anterior(dados + QStringLiteral(".anterior"))
{
}

void removerPastaInterrompida(const QString &caminho)
{
    if (!QFileInfo(caminho).isDir())
        return;
    logger().i(QStringLiteral("Removendo restos de uma operação interrompida: ") + caminho);
    if (!QDir(caminho).removeRecursively())
        logger().w(QStringLiteral("Não foi possível remover ") + caminho);
}

void trocarDados(const PastasTrocaDados &p)
{
    const bool haviaDados = existe(p.dados);
    if (haviaDados)
        renomearNaTroca(p.dados, p.anterior); // one step: when it fails, nothing moved
    try {
        pontoDeParada("anterior");
        renomearNaTroca(p.importada, p.dados);
        // The names on the disk too: after a power cut the folder holds one whole copy.
        sincronizarPasta(pastaAcima(p.dados));
        pontoDeParada("trocada");
    } catch (...) {
        desfazerTroca(p, haviaDados);
        throw;
    }
    if (haviaDados && !QDir(p.anterior).removeRecursively())
        logger().w(QStringLiteral("Não foi possível remover a cópia anterior dos dados ") + p.anterior +
                   QStringLiteral("; a próxima operação de dados a remove."));
}

void recuperarTrocaDados(const QString &pastaDados)
{
    const PastasTrocaDados p(pastaDados);
    removerPastaInterrompida(p.extraindo);
    if (existe(p.importada)) {
        if (existe(p.anterior)) {
            // The old data was already moved aside: finish. A data folder here can only be
            // the empty sub-folders a start made meanwhile.
            logger().i(QStringLiteral("Concluindo uma importação interrompida em ") + p.dados);
            removerPastaInterrompida(p.dados);
            renomear(p.importada, p.dados);
        } else {
            // The swap had not begun: the old data is whole.
            logger().i(QStringLiteral("Desfazendo uma importação interrompida em ") + p.dados);
            removerPastaInterrompida(p.importada);
        }
    }
    if (existe(p.anterior)) {
        if (existe(p.dados))
            removerPastaInterrompida(p.anterior);
        else
            renomear(p.anterior, p.dados);
    }
    // Aside copies of older versions of the import.
    const QFileInfo info(p.dados);
    const QDir acima = info.absoluteDir();
    for (const QString &nome :
         acima.entryList({info.fileName() + QStringLiteral(".anterior-*")}, QDir::Dirs | QDir::Hidden))
        removerPastaInterrompida(acima.filePath(nome));
}
