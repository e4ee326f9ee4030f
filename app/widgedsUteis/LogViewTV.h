#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

// The newest part of a log file, read once, off the event loop, when the view is made: "Sem
// logs." for an empty file, nothing for a missing one. Read-only and selectable, scrolled to the
// end. The server's access log grows by a line per terminal request and reaches hundreds of MB,
// so at most the last kMaxLinhas lines (and kMaxBytes) are shown, under a grey line that says
// where the older ones are.
class LogViewTV : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kMaxLinhas = 10'000;

    struct Trecho
    {
        QString texto;
        // Lines of the file that are not in `texto`.
        bool cortado = false;
        int linhas = 0;
        qint64 tamanhoArquivo = 0;
    };
    // The end of the file: its last whole lines within the limits; "Sem logs." for an empty file
    // and an empty text for a missing one.
    static Trecho lerFim(const QString &arquivo, qint64 maxBytes = kMaxBytes, int maxLinhas = kMaxLinhas);

    explicit LogViewTV(const QString &arquivo, QWidget *pai = nullptr);

    bool carregado() const { return m_carregado; }
    QString toPlainText() const;
    QPlainTextEdit *caixaTexto() const { return m_texto; }
    // The grey line about the older lines; hidden when the whole file is shown.
    QLabel *avisoLinhasAntigas() const { return m_aviso; }
    // A cap from the owner, so the controls below the view stay in sight in a small window.
    void definirAlturaMaxima(int altura);

signals:
    void carregou();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void mostrar(const Trecho &trecho);
    void ajustarAltura();

    QString m_arquivo;
    QLabel *m_aviso;
    QPlainTextEdit *m_texto;
    bool m_carregado = false;
    int m_alturaMaxima = QWIDGETSIZE_MAX;
};
