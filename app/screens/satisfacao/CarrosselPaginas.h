#pragma once

#include <QList>
#include <QWidget>

class QPushButton;
class QStackedWidget;

// Pages shown one at a time, with previous/next arrows at the sides and a row of page dots
// below. The arrows wrap around; a dot jumps to its page.
class CarrosselPaginas : public QWidget
{
    Q_OBJECT
public:
    explicit CarrosselPaginas(QWidget *pai = nullptr);

    void adicionarPagina(QWidget *pagina);
    int paginaAtual() const;
    int quantidade() const;
    // Height of the carousel whose pages get `alturaPagina`.
    int alturaParaPagina(int alturaPagina) const;
    void irPara(int indice);
    void proxima();
    void anterior();

    QPushButton *botaoAnterior() const { return m_anterior; }
    QPushButton *botaoProxima() const { return m_proxima; }
    QList<QPushButton *> pontos() const { return m_pontos; }

signals:
    void paginaMudou(int indice);

private:
    void atualizarPontos();

    QStackedWidget *m_paginas;
    QPushButton *m_anterior;
    QPushButton *m_proxima;
    QWidget *m_linhaPontos;
    QList<QPushButton *> m_pontos;
};
