/*
 * Reads the desktop's dark preference and writes it as a property on the X11 window. The
 * constructor subscribes to the portal's change signal, watches the GTK settings file and then
 * applies the preference once. Start-up and file changes go through aplicar, which reads the
 * sources afresh; the portal signal already carries the new value, so it goes straight to
 * aplicarVariante. Both paths end there, where the xcb functions found at run time do the writing.
 */
#include "TemaJanelaLinux.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLibrary>
#include <QSettings>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const QString kPortalServico = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalCaminho = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAparencia = QStringLiteral("org.freedesktop.appearance");
const QString kEsquema = QStringLiteral("color-scheme");

QString arquivoGtk()
{
    // An empty XDG_CONFIG_HOME counts as unset, so both cases give ~/.config/gtk-3.0/settings.ini.
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    const QString base =
        xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : QString::fromLocal8Bit(xdg);
    return base + QStringLiteral("/gtk-3.0/settings.ini");
}

// color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<bool> lerPortal()
{
    QDBusConnection sessao = QDBusConnection::sessionBus();
    if (!sessao.isConnected())
        return std::nullopt;
    QDBusMessage pedido = QDBusMessage::createMethodCall(kPortalServico, kPortalCaminho, kPortalInterface,
                                                         QStringLiteral("Read"));
    pedido << kAparencia << kEsquema;
    // Blocks the calling thread, so the wait is capped at 500 ms; a timeout comes back as an error
    // message, which the type check below turns into "absent".
    const QDBusMessage resposta = sessao.call(pedido, QDBus::Block, 500);
    if (resposta.type() != QDBusMessage::ReplyMessage || resposta.arguments().isEmpty())
        return std::nullopt;
    QVariant valor = resposta.arguments().constFirst();
    // Read answers a variant wrapped in a variant.
    while (valor.canConvert<QDBusVariant>())
        valor = qvariant_cast<QDBusVariant>(valor).variant();
    bool ok = false;
    const uint esquema = valor.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    // Both 0 and 2 answer false. "No preference" therefore counts as light, not as absent, and the
    // GTK theme is not consulted.
    return esquema == 1;
}

// GTK_THEME wins over settings.ini. The prefer-dark flag is returned as the made-up name "dark",
// which nomeTemaEscuro then recognises like a real one such as "Adwaita-dark".
std::optional<QString> nomeTemaGtk()
{
    const QString ambiente = QString::fromLocal8Bit(qgetenv("GTK_THEME"));
    if (!ambiente.isEmpty())
        return ambiente;
    if (QFile::exists(arquivoGtk())) {
        QSettings ini(arquivoGtk(), QSettings::IniFormat);
        if (ini.value(QStringLiteral("Settings/gtk-application-prefer-dark-theme")).toString() ==
            QLatin1String("1"))
            return QStringLiteral("dark");
        const QString nome = ini.value(QStringLiteral("Settings/gtk-theme-name")).toString();
        if (!nome.isEmpty())
            return nome;
    }
    return std::nullopt;
}

// The few xcb calls needed, resolved at run time from the library the xcb platform plugin
// already loaded, so the build needs no xcb headers.
struct XcbFuncoes
{
    struct Cookie
    {
        unsigned int sequence;
    };
    // Laid over memory that xcb allocates, so field order and widths must match its intern-atom
    // reply: 1 + 1 + 2 + 4 bytes put atom at offset 8.
    struct Resposta
    {
        uint8_t response_type;
        uint8_t pad0;
        uint16_t sequence;
        uint32_t length;
        uint32_t atom;
    };
    using InternAtom = Cookie (*)(void *, uint8_t, uint16_t, const char *);
    using InternAtomReply = Resposta *(*)(void *, Cookie, void **);
    using ChangeProperty = Cookie (*)(void *, uint8_t, uint32_t, uint32_t, uint32_t, uint8_t, uint32_t,
                                      const void *);
    using Flush = int (*)(void *);

    InternAtom internAtom = nullptr;
    InternAtomReply internAtomReply = nullptr;
    ChangeProperty changeProperty = nullptr;
    Flush flush = nullptr;

