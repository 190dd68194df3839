#pragma once
// Escrita de pastas de trabalho XLSX (modelo de destino, relatórios).
// Seguro entre threads; não toca em disco: devolve os bytes do arquivo.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "comum/erro.hpp"

// Valor de uma célula a escrever: ausente (célula vazia), número ou texto.
// Texto é sempre célula de texto, mesmo começando por "=", "+", "-" ou "@".
using ValorCelula = std::variant<std::monostate, double, std::string>;

// Aba protegida (sem senha: a proteção evita engano, não guarda segredo): as
// colunas de `colunasTravadas` (0-based) não aceitam edição; as demais células
// das colunas usadas aceitam, e o que se digita nelas fica como texto.
struct ProtecaoAba {
    std::vector<std::size_t> colunasTravadas;
};

struct AbaPlanilha {
    std::string nome;                                   // só os 31 primeiros caracteres valem
    std::vector<std::vector<ValorCelula>> linhas;       // a primeira é a linha 1
    std::optional<std::vector<double>> larguras;        // em caracteres, a partir da coluna A
    std::optional<ProtecaoAba> protecao;                // ausente: aba sem proteção
};

// Bytes de um XLSX (ECMA-376) com as abas na ordem dada; falha com a mensagem
// do escritor quando um nome de aba não é aceito (caractere : \ / ? * [ ] ou repetido).
Resultado<std::vector<unsigned char>> gerarPlanilha(const std::vector<AbaPlanilha>& abas);
