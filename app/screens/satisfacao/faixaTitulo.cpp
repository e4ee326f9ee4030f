/*
 * Builds the labels that head the report pages and the style sheet text marking keyboard focus on
 * their tables; each label belongs to the parent passed in.
 */
#include "screens/satisfacao/faixaTitulo.h"

#include "widgedsUteis/Tema.h"

#include <QLabel>

QLabel *faixaTitulo(const QString &titulo, QWidget *pai)
{
    auto *faixa = new QLabel(titulo, pai);
    faixa->setObjectName(QStringLiteral("tituloTabela"));
    faixa->setAlignment(Qt::AlignCenter);
    QFont ft = faixa->font();
    ft.setPixelSize(16);
    ft.setBold(true);
    faixa->setFont(ft);
    // The rule selects by the object name set above, so renaming one without the other drops the
    // whole band style.
    faixa->setStyleSheet(QStringLiteral("QLabel#tituloTabela { color: white; background: %1; padding: 8px;"
                                        " border-top-left-radius: 8px; border-top-right-radius: 8px; }")
                             .arg(Tema::primaria().name()));
    return faixa;
}

QLabel *textoExplicativo(QWidget *pai)
{
    auto *texto = new QLabel(pai);
    texto->setObjectName(QStringLiteral("textoExplicativo"));
    texto->setWordWrap(true);
    // Plain text keeps characters such as < or & literal instead of letting the label detect
    // markup.
    texto->setTextFormat(Qt::PlainText);
    texto->setStyleSheet(QStringLiteral("color: #546E7A;"));
    return texto;
}

QString estiloFocoPaginas()
{
    return QStringLiteral("QTableWidget:focus, QAbstractScrollArea:focus { border: 2px solid #1565C0; }"
                          "QTableWidget::item:focus { border: 2px solid #1565C0; }");
}
