#pragma once

#include <QByteArray>
#include <QString>

// Version stamps of the four packages, as the terminals read them.
struct StatusMultimidia
{
    QString versaoMultimidaGeral;
    QString versaoPropaganda;
    QString versaoImagem;
    QString versaoProduto;

    // Compact JSON, keys in the order the terminals expect.
    QByteArray toJson() const;
};

StatusMultimidia getStatusMultimidia();
