/*
 * Gives a failure's text and type name, from Excecao's own virtual methods when it derives from
 * that class and from the standard exception otherwise.
 */
#include "base/Excecao.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

Excecao::Excecao(QString mensagem)
    : m_mensagem(std::move(mensagem))
{
}

const char *Excecao::what() const noexcept
{
    // Held in a member because the returned pointer must outlive this call; the next what() on the
    // same object replaces it.
    m_what = texto().toUtf8();
    return m_what.constData();
}

QString textoDaFalha(const std::exception &e)
{
    if (auto *nossa = dynamic_cast<const Excecao *>(&e))
        return nossa->texto();
    return QString::fromUtf8(e.what());
}

QString tipoDaFalha(const std::exception &e)
{
    if (auto *nossa = dynamic_cast<const Excecao *>(&e))
        return nossa->tipo();
    int status = 0;
    const char *nome = typeid(e).name();
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(nome, nullptr, nullptr, &status),
                                                      std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : nome);
}
