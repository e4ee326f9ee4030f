/*
 * The constructor builds the form and fills it from the stored settings; regra() and minimoVotos()
 * read the fields back. salvar() checks the rule, stores both settings and only then hands the
 * rule to the running alert and closes. A refused rule or a std::exception while storing puts its
 * text in m_erro and returns early, so the dialog stays open with what was typed.
 */
#include "screens/satisfacao/DialogoAjustesSatisfacao.h"

#include "base/Excecao.h"
#include "logs/loggers.h"
#include "satisfacao/AlertaSatisfacao.h"
#include "widgedsUteis/Tema.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Where the keyboard focus is must show on every field and button.
const QString kEstiloFoco =
    u"QSpinBox:focus, QDoubleSpinBox:focus, QLineEdit:focus { border: 2px solid #1565C0; border-radius: 3px; "
    u"}"
    "QCheckBox:focus { outline: none; border: 2px solid #1565C0; border-radius: 3px; padding: 2px; }"
    "QPushButton { color: #37474F; padding: 6px 14px; border: 2px solid transparent; border-radius: 4px; }"
    "QPushButton:hover { background: rgba(96,125,139,40); }"
    "QPushButton:focus { border: 2px solid #1565C0; }"_s;

// The range set here also binds setValue: a stored value outside it shows as the nearest limit,
// and that is what would be saved.
QSpinBox *inteiro(int minimo, int maximo, const QString &nomeAcessivel, QWidget *pai)
{
    auto *campo = new QSpinBox(pai);
    campo->setRange(minimo, maximo);
    campo->setAccessibleName(nomeAcessivel);
    return campo;
}
} // namespace

DialogoAjustesSatisfacao::DialogoAjustesSatisfacao(QWidget *pai)
    : QDialog(pai)
{
    setObjectName(u"dialogoAjustesSatisfacao"_s);
    setWindowTitle(u"Ajustes da Satisfação"_s);
    setModal(true);
    // Set on the dialog so that it reaches all its child widgets. Buttons carry a transparent
    // border as wide as the focus one, so gaining focus changes the colour and not the size.
    setStyleSheet(kEstiloFoco);
    auto *coluna = new QVBoxLayout(this);

    auto *ranking = new QFormLayout();
    m_minimoVotos = inteiro(0, 1000000, u"Mínimo de votos para classificar"_s, this);
    m_minimoVotos->setObjectName(u"campoMinimoVotos"_s);
    m_minimoVotos->setToolTip(u"Produtos e terminais com menos votos no período aparecem, mas não são "
                              "classificados."_s);
    // addRow makes the field the buddy of its label, so the letter after & moves the focus there.
    // The letters v, a, m, í, t, c and l are taken in this dialog; a new row needs another one.
    ranking->addRow(u"Mínimo de &votos para classificar:"_s, m_minimoVotos);
    coluna->addLayout(ranking);

    auto *grupo = new QGroupBox(u"Alerta de queda da satisfação"_s, this);
    auto *form = new QFormLayout(grupo);
    m_ligado = new QCheckBox(u"&Alerta ligado"_s, grupo);
    m_ligado->setObjectName(u"campoLigado"_s);
    m_ligado->setAccessibleName(u"Alerta ligado"_s);
    form->addRow(m_ligado);
    m_minutos = inteiro(1, AjustesSatisfacao::kMinutosMaximo, u"Minutos da janela do alerta"_s, grupo);
    m_minutos->setObjectName(u"campoMinutos"_s);
    m_minutos->setSuffix(u" min"_s);
    form->addRow(u"Janela (últimos &minutos):"_s, m_minutos);
    m_indice = new QDoubleSpinBox(grupo);
    m_indice->setObjectName(u"campoIndice"_s);
    m_indice->setRange(-100, 100);
    // Without decimals the field rounds what it is given: a stored limit of −12.4 shows as −12,
    // and regra() returns −12.
    m_indice->setDecimals(0);
    m_indice->setAccessibleName(u"Índice abaixo do qual o alerta dispara"_s);
    form->addRow(u"Dispara com &índice abaixo de:"_s, m_indice);
    m_votos = inteiro(1, 1000000, u"Mínimo de votos na janela do alerta"_s, grupo);
    m_votos->setObjectName(u"campoVotos"_s);
    form->addRow(u"Com pelo menos (vo&tos):"_s, m_votos);
    m_comando = new QLineEdit(grupo);
    m_comando->setObjectName(u"campoComando"_s);
    m_comando->setAccessibleName(u"Comando executado quando o alerta dispara"_s);
    m_comando->setPlaceholderText(u"nenhum"_s);
    form->addRow(u"&Comando:"_s, m_comando);
    m_limite =
        inteiro(1, AjustesSatisfacao::kLimiteComandoMaximo, u"Tempo limite do comando em segundos"_s, grupo);
    m_limite->setObjectName(u"campoLimite"_s);
    m_limite->setSuffix(u" s"_s);
    form->addRow(u"Tempo &limite do comando:"_s, m_limite);
    auto *ajuda =
        new QLabel(u"O índice vai de −100 (todas as notas 1 e 2) a +100 (todas 4 e 5). O comando roda "
                   "sem shell e recebe o alerta em JSON na entrada padrão; é encerrado no tempo limite."_s,
                   grupo);
    ajuda->setWordWrap(true);
    ajuda->setStyleSheet(u"color: #546E7A;"_s);
    form->addRow(ajuda);
    coluna->addWidget(grupo);

    m_erro = new QLabel(this);
    m_erro->setObjectName(u"erroValidacao"_s);
    m_erro->setWordWrap(true);
    m_erro->setStyleSheet(u"color: #C62828;"_s);
    // A hidden label takes no room in the layout; it appears with the first failure. It needs no
    // hiding later, since a new failure replaces the text and a success closes the dialog.
    m_erro->hide();
    coluna->addWidget(m_erro);

    auto *botoes = new QHBoxLayout();
    botoes->addStretch(1);
    auto *cancelar = new QPushButton(u"Cancelar"_s, this);
    cancelar->setObjectName(u"botaoNegativo"_s);
    // Push buttons in a QDialog are autoDefault and become the default one while focused. With
    // that off here, "Salvar" remains the default and Enter does not press "Cancelar".
    cancelar->setAutoDefault(false);
    m_salvar = new QPushButton(u"Salvar"_s, this);
    m_salvar->setObjectName(u"botaoPositivo"_s);
    QFont negrito = m_salvar->font();
    negrito.setBold(true);
    m_salvar->setFont(negrito);
    m_salvar->setDefault(true);
    botoes->addWidget(cancelar);
    botoes->addWidget(m_salvar);
    coluna->addLayout(botoes);
    // Cancelling drops the edits: nothing is written before salvar() runs.
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_salvar, &QPushButton::clicked, this, &DialogoAjustesSatisfacao::salvar);

    // Filled only after the ranges are set: a new spin box goes from 0 to 99 and would cut a
    // larger stored value.
    const RegraAlerta regraAtual = AjustesSatisfacao::regraAlerta();
    m_minimoVotos->setValue(AjustesSatisfacao::minimoVotos());
    m_ligado->setChecked(regraAtual.ligado);
    m_minutos->setValue(regraAtual.minutos);
    m_indice->setValue(regraAtual.indiceLimite);
    m_votos->setValue(regraAtual.minimoVotos);
    m_comando->setText(regraAtual.comando);
    m_limite->setValue(regraAtual.limiteComandoSegundos);
    m_minimoVotos->setFocus();
}

