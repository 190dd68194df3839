#pragma once
// Documentos JSON e JSON Lines como registros e, achatados, como grade de
// texto: objetos aninhados viram "a.b", elementos de lista "a[0]", listas de
// escalares "x, y". Funções puras, seguras entre threads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comum/erro.hpp"
#include "comum/json.hpp"
#include "comum/numero_texto.hpp"

// Aninhamento máximo aceito num documento (além disso: "JSON inválido: …").
inline constexpr std::size_t kProfundidadeMaximaJson = 512;

// Analisa um documento JSON; falha com "JSON inválido: " e a descrição do erro.
// Nomes de membro repetidos ficam na primeira posição com o último valor.
Resultado<Json> analisarJson(std::string_view texto);

// A lista de registros do documento (talvez vazia), pelo caminho pontuado ou,
// sem caminho, pelo próprio documento ou seu maior membro-lista de registros.
std::vector<Json> localizarArrayRegistros(const Json& documento, std::string_view caminhoArray);

// Nome da coluna -> texto, na ordem de inserção (nomes-índice canônicos primeiro).
using ColunasAchatadas = std::vector<std::pair<std::string, std::string>>;
ColunasAchatadas achatarJson(const Json& valor);

// Cada número JSON sai como textoDeNumero ("8098.53") e tem a marca Ponto em
// `separadores` (uma por célula de cada linha): quem lê a célula não adivinha os
// separadores de um número que o documento escreveu com ponto.
struct GradeJson {
    std::vector<std::string> cabecalhos;
    std::vector<std::vector<std::string>> linhas;
    // Registro (a partir de 1) que levou as colunas além de kMaxColunasGrade;
    // 0 quando cabem. Com ele, a grade fica vazia: nada é montado.
    std::size_t registroComColunasDemais = 0;
    std::vector<std::vector<SeparadorDecimal>> separadores;
};
GradeJson registrosParaGrade(const std::vector<Json>& registros);

struct JsonLinhas {
    std::vector<Json> registros;
    std::vector<std::size_t> invalidas;   // números (1-based) das linhas inválidas
    std::vector<std::size_t> linhas;      // número (1-based) da linha de cada registro
};
JsonLinhas lerJsonLinhas(std::string_view texto);

// Aviso das linhas de JSON Lines puladas: "2 linhas inválidas de JSON Lines
// foram ignoradas: 3, 7." (no máximo 20 números, depois "…"); vazio sem nenhuma.
std::string avisoLinhasInvalidas(const std::vector<std::int64_t>& linhas);

// Texto de um escalar achatado: booleano "Sim"/"Não", número na forma curta do JavaScript.
std::string textoEscalarJson(const Json& v);
