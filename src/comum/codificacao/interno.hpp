#pragma once
// Peças internas dos decodificadores (não use fora de comum/codificacao e dos
// seus testes). Todas escrevem UTF-8 acrescentando ao fim de `saida`.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "comum/codificacao.hpp"

namespace codificacao_interno {

// Todos os rótulos WHATWG aceitos, em caixa baixa e ordem alfabética.
std::span<const std::string_view> rotulosConhecidos();

void anexarUtf8(std::string& saida, char32_t cp);

// UTF-8 leniente: cada subparte máxima malformada vira um U+FFFD.
void decodificarUtf8(Bytes bytes, std::string& saida);

// UTF-16 (bigEndian escolhe a ordem): surrogate isolado e byte ímpar final viram U+FFFD.
void decodificarUtf16(Bytes bytes, bool bigEndian, std::string& saida);

// Tabela de byte único: para cada byte 0x80–0xFF, o UTF-8 empacotado
// (até 3 bytes nos bits baixos, o comprimento no byte alto). Nome canônico
// sem tabela dá nullptr.
const std::uint32_t* tabelaByteUnico(std::string_view encodingCanonico);
void decodificarByteUnico(Bytes bytes, const std::uint32_t* tabela, std::string& saida);

// Leste asiático, como os decodificadores WHATWG (índices em indices_cjk).
void decodificarShiftJis(Bytes bytes, std::string& saida);
void decodificarEucJp(Bytes bytes, std::string& saida);
void decodificarIso2022Jp(Bytes bytes, std::string& saida);
void decodificarEucKr(Bytes bytes, std::string& saida);
void decodificarBig5(Bytes bytes, std::string& saida);
void decodificarGb18030(Bytes bytes, std::string& saida);  // também o GBK

// Código (0x80–0xFF -> U+0000–U+FFFF, 0xFFFD para byte sem mapeamento) das
// tabelas de byte único, para testes.
char16_t pontoByteUnico(std::string_view encodingCanonico, unsigned char byte);

}  // namespace codificacao_interno