    static const XcbFuncoes *obter()
    {
        // Resolved once per process, and a failure is remembered too. The local QLibrary may go
        // out of scope because its destructor does not unload the library, so the pointers stay
        // valid.
        static const XcbFuncoes funcoes = [] {
            XcbFuncoes f;
            QLibrary xcb(QStringLiteral("xcb"), 1);
            if (!xcb.load())
                return f;
            f.internAtom = reinterpret_cast<InternAtom>(xcb.resolve("xcb_intern_atom"));
            f.internAtomReply = reinterpret_cast<InternAtomReply>(xcb.resolve("xcb_intern_atom_reply"));
            f.changeProperty = reinterpret_cast<ChangeProperty>(xcb.resolve("xcb_change_property"));
            f.flush = reinterpret_cast<Flush>(xcb.resolve("xcb_flush"));
            return f;
        }();
        if (!funcoes.internAtom || !funcoes.internAtomReply || !funcoes.changeProperty || !funcoes.flush)
            return nullptr;
        return &funcoes;
    }

    // Makes a round trip to the X server, creating the atom if it does not exist yet (the 0
    // argument). Returns 0 when no reply comes; the reply belongs to the caller, hence the free.
    uint32_t atomo(void *conexao, const char *nome) const
    {
        Resposta *r =
            internAtomReply(conexao, internAtom(conexao, 0, uint16_t(std::strlen(nome)), nome), nullptr);
        if (!r)
            return 0;
        const uint32_t a = r->atom;
        std::free(r);
        return a;
    }
};

} // namespace

TemaJanelaLinux::TemaJanelaLinux(QWidget *janela)
    : QObject(janela)
    , m_janela(janela)
{
    // The string-based SLOT must match the signal's two strings and variant. Without a session bus
    // this subscription fails and the file watch still works.
    QDBusConnection::sessionBus().connect(kPortalServico, kPortalCaminho, kPortalInterface,
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(aoMudarConfiguracao(QString, QString, QDBusVariant)));
    m_observador = new QFileSystemWatcher(this);
    if (QFile::exists(arquivoGtk()))
        m_observador->addPath(arquivoGtk());
    connect(m_observador, &QFileSystemWatcher::fileChanged, this, [this](const QString &caminho) {
        // Editors replace the file; watch the new one.
        if (!m_observador->files().contains(caminho) && QFile::exists(caminho))
            m_observador->addPath(caminho);
        aplicar();
    });
    aplicar();
}

bool TemaJanelaLinux::nomeTemaEscuro(const QString &nomeTema)
{
    return nomeTema.contains(QLatin1String("dark"), Qt::CaseInsensitive);
}

// The first source that answers ends the search, even when it answers false; the GTK name counts
// only when the portal gives nothing.
std::optional<bool> TemaJanelaLinux::preferenciaEscura()
{
    if (const auto portal = lerPortal())
        return portal;
    if (const auto nome = nomeTemaGtk())
        return nomeTemaEscuro(*nome);
    return std::nullopt;
}

void TemaJanelaLinux::aoMudarConfiguracao(const QString &espaco, const QString &chave,
                                          const QDBusVariant &valor)
{
    // The portal sends this signal for other settings as well.
    if (espaco != kAparencia || chave != kEsquema)
        return;
    aplicarVariante(valor.variant().toUInt() == 1);
}

void TemaJanelaLinux::aplicar()
{
    // A preference that cannot be read leaves the title bar as it is.
    if (const auto escura = preferenciaEscura())
        aplicarVariante(*escura);
}

void TemaJanelaLinux::aplicarVariante(bool escura)
{
    // The QPointer turns null once the window is destroyed.
    if (!m_janela)
        return;
    // Null when Qt runs on a platform other than xcb.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const XcbFuncoes *xcb = XcbFuncoes::obter();
    if (!x11 || !xcb)
        return;
    void *conexao = x11->connection();
    const uint32_t propriedade = xcb->atomo(conexao, "_GTK_THEME_VARIANT");
    const uint32_t tipo = xcb->atomo(conexao, "UTF8_STRING");
    if (!propriedade || !tipo)
        return;
    const QByteArray valor = escura ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    constexpr uint8_t kReplace = 0;
    // With format 8 the length counts bytes: 4 for "dark", 5 for "light". winId() creates the
    // native window if needed, so this works before the window is shown.
    xcb->changeProperty(conexao, kReplace, uint32_t(m_janela->winId()), propriedade, tipo, 8,
                        uint32_t(valor.size()), valor.constData());
    // xcb only queues the change; without the flush it could sit in the buffer.
    xcb->flush(conexao);
}
