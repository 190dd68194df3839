#pragma once
// Opções da conexão e esquema do banco local, na ordem em que a abertura os
// roda. Toda instrução pode rodar de novo sem mudar nada (IF NOT EXISTS):
// não há versão de esquema nem migração.
#include <span>
#include <string_view>

// As três opções da conexão (journal WAL, chaves estrangeiras, synchronous NORMAL).
std::span<const std::string_view> opcoesConexao();

// As dezoito instruções do esquema: cada tabela seguida de seus índices.
std::span<const std::string_view> instrucoesEsquema();
