#pragma once
// O teste de uma condição (valor, operador, comparação) usado pela origem
// condicional dos mapeamentos e pelos filtros de linha, e a tabela dos dez
// operadores com os rótulos dos seletores. Funções puras; nada lança.
#include <string>
#include <string_view>
#include <vector>

struct OperadorCondicao {
    std::string_view chave;   // "igual"
    std::string_view rotulo;  // "é igual a"
};

const std::vector<OperadorCondicao>& operadoresCondicao();

// Operador desconhecido dá false.
bool avaliarCondicao(std::string_view texto, std::string_view operador, std::string_view comparacao);

// Número de um texto com separadores brasileiros ou americanos (pela posição
// da última vírgula); vazio ou ilegível dá 0.
double numeroParaComparar(std::string_view texto);
