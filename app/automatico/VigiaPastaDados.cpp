#include "automatico/VigiaPastaDados.h"

#include "pacote/pastaDados.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        m_notificador = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(m_notificador, &QSocketNotifier::activated, this, &VigiaPastaDados::lerEventos);
    }
    m_base = amostrar(m_pasta);
    conferirVigias(&m_base);
    bool todas = m_inotify >= 0;
    for (const QString &sub : {PastaDados::kCsv, PastaDados::kImages, PastaDados::kPropaganda})
        todas = todas && m_vigiadas.contains(m_pasta + u'/' + sub);
    m_porSondagem = !sistemaDeRede(m_pasta).isEmpty() || !todas;
    if (m_porSondagem)
        m_sondagem.start();
}

VigiaPastaDados::~VigiaPastaDados()
{
    parar();
}

void VigiaPastaDados::parar()
{
    m_espera.stop();
    m_sondagem.stop();
    delete m_notificador;
    m_notificador = nullptr;
    if (m_inotify >= 0)
        ::close(m_inotify);
    m_inotify = -1;
    m_porDescritor.clear();
    m_vigiadas.clear();
    m_base.clear();
    m_pasta.clear();
    m_porSondagem = false;
}

void VigiaPastaDados::lerEventos()
{
    alignas(struct inotify_event) char buffer[16384];
    bool algum = false;
    for (;;) {
        const ssize_t lidos = ::read(m_inotify, buffer, sizeof buffer);
        if (lidos <= 0)
            break;
        for (ssize_t i = 0; i < lidos;) {
            const auto *evento = reinterpret_cast<const struct inotify_event *>(buffer + i);
            // A folder removed or moved away: its watch is gone; the next check watches anew.
            if (evento->mask & IN_IGNORED) {
                const QString pasta = m_porDescritor.take(evento->wd);
                if (m_vigiadas.value(pasta).descritor == evento->wd)
                    m_vigiadas.remove(pasta);
            }
            algum = true;
            i += ssize_t(sizeof(struct inotify_event)) + ssize_t(evento->len);
        }
    }
    if (algum)
        aoEvento();
}

bool VigiaPastaDados::vigiarPasta(const QString &pasta, quint64 inode)
{
    if (m_inotify < 0)
        return false;
    // The folder around the data folder only for its entries (an import's renames): it may be a
    // busy folder whose files change all the time.
    const bool acima = pasta == QFileInfo(m_pasta).absolutePath();
    const uint32_t mascara = acima
                                 ? (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR)
                                 : (IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    const int descritor = ::inotify_add_watch(m_inotify, QFile::encodeName(pasta).constData(), mascara);
    if (descritor < 0)
        return false;
    m_porDescritor.insert(descritor, pasta);
    m_vigiadas.insert(pasta, Vigia{inode, descritor});
    return true;
}

void VigiaPastaDados::aoEvento()
{
    // An import swaps the whole data folder by renames: the watches move to the new folders.
    conferirVigias(nullptr);
    m_espera.start();
}

void VigiaPastaDados::conferirVigias(const Amostra *amostra)
{
    if (m_inotify < 0)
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
    const QSet<QString> conjunto(desejadas.begin(), desejadas.end());
    for (auto it = m_vigiadas.begin(); it != m_vigiadas.end();) {
        if (!conjunto.contains(it.key())) {
            ::inotify_rm_watch(m_inotify, it.value().descritor);
            it = m_vigiadas.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &pasta : conjunto) {
        const quint64 inode = inodeDe(pasta);
        const auto atual = m_vigiadas.constFind(pasta);
        if (atual != m_vigiadas.cend() && atual->inode == inode)
            continue;
        // Gone, or another folder now under that name: the old watch (if the kernel still
        // holds it) follows the old folder and is dropped.
        if (atual != m_vigiadas.cend()) {
            ::inotify_rm_watch(m_inotify, atual->descritor);
            m_vigiadas.remove(pasta);
        }
        if (inode != 0)
            vigiarPasta(pasta, inode);
    }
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
