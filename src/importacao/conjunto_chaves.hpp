#pragma once
// As chaves de de-duplicação já vistas numa passada pelo arquivo, com a linha
// da primeira ocorrência de cada uma. Num arquivo de um milhão de linhas
// distintas isso é o que mais ocupa memória na simulação e na preparação, por
// isso é compacto: os textos ficam juntos numa só área (sem um objeto por
// chave), e a tabela de endereçamento aberto guarda 8 bytes por posição.
// Cerca de 32 bytes por chave além do próprio texto. Guarda o texto inteiro,
// então nunca confunde duas chaves diferentes.
// Não é seguro entre threads: um dono por passada.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConjuntoChaves {
public:
    // Registra a chave vista na linha dada. Se ela já tinha aparecido, nada
    // muda e volta a linha da primeira ocorrência.
    std::optional<std::int64_t> registrar(std::string_view chave, std::int64_t linha);

    std::size_t tamanho() const { return linhas_.size(); }
    // Bytes reservados (textos + tabela + índices), para medir.
    std::size_t bytes() const;

private:
    struct Posicao {
        std::uint32_t indice = 0;  // 1 + posição em linhas_/inicios_; 0 = livre
        std::uint32_t hash = 0;
    };
    std::string_view texto(std::uint32_t indice) const;
    void crescer();

    std::string textos_;                 // todas as chaves, coladas
    std::vector<std::uint64_t> inicios_; // início de cada chave em textos_ (+ o fim)
    std::vector<std::int64_t> linhas_;   // linha da primeira ocorrência
    std::vector<Posicao> tabela_;        // potência de 2, no máximo metade ocupada
};
