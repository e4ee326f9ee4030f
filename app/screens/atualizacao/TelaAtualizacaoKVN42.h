#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AtualizacaoWidget;
class QLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The firmware catalogue screen: register a .sig file from disk or download the latest one from
// the vendor's server, choose the active update, remove entries. It keeps no data of its own:
// it draws the catalogue and draws again whenever the catalogue notifies.
class TelaAtualizacaoKVN42 : public QWidget
{
    Q_OBJECT
public:
    explicit TelaAtualizacaoKVN42(QWidget *pai = nullptr);

    QPushButton *botaoArquivo() const { return m_botaoArquivo; }
    QPushButton *botaoDownload() const { return m_botaoDownload; }
    // The configured host of the vendor's server under the download button, and its edit action.
    QLabel *rotuloHost() const { return m_host; }
    QToolButton *botaoEditarHost() const { return m_editarHost; }
    QLabel *dicaListaVazia() const { return m_dicaVazia; }
    QLabel *dicaSelecao() const { return m_dicaSelecao; }
    // The rows of the current drawing, in catalogue order.
    QList<AtualizacaoWidget *> entradas() const { return m_entradas; }

    // The actions behind the two buttons.
    void escolherArquivoAtualizacao();
    void baixarAtualizacao();
    void editarHost();
    // Why the host typed in the dialog is refused, or none.
    static std::optional<QString> validarHostDigitado(const QString &digitado);

private:
    void redesenhar();
    QLayout *montarLinhaHost(QWidget *pai);
    void mostrarHost();

    QPushButton *m_botaoArquivo = nullptr;
    QPushButton *m_botaoDownload = nullptr;
    QLabel *m_host = nullptr;
    QToolButton *m_editarHost = nullptr;
    QVBoxLayout *m_lista = nullptr;
    QLabel *m_dicaVazia = nullptr;
    QLabel *m_dicaSelecao = nullptr;
    QList<AtualizacaoWidget *> m_entradas;
};
