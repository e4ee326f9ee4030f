/*
 * Builds the root widget of the interface and sets up the application's language. The constructor
 * prepares resources, accessibility, palette and style sheet before it creates the main screen,
 * and then installs the notice layer on itself. instalarIdioma is static and separate from that;
 * it needs an existing application object, because its translators are children of qApp.
 */
#include "screens/KVNRetaguarda.h"

#include "screens/TelaPrincipal.h"
#include "widgedsUteis/CamadaAvisos.h"
#include "widgedsUteis/Tema.h"
#include "widgedsUteis/acessibilidade.h"
#include "widgedsUteis/dialogosArquivo.h"
#include "widgedsUteis/navegacaoTeclado.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QShortcut>
#include <QTranslator>
#include <QVBoxLayout>

// Kept outside the namespaces, because Q_INIT_RESOURCE cannot be used inside one.
static void iniciarRecursos()
{
    // The resources sit in a static library for the tests; this keeps them linked in.
    Q_INIT_RESOURCE(recursos);
}

KVNRetaguarda::KVNRetaguarda(QWidget *pai)
    : QWidget(pai)
{
    // Comes first so that whatever the later steps load from the resources is already registered.
    iniciarRecursos();
    Acessibilidade::instalar();
    setObjectName(QStringLiteral("kvnRetaguarda"));
    setWindowTitle(QStringLiteral("Lumivox"));
    setAccessibleName(QStringLiteral("Lumivox"));
    setAccessibleDescription(QStringLiteral("Ctrl+1 a Ctrl+5 abrem as telas, de cima para baixo. "
                                            "Ctrl+Shift+A mostra de novo o último aviso."));
    // Starts from the current palette, so the roles not set below keep their colours.
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Tema::tela());
    paleta.setColor(QPalette::Base, Qt::white);
    paleta.setColor(QPalette::Highlight, Tema::primaria());
    paleta.setColor(QPalette::HighlightedText, Qt::white);
    paleta.setColor(QPalette::Button, QColor(0xEC, 0xEF, 0xF1));
    paleta.setColor(QPalette::ButtonText, QColor(0x26, 0x32, 0x38));
    paleta.setColor(QPalette::WindowText, QColor(0x21, 0x21, 0x21));
    paleta.setColor(QPalette::Text, QColor(0x21, 0x21, 0x21));
    setPalette(paleta);
    setAutoFillBackground(true);
    setStyleSheet(Tema::folhaEstilo());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_principal = new TelaPrincipal(QStringLiteral("Lumivox"), JanelasTela::configuracao, this);
    layout->addWidget(m_principal);
    CamadaAvisos::instancia().instalar(this);
    // A notice gone before it was read can be brought back.
    auto *ultimoAviso = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
    // A QShortcut works by default in the whole window of its parent, whichever child has the
    // focus.
    connect(ultimoAviso, &QShortcut::activated, this, [] { CamadaAvisos::instancia().mostrarUltimoAviso(); });
}

// Qt calls this with true for Tab and false for Shift+Tab; a false result tells it that no widget
// took the focus.
bool KVNRetaguarda::focusNextPrevChild(bool proximo)
{
    return moverFocoPorLayout(this, proximo);
}

namespace {
// Qt's Portuguese catalogue lacks the file-type words of its file dialogs ("Folder" in the
// type column); this fills just those.
class TradutorTiposArquivo : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // The table below stands in for a loaded catalogue, without which the base class reports the
    // translator as empty.
    bool isEmpty() const override { return false; }
    QString translate(const char *contexto, const char *texto, const char *, int) const override
    {
        // A null string makes Qt ask the next translator, so other contexts are unaffected.
        if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0)
            return {};
        // The translation keeps %1 because the caller fills it in: "%1 File" becomes "Arquivo %1".
        static const QHash<QByteArray, QString> tabela{
            {"Folder", QStringLiteral("Pasta")},         {"File", QStringLiteral("Arquivo")},
            {"%1 File", QStringLiteral("Arquivo %1")},   {"Drive", QStringLiteral("Unidade")},
            {"Shortcut", QStringLiteral("Atalho")},      {"Alias", QStringLiteral("Atalho")},
            {"Unknown", QStringLiteral("Desconhecido")},
        };
        // A text missing from the table also gives a null string.
        return tabela.value(QByteArray(texto));
    }
};
} // namespace

void KVNRetaguarda::instalarIdioma()
{
    // Qt asks the translator installed last first, so this one, installed before the catalogues,
    // only gets the texts they leave untranslated.
    QCoreApplication::installTranslator(new TradutorTiposArquivo(qApp));
    adaptarDialogosDeArquivo();
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    // Reaches the QLocale objects default-constructed from here on; existing ones keep their
    // locale.
    QLocale::setDefault(ptBR);
    const QStringList pastas{QStringLiteral("/usr/share/qt6/translations"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // The first folder that has a catalogue wins, and one found in neither folder is left out
    // without an error.
    for (const QString &catalogo : {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qt_pt_BR")}) {
        for (const QString &pasta : pastas) {
            auto *tradutor = new QTranslator(qApp);
            if (tradutor->load(catalogo, pasta)) {
                QCoreApplication::installTranslator(tradutor);
                break;
            }
            // A translator that loaded nothing is deleted at once instead of staying under qApp
            // until exit.
            delete tradutor;
        }
    }
}
