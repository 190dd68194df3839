#pragma once
// Peças comuns dos leitores de texto em fluxo (delimitado e largura fixa):
// um cursor de linhas físicas sobre o arquivo que lembra onde parou, para que
// blocos contíguos custem tempo proporcional ao arquivo. Uso interno de origem/;
// um cursor não é compartilhável entre threads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comum/erro.hpp"
#include "nativo/arquivos.hpp"
#include "origem/config_origem.hpp"

// Opções de leitura do host a partir da ConfigOrigem (encoding vazio conta como ausente).
OpcoesLeitura opcoesLeituraDe(const ConfigOrigem& config);

// Linhas de dados de um arquivo em fluxo: [primeira, fim) no arquivo, depois do
// cabeçalho e das linhas puladas e antes das `pularFim` finais.
struct FaixaDados {
    std::uint64_t primeira = 0;
    std::uint64_t fim = 0;
};
FaixaDados faixaDados(const ConfigOrigem& config, std::int64_t linhaCabecalhoPadrao,
                      std::uint64_t linhasArquivo);

// InfoOrigem de uma origem em fluxo: fatos do host, totalLinhas estimado pela faixa.
InfoOrigem infoEmFluxo(const ConfigOrigem& config, const InfoArquivo& fatos, const FaixaDados& faixa,
                       std::string_view formatoPadrao);

// Linhas físicas decodificadas de [primeira, fim) do arquivo, pedidas ao host em lotes.
class CursorLinhas {
public:
    CursorLinhas(std::string caminho, OpcoesLeitura opcoes, std::uint64_t primeira,
                 std::uint64_t fim);

    // Próxima linha (a vista vale até a próxima chamada), ou nullopt no fim.
    // `lote` é quantas linhas pedir quando as buscadas acabam. Falha com a mensagem do host.
    Resultado<std::optional<std::string_view>> proxima(std::size_t lote);
    // Devolve linhas para serem lidas de novo; a última devolvida sai primeiro.
    void devolver(std::string linha) {
        devolvidas_.push_back(std::move(linha));
        --entregue_;
    }
    void reiniciar();
    // Número (a partir de 1) no arquivo da última linha entregue; 0 antes da primeira.
    std::uint64_t numeroLinha() const { return entregue_; }

private:
    std::string caminho_;
    OpcoesLeitura opcoes_;
    std::uint64_t primeira_, fim_;
    std::uint64_t buscada_;          // próxima linha do arquivo a pedir ao host
    LinhasTexto janela_;
    std::size_t indice_ = 0;         // próxima linha de janela_ a entregar
    std::vector<std::string> devolvidas_;
    std::string atual_;              // guarda a linha devolvida em entrega
    std::uint64_t inicioJanela_ = 0; // linha do arquivo (a partir de 0) de janela_[0]
    std::uint64_t entregue_ = 0;     // numeroLinha()
};
