#include "automatico/VigiaPastaDados.h"

#include "pacote/pastaDados.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>
#include <sys/vfs.h>

using namespace Qt::StringLiterals;

namespace {

qint64 ns(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

std::optional<VigiaPastaDados::Estado> estadoDe(const QString &caminho)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return std::nullopt;
    VigiaPastaDados::Estado e;
    e.pasta = S_ISDIR(st.st_mode);
    if (e.pasta)
        return e; // a folder counts by being there; its content is listed on its own
    e.tamanho = qint64(st.st_size);
    e.modificacaoNs = ns(st.st_mtim);
    e.mudancaNs = ns(st.st_ctim);
    e.inode = quint64(st.st_ino);
    return e;
}

void amostrarPasta(const QString &raiz, const QString &relativo, VigiaPastaDados::Amostra &amostra,
                   QSet<quint64> &caminho)
{
    const QString pasta = raiz + u'/' + relativo;
    struct stat st
    {
    };
    // A link that leads back up is not walked again.
    if (::stat(QFile::encodeName(pasta).constData(), &st) != 0 || caminho.contains(quint64(st.st_ino)))
        return;
    caminho.insert(quint64(st.st_ino));
    const QStringList nomes = QDir(pasta).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &nome : nomes) {
        const QString rel = relativo + u'/' + nome;
        const auto estado = estadoDe(raiz + u'/' + rel);
        if (!estado)
            continue;
        amostra.insert(rel, *estado);
        if (estado->pasta)
            amostrarPasta(raiz, rel, amostra, caminho);
    }
    caminho.remove(quint64(st.st_ino));
}

// Files the runs write themselves, or that exist only while a write is under way.
bool ignorado(const QString &relativo)
{
    static const QRegularExpression temporario(u"\\.tmp[0-9a-fA-F]+$"_s);
    return relativo == PastaDados::kCsv + u'/' + u"listaImagens.csv"_s ||
           temporario.match(relativo).hasMatch();
}

quint64 inodeDe(const QString &caminho)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return 0;
    return quint64(st.st_ino);
}

qint64 agoraNs()
{
    struct timespec t
    {
    };
    ::clock_gettime(CLOCK_REALTIME, &t);
    return ns(t);
}

} // namespace

VigiaPastaDados::VigiaPastaDados(int esperaMs, int sondagemMs, QObject *pai)
    : QObject(pai)
    , m_esperaMs(esperaMs)
{
    m_espera.setSingleShot(true);
    // A coarse timer may fire early, before the settle time has passed.
    m_espera.setTimerType(Qt::PreciseTimer);
    m_espera.setInterval(esperaMs);
    connect(&m_espera, &QTimer::timeout, this, &VigiaPastaDados::verificar);
    m_sondagem.setInterval(sondagemMs);
    connect(&m_sondagem, &QTimer::timeout, this, &VigiaPastaDados::verificar);
}

VigiaPastaDados::~VigiaPastaDados() = default;

QString VigiaPastaDados::sistemaDeRede(const QString &caminho)
{
    struct statfs fs
    {
    };
    if (::statfs(QFile::encodeName(caminho).constData(), &fs) != 0)
        return {};
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL: // NFS
        return u"NFS"_s;
    case 0xFF534D42UL: // CIFS
        return u"CIFS"_s;
    case 0x517BUL:     // SMB
    case 0xFE534D42UL: // SMB2
        return u"SMB"_s;
    default:
        return {};
    }
}

VigiaPastaDados::Amostra VigiaPastaDados::amostrar(const QString &pastaDados)
{
    Amostra amostra;
    for (const QString &sub : {PastaDados::kCsv, PastaDados::kImages, PastaDados::kPropaganda}) {
        QSet<quint64> caminho;
        amostrarPasta(pastaDados, sub, amostra, caminho);
    }
    return amostra;
}

