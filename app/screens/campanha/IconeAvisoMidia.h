#pragma once

#include <QLabel>

#include <optional>

struct Multimidia;
enum class Avisos;

// The warning icon of one media entry: an hourglass while it is being checked, otherwise the
// glyph, colour and tooltip of its Avisos state.
class IconeAvisoMidia : public QLabel
{
    Q_OBJECT
public:
    explicit IconeAvisoMidia(const Multimidia &midia, QWidget *pai = nullptr);
    std::optional<Avisos> aviso() const { return m_aviso; }

private:
    void pintar(const QColor &corIcone);
    std::optional<Avisos> m_aviso;
};
