#pragma once

#include <QException>
#include <QString>

// Base of every failure that carries a Portuguese text for the operator. Deriving from
// QException lets a failure thrown on a QtConcurrent worker reach the awaiting code with its
// type and text intact.
class Excecao : public QException
{
public:
    explicit Excecao(QString mensagem);

    const QString &mensagem() const { return m_mensagem; }
    // Text shown to the operator and written to the log.
    virtual QString texto() const { return m_mensagem; }
    // Type name written to the log where a failure's type is asked for.
    virtual QString tipo() const { return QStringLiteral("Excecao"); }

    const char *what() const noexcept override;
    void raise() const override { throw *this; }
    Excecao *clone() const override { return new Excecao(*this); }

private:
    QString m_mensagem;
    mutable QByteArray m_what;
};

// Gives a subclass the raise/clone/tipo trio QException needs to cross threads.
#define LUMIVOX_EXCECAO(Classe)                                                                              \
    void raise() const override                                                                              \
    {                                                                                                        \
        throw *this;                                                                                         \
    }                                                                                                        \
    Classe *clone() const override                                                                           \
    {                                                                                                        \
        return new Classe(*this);                                                                            \
    }                                                                                                        \
    QString tipo() const override                                                                            \
    {                                                                                                        \
        return QStringLiteral(#Classe);                                                                      \
    }

// Text form of any failure caught as std::exception.
QString textoDaFalha(const std::exception &e);
// Type name of any failure caught as std::exception (demangled when it is not ours).
QString tipoDaFalha(const std::exception &e);
