#pragma once

#include <QWidget>

// The operator's control panel: data folder, data update, import/export, device server.
class TelaConfiguracao : public QWidget
{
    Q_OBJECT
public:
    explicit TelaConfiguracao(QWidget *pai = nullptr);
};
