#pragma once
// As chaves de de-duplicação já vistas numa passada pelo arquivo, com a linha
// da primeira ocorrência de cada uma. Num arquivo de milhões de linhas
// distintas isso é o que mais ocuparia memória na simulação e na preparação,
// por isso a memória tem teto:
// - até `limiteMemoria` bytes, as chaves ficam em memória, compactas: os textos
//   juntos numa só área (sem um objeto por chave) e uma tabela de endereçamento
//   aberto de 8 bytes por posição (de 28 a 44 bytes por chave além do texto);
// - ao passar do teto, todas vão para um banco temporário em disco
//   (ChavesEmDisco), a memória é devolvida e as seguintes são conferidas lá.
// Guarda o texto inteiro nos dois casos, então nunca confunde duas chaves
// diferentes, e as respostas são as mesmas com qualquer teto.
// Erros: só depois de ir para o disco (disco cheio); a falha volta como Erro.
// Não é seguro entre threads: um dono por passada.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comum/erro.hpp"

class ChavesEmDisco;

class ConjuntoChaves {
public:
    // O teto padrão: cerca de 260 mil chaves como "cpf:52998224725" em memória.
    static constexpr std::size_t kLimiteMemoriaPadrao = 16u << 20;

    explicit ConjuntoChaves(std::size_t limiteMemoria = kLimiteMemoriaPadrao);
    ~ConjuntoChaves();
    ConjuntoChaves(const ConjuntoChaves&) = delete;
    ConjuntoChaves& operator=(const ConjuntoChaves&) = delete;

    // Registra a chave vista na linha dada. Se ela já tinha aparecido, nada
    // muda e volta a linha da primeira ocorrência.
    Resultado<std::optional<std::int64_t>> registrar(std::string_view chave, std::int64_t linha);

    std::size_t tamanho() const;
    // Bytes reservados em memória (textos + tabela + índices), para medir.
    std::size_t bytes() const;
    // As chaves já foram para o disco.
    bool emDisco() const { return disco_ != nullptr; }

private:
    struct Posicao {
        std::uint32_t indice = 0;  // 1 + posição em linhas_/inicios_; 0 = livre
        std::uint32_t hash = 0;
    };
    // Bytes com a tabela em `posicoes` e os índices das chaves que ela comporta.
    static std::size_t bytesCom(std::size_t posicoes, std::size_t capacidadeTextos);
    std::string_view texto(std::uint32_t indice) const;
    // A posição da chave na tabela, ou a livre onde ela entraria.
    std::size_t posicaoDe(std::string_view chave, std::uint32_t hash) const;
    void crescer(std::size_t posicoes);
    Resultado<void> irParaODisco();

    const std::size_t limiteMemoria_;
    std::string textos_;                 // todas as chaves, coladas
    std::vector<std::uint32_t> inicios_; // início de cada chave em textos_ (+ o fim)
    std::vector<std::int64_t> linhas_;   // linha da primeira ocorrência
    std::vector<Posicao> tabela_;        // potência de 2, no máximo metade ocupada
    std::unique_ptr<ChavesEmDisco> disco_;  // depois do teto: todas as chaves
};