// Reads the fields as they stand, unchecked and perhaps not saved yet; salvar() does the checking.
RegraAlerta DialogoAjustesSatisfacao::regra() const
{
    RegraAlerta r;
    r.ligado = m_ligado->isChecked();
    r.minutos = m_minutos->value();
    r.indiceLimite = m_indice->value();
    r.minimoVotos = m_votos->value();
    // Trimmed, so a field holding only spaces gives an empty command.
    r.comando = m_comando->text().trimmed();
    r.limiteComandoSegundos = m_limite->value();
    return r;
}

int DialogoAjustesSatisfacao::minimoVotos() const
{
    return m_minimoVotos->value();
}

void DialogoAjustesSatisfacao::salvar()
{
    // One snapshot is checked, stored and given to the alert, so the three steps work on the same
    // values.
    const RegraAlerta nova = regra();
    // The check comes before both writes, so a refused rule leaves the stored settings as they
    // were, the minimum of votes included.
    if (const auto problema = AjustesSatisfacao::problemaRegra(nova)) {
        m_erro->setText(*problema);
        m_erro->show();
        m_comando->setFocus();
        return;
    }
    try {
        AjustesSatisfacao::definirMinimoVotos(minimoVotos());
        AjustesSatisfacao::definirRegraAlerta(nova);
    } catch (const std::exception &falha) {
        logger().e(u"Falha ao salvar os ajustes da satisfação."_s, textoDaFalha(falha));
        m_erro->setText(u"Falha ao salvar os ajustes: "_s + textoDaFalha(falha));
        m_erro->show();
        return;
    }
    // Reached only when both writes returned without throwing, so the running alert does not take
    // a rule that failed to be stored.
    AlertaSatisfacao::instancia().definirRegra(nova);
    accept();
}
