#pragma once
// Índices WHATWG dos encodings multibyte do leste asiático (jis0208, jis0212,
// EUC-KR, Big5, gb18030), montados uma única vez por processo a partir dos
// conversores ICU equivalentes, na primeira vez que são pedidos (seguro entre
// threads). Ponteiro sem código dá 0.
#include <cstdint>
#include <span>

namespace codificacao_interno {

std::span<const char32_t> indiceJis0208();  // ponteiros do Shift_JIS (0–11279)
std::span<const char32_t> indiceJis0212();  // 94 × 94
std::span<const char32_t> indiceEucKr();    // 126 × 190
std::span<const char32_t> indiceBig5();     // 126 × 157
std::span<const char32_t> indiceGb18030();  // 126 × 190 (duas bytes)

// Código de uma sequência de quatro bytes do gb18030 (0 se não houver).
char32_t codigoGb18030Quatro(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4);

}  // namespace codificacao_interno
