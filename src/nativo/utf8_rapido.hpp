#pragma once
// Teste de UTF-8 estrito para o caminho quente da leitura de linhas: pula trechos
// ASCII de 16 em 16 bytes e confere cada sequência multibyte pelas faixas do
// Unicode (sem sobrelongos, surrogates ou código acima de U+10FFFF). Dá o mesmo
// que utf8Valido(bytes, false) de comum/codificacao.hpp, mais depressa. Função pura.
#include <cstddef>

bool utf8ValidoRapido(const unsigned char* p, std::size_t n);
