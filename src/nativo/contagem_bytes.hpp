#pragma once
// Contagem rápida de quebras de linha num bloco de memória (SSE2 quando há),
// base da contagem de linhas de arquivos grandes. Funções puras.
#include <cstddef>
#include <cstdint>

// Quantos bytes de [p, p+n) são iguais a `alvo`.
std::uint64_t contarByte(const unsigned char* p, std::size_t n, unsigned char alvo);

// Quantas unidades UTF-16 completas de [p, p+n) valem 0x000A (p começa numa unidade;
// um byte ímpar no fim é ignorado). `bigEndian` diz a ordem dos bytes da unidade.
std::uint64_t contarQuebraUtf16(const unsigned char* p, std::size_t n, bool bigEndian);
