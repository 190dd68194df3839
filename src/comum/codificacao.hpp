#pragma once
// Codificações de texto pelos nomes e rótulos do WHATWG Encoding Standard:
// resolução de rótulos, decodificação leniente (sequências inválidas viram
// U+FFFD), teste estrito de UTF-8 e palpite estatístico de codificações legadas.
// Tudo é sem estado e seguro entre threads.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

using Bytes = std::span<const unsigned char>;

// Rótulo -> nome canônico WHATWG ("latin1" -> "windows-1252", " UTF8 " -> "UTF-8").
// Apara espaço ASCII e dobra letras ASCII; rótulo vazio ou desconhecido dá nullopt.
// O rótulo "replacement" e afins resolvem para "replacement", como no padrão.
std::optional<std::string> resolverRotuloEncoding(std::string_view rotulo);

// UTF-8 estritamente válido? Com toleraCorteNoFim, uma sequência multibyte
// incompleta no fim da amostra não conta contra.
bool utf8Valido(Bytes bytes, bool toleraCorteNoFim);

// Decodifica para UTF-8 com o codificador canônico dado, sem tratar marca de
// ordem de bytes; inválidos viram U+FFFD. Nome desconhecido decodifica como UTF-8.
std::string decodificar(Bytes bytes, std::string_view encodingCanonico);

// Palpite estatístico de codificação legada (nunca "UTF-8": nesse caso
// "windows-1252"). "ISO-2022-JP" para sequências de escape sem byte > 0x7F.
// Texto português legível em windows-1252/ISO-8859-1 dá "windows-1252".
std::string adivinharEncodingLegado(Bytes amostra);
