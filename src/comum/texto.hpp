#pragma once
// Regras de texto compartilhadas: o texto é UTF-8, mas comprimentos e posições
// contam unidades de código UTF-16 do texto decodificado (como no JavaScript).
// Entrada UTF-8 malformada é tratada como U+FFFD em todas as funções; nada lança.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 <-> UTF-16. Sequências inválidas viram U+FFFD; surrogates isolados
// em UTF-16 também viram U+FFFD ao voltar para UTF-8.
std::u16string paraUtf16(std::string_view utf8);
std::string deUtf16(std::u16string_view utf16);

// Número de unidades UTF-16 do texto.
std::size_t comprimentoUtf16(std::string_view utf8);

// Fatia [inicio, fim) em unidades UTF-16, com os limites presos a [0, comprimento]
// e fim < inicio dando texto vazio. Um par de surrogates cortado ao meio vira U+FFFD.
std::string fatiarUtf16(std::string_view utf8, std::size_t inicio, std::size_t fim);

// Unidade UTF-16 na posição i (0 quando fora do texto).
char16_t unidadeUtf16Em(std::string_view utf8, std::size_t i);

// Espaço em branco: U+0009–U+000D, U+0020, U+00A0, U+1680, U+2000–U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000 e U+FEFF.
bool ehEspacoBranco(char32_t c);

// Remove espaço em branco das duas pontas (o resultado aponta para a entrada).
std::string_view aparar(std::string_view utf8);
bool ehVazioOuBranco(std::string_view utf8);

// Caixa baixa só das letras ASCII (nomes de protocolo, de codificação, de aba).
std::string minusculasAscii(std::string_view s);

// Prefixo com no máximo `limite` unidades UTF-16, sem partir um par de surrogates
// (o par que não cabe fica de fora); UTF-8 malformado vira U+FFFD.
std::string prefixoUtf16(std::string_view utf8, std::size_t limite);

// Caixa alta/baixa Unicode completa, independente de localidade ("ß" -> "SS").
std::string maiusculas(std::string_view utf8);
std::string minusculas(std::string_view utf8);

// Dobra para comparar sem acento nem caixa: NFD, remove U+0300–U+036F, caixa baixa.
std::string dobrar(std::string_view utf8);

// As partes unidas por `separador` ("a, b, c").
std::string juntarTextos(const std::vector<std::string>& partes, std::string_view separador);
