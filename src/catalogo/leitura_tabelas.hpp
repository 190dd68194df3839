#pragma once
// Leitura das tabelas de texto do catálogo embutido (ver dados_embutidos.hpp).
// As tabelas são parte do programa: um erro nelas é defeito de compilação e
// lança std::logic_error dizendo a linha; nunca depende de entrada do usuário.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"

// Destinos com grupo, textos, escopo, chaves naturais, rotas, aviso e
// estratégia; `campos` fica vazio e `nivel` é "completo".
std::vector<Destino> lerTabelaDestinos(std::string_view texto);

// Um campo como a tabela o descreve: chave, tipo e marcas.
struct CampoTabela {
    std::string campo;
    TipoCampo tipo = TipoCampo::texto;
    bool obrigatorio = false;   // *
    bool auxiliar = false;      // aux
    bool sensivel = false;      // sens
    std::optional<int> tamanhoMax;  // ≤N
};

struct CamposTabela {
    std::string destino;
    std::vector<CampoTabela> campos;  // quantos a tabela anuncia entre parênteses
};

std::vector<CamposTabela> lerTabelaCampos(std::string_view texto);
