#include "controller/recarregarCampanhas.h"

#include "base/Excecao.h"
#include "base/trabalhosProcesso.h"
#include "controller/ListaCampanhasController.h"
#include "logs/loggers.h"

namespace {

QCoro::Task<> recarregar()
{
    try {
        co_await listaCampanhasController().updateListUI();
    } catch (const std::exception &falha) {
        // Without a data folder or campaign files the list just stays as it was.
        logger().e(QStringLiteral("Falha ao recarregar campanhas: ") + textoDaFalha(falha));
    }
}

} // namespace

void recarregarListaCampanhas()
{
    destacarTarefa(recarregar());
}