QString VigiaPastaDados::descreverDiferencas(const Amostra &antes, const Amostra &depois, int *quantos)
{
    QHash<QString, int> porPasta;
    int total = 0;
    const auto contar = [&](const QString &rel) {
        if (ignorado(rel))
            return;
        porPasta[rel.section(u'/', 0, 0)] += 1;
        ++total;
    };
    for (auto it = depois.cbegin(); it != depois.cend(); ++it) {
        const auto anterior = antes.constFind(it.key());
        if (anterior == antes.cend() || !(*anterior == it.value()))
            contar(it.key());
    }
    for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
        if (!depois.contains(it.key()))
            contar(it.key());
    }
    if (quantos)
        *quantos = total;
    QStringList partes;
    for (const QString &sub : {PastaDados::kCsv, PastaDados::kImages, PastaDados::kPropaganda}) {
        const int n = porPasta.value(sub);
        if (n == 0)
            continue;
        partes << (n == 1 ? u"1 arquivo alterado em %1/"_s.arg(sub)
                          : u"%1 arquivos alterados em %2/"_s.arg(n).arg(sub));
    }
    return partes.join(u", "_s);
}

void VigiaPastaDados::vigiar(const QString &pastaDados)
{
    parar();
    m_pasta = QDir(pastaDados).absolutePath();
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &) { aoEvento(); });
    m_base = amostrar(m_pasta);
    conferirVigias(&m_base);
    bool todas = true;
    for (const QString &sub : {PastaDados::kCsv, PastaDados::kImages, PastaDados::kPropaganda})
        todas = todas && m_vigiadas.contains(m_pasta + u'/' + sub);
    m_porSondagem = !sistemaDeRede(m_pasta).isEmpty() || !todas;
    if (m_porSondagem)
        m_sondagem.start();
}

void VigiaPastaDados::parar()
{
    m_espera.stop();
    m_sondagem.stop();
    delete m_watcher;
    m_watcher = nullptr;
    m_vigiadas.clear();
    m_base.clear();
    m_pasta.clear();
    m_porSondagem = false;
}

void VigiaPastaDados::aoEvento()
{
    // An import swaps the whole data folder by renames: the watches move to the new folders.
    conferirVigias(nullptr);
    m_espera.start();
}

void VigiaPastaDados::conferirVigias(const Amostra *amostra)
{
    if (!m_watcher)
        return;
    QStringList desejadas{m_pasta, QFileInfo(m_pasta).absolutePath()};
    for (const QString &sub : {PastaDados::kCsv, PastaDados::kImages, PastaDados::kPropaganda})
        desejadas << m_pasta + u'/' + sub;
    if (amostra) {
        // Sub-folders of the three (the advertising folder may have some).
        for (auto it = amostra->cbegin(); it != amostra->cend(); ++it) {
            if (it.value().pasta)
                desejadas << m_pasta + u'/' + it.key();
        }
    } else {
        // Between samples (one per event would cost a listing per copied file) the known
        // sub-folders stay as they are.
        for (auto it = m_vigiadas.cbegin(); it != m_vigiadas.cend(); ++it) {
            if (!desejadas.contains(it.key()))
                desejadas << it.key();
        }
    }
    QHash<QString, quint64> novas;
    for (const QString &pasta : desejadas) {
        const quint64 inode = inodeDe(pasta);
        if (inode == 0)
            continue;
        const auto antes = m_vigiadas.constFind(pasta);
        if (antes != m_vigiadas.cend() && *antes == inode && m_watcher->directories().contains(pasta)) {
            novas.insert(pasta, inode);
            continue;
        }
        m_watcher->removePath(pasta);
        if (m_watcher->addPath(pasta))
            novas.insert(pasta, inode);
    }
    for (auto it = m_vigiadas.cbegin(); it != m_vigiadas.cend(); ++it) {
        if (!novas.contains(it.key()))
            m_watcher->removePath(it.key());
    }
    m_vigiadas = novas;
}

void VigiaPastaDados::verificar()
{
    if (m_pasta.isEmpty())
        return;
    const Amostra atual = amostrar(m_pasta);
    conferirVigias(&atual);
    int quantos = 0;
    const QString descricao = descreverDiferencas(m_base, atual, &quantos);
    if (quantos == 0) {
        // Only our own files moved (the image list a run rewrote): the new look is the base.
        m_base = atual;
        return;
    }
    // Something written to within the settle time may still be growing: wait again.
    const qint64 limite = agoraNs() - qint64(m_esperaMs) * 1000000LL;
    for (auto it = atual.cbegin(); it != atual.cend(); ++it) {
        if (it.value().pasta || ignorado(it.key()))
            continue;
        if (qMax(it.value().modificacaoNs, it.value().mudancaNs) > limite &&
            !(m_base.value(it.key()) == it.value())) {
            m_espera.start();
            return;
        }
    }
    m_base = atual;
    emit mudancasAssentadas(descricao);
}
