#pragma once
// Leitura defensiva de JSON vindo de fora (corpos de requisição, arquivos):
// medida do aninhamento antes da leitura e identificadores inteiros estritos.
// Sem estado; seguro entre threads; nada lança.
#include <cstdint>
#include <optional>
#include <string_view>

#include "comum/json.hpp"

// Maior aninhamento de [ e { fora de textos num texto JSON (válido ou não).
// A escrita de um Json é recursiva: um documento vindo de fora é medido por
// aqui antes de ser lido, para que um aninhamento hostil não esgote a pilha.
int profundidadeJson(std::string_view texto);

// Identificador inteiro de um valor JSON: número inteiro, número com parte
// fracionária zero (abaixo de 9e15) ou texto só de dígitos (até 18). nullopt
// para o resto (texto com sinal, espaço ou qualquer outro caractere, "1; DROP").
std::optional<std::int64_t> idInteiroDeJson(const Json& valor);
