#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

// The progress of one run: the bold run title with the stage text, the estimate
// at the right and a rounded green bar whose fill changes are animated over 500
// ms.
class LoadingBarUtil : public QWidget
{
    Q_OBJECT
public:
    // A snapshot of one progress controller.
    struct Dados
    {
        QString titulo;
        std::optional<QString> descricao;
        std::optional<int> tempoEstimado;
        double percentual = 0.0;
    };

    explicit LoadingBarUtil(const Dados &dados, QWidget *pai = nullptr);

    void atualizar(const Dados &dados);
    const Dados &dados() const { return m_dados; }
    // The text line as shown ("Atualizando: (3/7) ..." or "Atualizando...") and
    // the estimate.
    QString textoLinha() const;
    QString textoEstimativa() const;
    bool estimativaVisivel() const;
    // The fill currently drawn (0..1), moving towards percentual.
    double preenchimento() const { return m_preenchimento; }

    static QString textoDaLinhaHtml(const Dados &dados);

private:
    class Barra;

    Dados m_dados;
    QLabel *m_linha;
    QLabel *m_estimativa;
    Barra *m_barra;
    QVariantAnimation *m_animacao;
    double m_preenchimento = 0.0;
};
