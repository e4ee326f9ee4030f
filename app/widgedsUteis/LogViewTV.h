#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTimer;

// The newest part of a log file, read once, off the event loop, when the view is made: "Sem
// logs." for an empty file, nothing for a missing one. Read-only and selectable, scrolled to the
// end. The server's access log grows by a line per terminal request and reaches hundreds of MB,
// so at most the last kMaxLinhas lines (and kMaxBytes) are shown, under a grey line that says
// where the older ones are. The newest screenful is shown at once and the older lines are put
// above it a block per event-loop turn: laying out 10,000 lines in one go kept the loop busy for
// over 100 ms.
class LogViewTV : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kMaxLinhas = 10'000;
    static constexpr int kLinhasPrimeiraVista = 300;
    static constexpr int kLinhasPorVolta = 500;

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
    // What the empty box of a file not made yet says will appear there.
    static QString textoSemArquivo();

    // Every line read is in the box.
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
    void mostrar(Trecho trecho);
    void acrescentarAntigas();
    void ajustarAltura();

    QString m_arquivo;
    QLabel *m_aviso;
    QPlainTextEdit *m_texto;
    // The older lines not yet in the box, and the timer that puts them there.
    QString m_pendente;
    QTimer *m_carga;
    // Until the reader scrolls, the view follows the end while the older lines come in.
    bool m_seguirFim = true;
    bool m_carregado = false;
    int m_alturaMaxima = QWIDGETSIZE_MAX;
};
