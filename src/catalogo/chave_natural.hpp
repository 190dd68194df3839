#pragma once
// Chave natural (de de-duplicação) de um registro: a mesma regra no cliente,
// que a calcula para cada linha preparada, e no servidor local, que a calcula
// do payload recebido. Se os dois lados não produzirem o mesmo texto para o
// mesmo registro, uma reimportação não reconhece o que já foi gravado; por isso
// existe uma só implementação, aqui.
//
// Regra: para cada chave natural do destino, em ordem de preferência, o valor
// de cada campo como texto (textoParaChave: aparado e em caixa baixa; números
// na forma curta do JavaScript, booleanos "true"/"false"). A chave é
// "campo1+campo2:valor1|valor2" quando todos os valores estão preenchidos.
// Funções puras, seguras entre threads; nenhuma lança.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"

// Texto de um valor tipado para a chave: texto aparado e em caixa baixa;
// número pela forma curta (1234.5, 12); booleano "true"/"false"; null vazio;
// objeto ou lista pelo JSON compacto.
std::string textoParaChave(const Json& valor);

// Valor de um campo para a chave, já como textoParaChave ("" quando falta).
using TextoCampoChave = std::function<std::string(const std::string& campo)>;

// Primeira chave natural completa do destino, ou nullopt quando nenhuma está.
std::optional<std::string> primeiraChaveNatural(const Destino& destino, const TextoCampoChave& texto);

// Todas as chaves naturais completas, na ordem de preferência do destino.
std::vector<std::string> chavesNaturaisCompletas(const Destino& destino, const TextoCampoChave& texto);

// As mesmas duas sobre um registro (payload) JSON: o valor de cada campo é o
// membro de mesmo nome.
std::optional<std::string> primeiraChaveNatural(const Destino& destino, const Json& registro);
std::vector<std::string> chavesNaturaisCompletas(const Destino& destino, const Json& registro);
