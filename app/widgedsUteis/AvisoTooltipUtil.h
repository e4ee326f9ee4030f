#pragma once

#include "model/campanha/Multimidia.h"

#include <QWidget>

#include <optional>

enum class Avisos;

// The warning icon of one media entry of a campaign: loading, missing from the
// advertising folder, out of proportion or in order, with its tooltip; the
// first two explain themselves in a dialog on a click, or on Enter or Space (they are
// buttons to the keyboard and a screen reader; the others a status named by the tooltip).
class AvisoTooltipUtil : public QWidget
{
    Q_OBJECT
public:
    explicit AvisoTooltipUtil(Multimidia multimidia, QWidget *pai = nullptr);
    QSize sizeHint() const override { return QSize(20, 19); }
    std::optional<Avisos> estado() const { return m_estado; }

    // Title and message of the explanation of a state, absent when it has none.
    static std::optional<std::pair<QString, QString>> explicacao(const Multimidia &multimidia, Avisos aviso);

protected:
    void paintEvent(QPaintEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void explicar();

    Multimidia m_multimidia;
    std::optional<Avisos> m_estado;
};
