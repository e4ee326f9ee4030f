#pragma once

#include <QWidget>

// The frame of a screen that is not part of this build yet: its title only.
class TelaProvisoria : public QWidget
{
    Q_OBJECT
public:
    explicit TelaProvisoria(const QString &titulo, QWidget *pai = nullptr);
};
