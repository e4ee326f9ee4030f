#pragma once

#include <QFrame>

class QVBoxLayout;

// Full-width white card, corners of radius 10, 10 units of inner space and a soft shadow in the
// theme's primary colour.
class DecoracaoContainerS : public QFrame
{
    Q_OBJECT
public:
    explicit DecoracaoContainerS(QWidget *pai = nullptr);
    QVBoxLayout *conteudo() const { return m_conteudo; }

private:
    QVBoxLayout *m_conteudo;
};

// Every screen body: 20 units of inner space on the theme's background colour.
class ContainerPadrao : public QFrame
{
    Q_OBJECT
public:
    explicit ContainerPadrao(QWidget *pai = nullptr);
    QVBoxLayout *conteudo() const { return m_conteudo; }

private:
    QVBoxLayout *m_conteudo;
};
