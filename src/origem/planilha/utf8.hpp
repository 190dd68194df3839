#pragma once
// Pequenos auxiliares de UTF-8 usados pelos leitores e pelo escritor de planilhas.
// Funções puras, seguras entre threads; nunca lançam.
#include <cstddef>
#include <string>
#include <string_view>

namespace planilha {

// Acrescenta o ponto de código em UTF-8 (surrogates e valores fora de Unicode viram U+FFFD).
void anexarUtf8(std::string& saida, char32_t c);

// Texto com cada sequência UTF-8 inválida trocada por U+FFFD (e também U+FFFE e
// U+FFFF, que o XML não aceita).
std::string utf8Valido(std::string_view s);

// Prefixo com no máximo `limite` unidades UTF-16, sem partir um par de surrogates.
std::string cortarUtf16(std::string_view s, std::size_t limite);

// Caixa baixa só das letras ASCII (comparação de nomes de aba).
std::string minusculasAscii(std::string_view s);

// Texto UTF-16LE (little-endian, `unidades` unidades) em UTF-8; surrogates isolados viram U+FFFD.
std::string deUtf16le(const unsigned char* p, std::size_t unidades);

// Byte Latin-1 (texto "comprimido" do XLS) em UTF-8.
std::string deLatin1(const unsigned char* p, std::size_t n);

}  // namespace planilha

namespace planilha {

// Remove das pontas o espaço em branco (U+0009–U+000D, U+0020, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF).
std::string_view apararBranco(std::string_view s);

}  // namespace planilha
