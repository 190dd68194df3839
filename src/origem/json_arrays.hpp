#pragma once
// Os arrays de um documento JSON com o caminho que `caminhoArray` aceita
// ("dados.itens"), para o usuário escolher onde estão os registros quando o
// leitor não os acha sozinho. Função pura; percorre só objetos (o conteúdo de
// um array não é visitado) até kProfundidadeArrays níveis e devolve no máximo
// kMaxArraysListados arrays, na ordem do documento.
#include <cstddef>
#include <string>
#include <vector>

#include "comum/json.hpp"

inline constexpr std::size_t kProfundidadeArrays = 16;
inline constexpr std::size_t kMaxArraysListados = 50;

struct ArrayJson {
    std::string caminho;        // vazio: o próprio documento
    std::size_t itens = 0;
    std::size_t objetos = 0;    // itens que são objetos (registros)
};

std::vector<ArrayJson> arraysDoDocumento(const Json& documento);
