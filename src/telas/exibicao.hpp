#pragma once
// Regras de exibição do usuário e da moldura, sem Qt: o nome que se mostra,
// as iniciais do avatar e o endereço absoluto de uma imagem do painel web.
// Funções puras; seguras entre threads.
#include <optional>
#include <string>
#include <string_view>

#include "comum/json.hpp"

// Texto do campo `nome` de um objeto JSON; vazio quando ausente ou não texto.
std::string campoTexto(const Json& objeto, const char* nome);

// name; senão first_name e last_name unidos por um branco; senão username;
// senão "Usuário".
std::string nomeExibicao(const Json& user);

// Primeiras duas letras de uma palavra, ou a primeira letra da primeira e
// da última; em maiúsculas; "?" para nome vazio.
std::string iniciais(std::string_view nome);

// Endereço do painel web (ROZIDUREVO_PAINEL_URL, senão o domínio do
// fabricante), sem barra final.
std::string enderecoPainel();

// nullopt para caminho vazio; http(s) inalterado; senão o painel + "/" + caminho.
std::optional<std::string> urlAbsoluta(std::string_view caminho, std::string_view painel = enderecoPainel());
