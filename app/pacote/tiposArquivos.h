#pragma once

#include <QStringList>

// File names inside the data folder's "csv" folder, in package order.
const QStringList &listaCSVProdutos();
const QStringList &listaCSVCampanha();
