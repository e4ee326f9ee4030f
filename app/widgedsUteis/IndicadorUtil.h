#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// A coloured dot (10 units, 12 when highlighted), a gap of 10 units and a text at size 16.
class IndicadorUtil : public QWidget
{
    Q_OBJECT
public:
    IndicadorUtil(const QString &texto, const QColor &cor, bool destacado = false, QWidget *pai = nullptr);
    QString texto() const;
    QColor cor() const { return m_cor; }
    bool destacado() const { return m_destacado; }

private:
    QColor m_cor;
    bool m_destacado;
    QLabel *m_texto;
};
