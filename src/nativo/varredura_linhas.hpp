#pragma once
// Varredura de um bloco de linhas inteiras numa só passada (SSE2 quando há):
// acha as quebras 0x0A e, ao mesmo tempo, confere se o texto pode ir direto para
// a janela sem decodificador — ASCII puro, ou UTF-8 estrito sem U+FEFF. É o
// caminho rápido da leitura de linhas; o que não passa vai linha a linha pelo
// decodificador. Função pura.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class ModoVarredura {
    Ascii,      // direto só se todo byte < 0x80 (codificações que preservam o ASCII)
    Utf8,       // direto se UTF-8 estrito e sem a sequência EF BB BF
    ByteUnico,  // toda linha vai: só acha as quebras (quem chama decodifica o bloco)
};

struct ResultadoVarredura {
    std::size_t consumidos = 0;  // fim da última linha registrada
    // A linha seguinte vai pelo caminho lento: tem trecho que pede o decodificador
    // ou uma sequência cortada pelo fim do bloco.
    bool parouEmIndireto = false;
};

// Implementação: a melhor que a CPU tem (AVX2, senão SSE2); as outras existem para
// os testes compararem os caminhos entre si.
enum class SimdVarredura { Melhor, Sse2, Escalar };

// Registra em `fins` (posição logo após cada 0x0A) as linhas de [p, p+n) que vão
// direto, no máximo `maxLinhas`, parando antes da primeira linha que não vai.
// Uma linha sem 0x0A no fim do bloco não é registrada.
ResultadoVarredura varrerLinhas(const unsigned char* p, std::size_t n, std::uint64_t maxLinhas,
                                ModoVarredura modo, std::vector<std::size_t>& fins,
                                SimdVarredura simd = SimdVarredura::Melhor);
