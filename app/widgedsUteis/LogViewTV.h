#pragma once

#include <QPlainTextEdit>

// The content of a log file, read once when the view is made: "Sem logs." for an empty file,
// nothing for a missing one. Read-only and selectable.
class LogViewTV : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit LogViewTV(const QString &arquivo, QWidget *pai = nullptr);
    static QString lerConteudo(const QString &arquivo);
    // A cap from the owner, so the controls below the view stay in sight in a small window.
    void definirAlturaMaxima(int altura);

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void ajustarAltura();
    int m_alturaMaxima = QWIDGETSIZE_MAX;
};
