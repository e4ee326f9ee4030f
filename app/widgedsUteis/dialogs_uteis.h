#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <utility>

class QObject;
class QValidator;
class QWidget;

// Modal question with a negative and a positive (right-hand, bold) button. The actions are
// started without waiting for them. Answers true for the positive button.
bool displayActionDialog(QWidget *contexto, const QString &titulo, const QString &mensagem,
                         std::function<void()> acaoPositiva,
                         const QString &positiveLabel = QStringLiteral("OK"),
                         const QString &negativeLabel = QStringLiteral("Cancelar"),
                         std::function<void()> negativeOnPressed = {}, bool onlyOneButton = false);

// Modal one-field form filtered by getFiltroPadraoNome(), or by `filtro` when given (the field
// takes it over); validated only on "OK". An error text from the validator keeps the dialog open;
// "Cancelar" saves nothing.
void displayTextInputDialog(QWidget *contexto, const QString &titulo, const QString &rotulo,
                            std::function<void(const QString &)> aoSalvar,
                            std::function<std::optional<QString>(const QString &)> validador,
                            std::optional<QString> initialValue = std::nullopt, QValidator *filtro = nullptr);

// Keeps only [a-zA-Z0-9]; any other typed or pasted character is dropped.
QValidator *getFiltroPadraoNome(QObject *pai = nullptr);

using IntervaloDatas = std::pair<QDate, QDate>;
// Calendar in range mode; a click outside cancels. Absent when cancelled or nothing was chosen.
std::optional<IntervaloDatas> showDateRangePickerDialog(QWidget *contexto, std::optional<QDate> inicio,
                                                        std::optional<QDate> fim,
                                                        std::optional<QDate> lastDate = std::nullopt);

// 24-hour time picker with a help text and the caller's button labels; absent when cancelled.
std::optional<QTime> showTimePickerDialog(QWidget *contexto, QTime inicial, const QString &textoAjuda,
                                          const QString &textoCancelar, const QString &textoConfirmar);
