#pragma once
// Leitura dos parâmetros de um passo dentro das regras, cada uma com o seu
// próprio padrão para o valor ausente. Uso interno das regras de tratativas.
#include <optional>
#include <string>
#include <string_view>

#include "comum/json.hpp"

// Valor guardado convertido em texto (número pelo textoDeNumero, booleano
// "true"/"false"); ausente ou null dá o padrão.
std::string paramTexto(const Json& params, std::string_view nome, std::string_view padrao);
std::optional<std::string> paramTextoOpcional(const Json& params, std::string_view nome);

// Ausente ou texto vazio: padrão; número: ele mesmo; texto: o número inicial
// depois de trocar a primeira "," por "."; o que não for número dá o padrão.
double paramNumero(const Json& params, std::string_view nome, double padrao);

// Ausente: padrão; true, "true", 1 e "1" são verdadeiros; o resto é falso.
bool paramBooleano(const Json& params, std::string_view nome, bool padrao);
