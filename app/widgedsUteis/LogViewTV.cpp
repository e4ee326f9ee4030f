#include "widgedsUteis/LogViewTV.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {
// Not the global pool: the package ZIPs run there, one per worker, and a log view would wait for
// a whole package to be written. Owned by the application object.
QThreadPool &poolLeitura()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

// Where the last `linhas` lines of the text begin (0 when it has no more than that); a final
// line feed ends the last line.
qsizetype inicioDasUltimasLinhas(const QString &texto, int linhas)
{
    qsizetype p = texto.size() - 1;
    if (p >= 0 && texto.at(p) == QLatin1Char('\n'))
        --p;
    int quebras = 0;
    for (; p >= 0; --p) {
        if (texto.at(p) == QLatin1Char('\n') && ++quebras == linhas)
            return p + 1;
    }
    return 0;
}
} // namespace

LogViewTV::Trecho LogViewTV::lerFim(const QString &arquivo, qint64 maxBytes, int maxLinhas)
{
    Trecho trecho;
    QFile f(arquivo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return trecho;
    trecho.tamanhoArquivo = f.size();
    if (trecho.tamanhoArquivo == 0) {
        trecho.texto = QStringLiteral("Sem logs.");
        return trecho;
    }
    const qint64 inicio = std::max<qint64>(0, trecho.tamanhoArquivo - maxBytes);
    if (!f.seek(inicio))
        return trecho;
    const QByteArray dados = f.read(trecho.tamanhoArquivo - inicio);
    const char *d = dados.constData();
    const qsizetype tamanho = dados.size();

    // Shown from the start of a whole line (which is also the start of a UTF-8 character).
    qsizetype de = 0;
    if (inicio > 0) {
        trecho.cortado = true;
        const qsizetype quebra = dados.indexOf('\n');
        if (quebra >= 0 && quebra + 1 < tamanho) {
            de = quebra + 1;
        } else {
            // One line longer than the limit: its end, from a character boundary.
            while (de < tamanho && (static_cast<unsigned char>(d[de]) & 0xC0) == 0x80)
                ++de;
        }
    }
    // The last maxLinhas lines; a final line feed ends the last line, it does not start another.
    qsizetype corte = de;
    qsizetype p = tamanho - 1;
    if (p >= de && d[p] == '\n')
        --p;
    int quebras = 0;
    for (; p >= de; --p) {
        if (d[p] == '\n' && ++quebras == maxLinhas) {
            corte = p + 1;
            trecho.cortado = true;
            break;
        }
    }
    trecho.linhas = tamanho > de ? std::min(quebras + 1, maxLinhas) : 0;
    trecho.texto = QString::fromUtf8(d + corte, tamanho - corte);
    return trecho;
}

LogViewTV::LogViewTV(const QString &arquivo, QWidget *pai)
    : QWidget(pai)
    , m_arquivo(arquivo)
{
    setObjectName(QStringLiteral("logViewTV"));
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(4);
    m_aviso = new QLabel(this);
    m_aviso->setObjectName(QStringLiteral("avisoLinhasAntigas"));
    m_aviso->setWordWrap(true);
    m_aviso->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_aviso->setStyleSheet(QStringLiteral("color: #616161; background: transparent;"));
    m_aviso->hide();
    coluna->addWidget(m_aviso);

    m_texto = new QPlainTextEdit(this);
    m_texto->setObjectName(QStringLiteral("textoLog"));
    m_texto->setReadOnly(true);
    m_texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_texto->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_texto->setStyleSheet(
        QStringLiteral("QPlainTextEdit#textoLog { background: rgba(255,255,255,250); padding: 20px;"
                       " border: 1px solid #CFD8DC; border-radius: 4px; }"));
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    m_texto->setFont(f);
    m_texto->setPlaceholderText(QStringLiteral("Carregando..."));
    m_texto->setAccessibleName(QFileInfo(arquivo).fileName());
    m_texto->setUndoRedoEnabled(false);
    coluna->addWidget(m_texto, 1);
    m_carga = new QTimer(this);
    m_carga->setInterval(0);
    connect(m_carga, &QTimer::timeout, this, &LogViewTV::acrescentarAntigas);
    connect(m_texto->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { m_seguirFim = false; });

    // Read on a worker: the window stays responsive whatever the file's size. The watcher goes
    // with the view, so a view that is gone by then (Voltar, Apagar Log) gets nothing (Qt 6.4's
    // then() with a context asserts when the context is gone first).
    auto *leitura = new QFutureWatcher<Trecho>(this);
    connect(leitura, &QFutureWatcherBase::finished, this, [this, leitura] {
        // Taken, not copied: the text is a few MB.
        mostrar(leitura->future().takeResult());
        leitura->deleteLater();
    });
    leitura->setFuture(QtConcurrent::run(&poolLeitura(), [arquivo] { return lerFim(arquivo); }));
}

void LogViewTV::mostrar(Trecho trecho)
{
    // A file not made yet shows nothing; the box says what will come there instead of staying
    // a blank white square.
    m_texto->setPlaceholderText(trecho.texto.isEmpty() && trecho.tamanhoArquivo == 0 ? textoSemArquivo()
                                                                                     : QString());
    const qsizetype corte = inicioDasUltimasLinhas(trecho.texto, kLinhasPrimeiraVista);
    m_texto->setPlainText(trecho.texto.mid(corte));
    trecho.texto.truncate(corte);
    m_pendente = std::move(trecho.texto);
    if (trecho.cortado) {
        const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
        m_aviso->setText(
            QStringLiteral("Exibindo as últimas %1 linhas. As linhas anteriores estão no arquivo '%2' (%3).")
                .arg(ptBR.toString(trecho.linhas), QFileInfo(m_arquivo).absoluteFilePath(),
                     ptBR.formattedDataSize(trecho.tamanhoArquivo, 1, QLocale::DataSizeTraditionalFormat)));
        m_aviso->show();
    }
    // The newest lines are the ones wanted.
    m_texto->moveCursor(QTextCursor::End);
    if (m_pendente.isEmpty()) {
        m_carregado = true;
        emit carregou();
    } else {
        m_carga->start();
    }
}

void LogViewTV::acrescentarAntigas()
{
    const qsizetype corte = inicioDasUltimasLinhas(m_pendente, kLinhasPorVolta);
    const QString bloco = m_pendente.mid(corte);
    m_pendente.truncate(corte);
    // The view stays at the end unless the reader has scrolled or put the cursor elsewhere
    // meanwhile; then the lines on screen stay there (they are now further down).
    QScrollBar *barra = m_texto->verticalScrollBar();
    const bool noFim = m_seguirFim && m_texto->textCursor().atEnd() && !m_texto->textCursor().hasSelection();
    const int valorAntes = barra->value();
    const int blocosAntes = m_texto->blockCount();
    QTextCursor inicio(m_texto->document());
    inicio.insertText(bloco);
    if (noFim)
        m_texto->moveCursor(QTextCursor::End);
    else
        barra->setValue(valorAntes + m_texto->blockCount() - blocosAntes);
    if (m_pendente.isEmpty()) {
        m_pendente.squeeze();
        m_carga->stop();
        m_carregado = true;
        emit carregou();
    }
}

QString LogViewTV::textoSemArquivo()
{
    return QStringLiteral("Nenhum registro ainda. Cada pedido dos terminais ao servidor (consultas e "
                          "downloads) aparecerá aqui.");
}

QString LogViewTV::toPlainText() const
{
    return m_texto->toPlainText();
}

void LogViewTV::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    ajustarAltura();
}

void LogViewTV::definirAlturaMaxima(int altura)
{
    m_alturaMaxima = altura;
    ajustarAltura();
}

void LogViewTV::ajustarAltura()
{
    // As tall as the window minus 200 units; about 100 lines fit before scrolling.
    QWidget *janela = window();
    if (!janela || !isVisible())
        return;
    const int linhas = m_texto->fontMetrics().lineSpacing() * 100 + 40;
    setFixedHeight(qMax(120, std::min({linhas, janela->height() - 200, m_alturaMaxima})));
}
