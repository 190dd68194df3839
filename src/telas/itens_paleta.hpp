#pragma once
// Itens da paleta de comandos (Ctrl+K), sem Qt: ações, seções e um item por
// destino do catálogo que a busca devolve, filtrados pela consulta dobrada
// (sem acento, em minúsculas) no rótulo, no grupo ou na descrição. Funções
// puras sobre o catálogo em memória; seguras entre threads.
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"

enum class TipoItemPaleta { novaImportacao, secao, destino };

struct ItemPaleta {
    std::string id;
    std::string grupo;      // "Ações", "Ir para", "Importar para"
    std::string rotulo;
    std::string descricao;  // vazia quando não há
    TipoItemPaleta tipo = TipoItemPaleta::secao;
    std::string alvo;       // chave da seção ou do destino
};

inline constexpr std::size_t maxDestinosPaleta = 30;
inline constexpr std::size_t maxItensPaleta = 40;

// Itens na ordem de exibição, no máximo 40.
std::vector<ItemPaleta> itensPaleta(const Catalogo& catalogo, std::string_view consulta);
