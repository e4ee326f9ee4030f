#pragma once

// The five screens of the main window, in tile order.
enum class JanelasTela {
    configuracao = 0,
    campanhaMarket = 1,
    configAtualizacaoKVN42 = 2,
    relatorioSatisfacao = 3,
    terminais = 4
};
