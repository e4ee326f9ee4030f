/*
 * Shows the first warnings of the last campaign load in a strip and the whole list in a dialog on
 * request. Both read the controller at the moment they are needed, so no list is kept here that
 * could grow old. The strip is refreshed once when built and then at each
 * estadoCarregamentoChanged.
 */
#include "screens/campanha/AvisoTrechosNaoEntendidos.h"

#include "controller/ListaCampanhasController.h"
#include "widgedsUteis/dialogs_uteis.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

AvisoTrechosNaoEntendidos::AvisoTrechosNaoEntendidos(QWidget *pai)
    : FaixaAviso(ColorsUteis::COLOR_WARNING, u"warning"_s, false, pai)
{
    setObjectName(u"avisoTrechosNaoEntendidos"_s);
    m_verTodos = adicionarBotao(u"Ver todos"_s, u"verTodosTrechos"_s);
    connect(m_verTodos, &QPushButton::clicked, this, &AvisoTrechosNaoEntendidos::verTodos);
    connect(&listaCampanhasController(), &ListaCampanhasController::estadoCarregamentoChanged, this,
            &AvisoTrechosNaoEntendidos::mostrarEstado);
    mostrarEstado();
}

void AvisoTrechosNaoEntendidos::mostrarEstado()
{
    const QStringList avisos = listaCampanhasController().avisosCarregamento();
    setVisible(!avisos.isEmpty());
    if (avisos.isEmpty())
        return;
    QString texto =
        u"Arquivos de campanha com trechos não entendidos. Ao salvar, o que não foi entendido não "
        "é gravado de volta:\n"_s +
        avisos.mid(0, kMostrados).join(u'\n');
    // With 5 warnings, 3 are listed and the text ends in "e mais 2". With 3 or fewer there is no
    // such ending, and the button below is hidden by the same test.
    if (avisos.size() > kMostrados)
        texto += u"\n… e mais %1."_s.arg(avisos.size() - kMostrados);
    definirTexto(texto);
    setAccessibleName(texto);
    m_verTodos->setVisible(avisos.size() > kMostrados);
}

void AvisoTrechosNaoEntendidos::verTodos()
{
    displayActionDialog(this, u"Trechos não entendidos"_s,
                        listaCampanhasController().avisosCarregamento().join(u'\n'), {}, u"OK"_s,
                        u"Cancelar"_s, {}, true);
}
