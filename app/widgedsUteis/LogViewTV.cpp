#include "widgedsUteis/LogViewTV.h"

#include <QFile>

#include <algorithm>

LogViewTV::LogViewTV(const QString &arquivo, QWidget *pai)
    : QPlainTextEdit(pai)
{
    setObjectName(QStringLiteral("logViewTV"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setStyleSheet(
        QStringLiteral("QPlainTextEdit#logViewTV { background: rgba(255,255,255,250); padding: 20px;"
                       " border: 1px solid #CFD8DC; border-radius: 4px; }"));
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    setFont(f);
    setPlainText(lerConteudo(arquivo));
}

QString LogViewTV::lerConteudo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray dados = f.readAll();
    if (dados.isEmpty())
        return QStringLiteral("Sem logs.");
    return QString::fromUtf8(dados);
}

void LogViewTV::showEvent(QShowEvent *evento)
{
    QPlainTextEdit::showEvent(evento);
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
    const int linhas = fontMetrics().lineSpacing() * 100 + 40;
    setFixedHeight(qMax(120, std::min({linhas, janela->height() - 200, m_alturaMaxima})));
}
