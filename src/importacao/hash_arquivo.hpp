#pragma once
// Identidade de um arquivo de origem nas chaves de idempotência de uma
// execução: 16 dígitos hexadecimais em caixa baixa calculados sobre o nome, o
// tamanho em bytes e o número de linhas de dados. Reimportar o mesmo arquivo
// dá o mesmo hash; um arquivo com outro tamanho ou outra contagem, outro hash.
// Funções puras, seguras entre threads.
#include <cstdint>
#include <string>
#include <string_view>

// Duas faixas de 32 bits sobre as unidades UTF-16 do texto: A é o FNV-1a
// (início 0x811C9DC5, primo 16777619); B começa em 0x01000193 e multiplica por
// 0x85EBCA6B. Saída: A e depois B, 8 dígitos cada. "abc" -> "1a47e90ba33a6c45".
std::string calcularHashArquivo(std::string_view texto);

// O texto que identifica um arquivo: "{nome}|{tamanho}|{linhas}".
std::string textoIdentidadeArquivo(std::string_view nome, std::int64_t tamanho, std::int64_t linhasDados);
