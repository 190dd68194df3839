#pragma once
// Religação de uma configuração salva às colunas do arquivo atual: as origens
// "coluna" e "concat" reencontram suas colunas pelo nome do cabeçalho
// (aparado, sem caixa); as demais guardam posições e ficam como estão.
//
// Nada é descartado em silêncio: o resultado diz quais entradas perderam a
// coluna (e saíram da lista) e quais ficaram presas a posições que podem ter
// mudado (fatia, condicional, concat sem nomes e coluna com posição salva mas
// sem nome). Função pura; nada lança.
#include <cstddef>
#include <string>
#include <vector>

#include "mapeamento/mapeamento.hpp"

struct EntradaPorPosicao {
    std::string campo;
    TipoOrigem tipo = TipoOrigem::vazio;
};

struct ResultadoReligacao {
    std::vector<Mapeamento> mapeamentos;
    std::size_t semColuna = 0;                    // entradas retiradas por não achar coluna
    std::vector<std::string> camposSemColuna;     // os campos dessas entradas, em ordem
    // Entradas mantidas que leem colunas por posição salva: conferir no arquivo novo.
    std::vector<EntradaPorPosicao> porPosicao;
    // Preenchido por quem religa também os filtros do template: os nomes de
    // coluna dos filtros que saíram por não achar a coluna.
    std::vector<std::string> filtrosSemColuna;
};

ResultadoReligacao religarMapeamentos(const std::vector<Mapeamento>& salvos,
                                      const std::vector<std::string>& cabecalhos);
