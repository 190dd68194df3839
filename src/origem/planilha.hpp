#pragma once
// Pastas de trabalho (XLSX, XLSM, XLSB, XLS, ODS) lidas dos bytes do arquivo como
// grade de textos exibidos: os nomes das abas e a aba escolhida linha a linha.
// Funções seguras entre threads (cada chamada lê sua própria cópia); um arquivo
// ilegível, protegido, grande demais ou que não é planilha dá Erro com mensagem.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "comum/erro.hpp"
#include "comum/numero_texto.hpp"

namespace planilha {
class Folha;
}

// Teto dos bytes de uma pasta de trabalho (o mesmo da leitura de arquivo inteiro).
inline constexpr std::size_t kLimiteBytesPlanilha = 256u << 20;

// Matriz de textos da aba lida: todas as linhas com a mesma largura, células já
// aparadas (textoCelula), vazias além do fim de cada linha. Imutável e barata de
// copiar (compartilha a aba lida). Guarda só as células presentes: uma linha ou
// coluna vazia no meio custa quatro bytes ou nada; montar uma linha custa a sua
// largura. Células de data trazem "AAAA-MM-DD[ HH:MM:SS]"; células de número, o
// texto do formato com a marca SeparadorDecimal (ver origem/grade.hpp).
// Um intervalo pedido sem nenhuma célula dá zero linhas e a largura do intervalo.
class MatrizPlanilha {
public:
    MatrizPlanilha() = default;
    std::size_t linhas() const { return indiceLinha_.size(); }
    std::size_t colunas() const { return largura_; }
    std::string_view celula(std::size_t linha, std::size_t coluna) const;
    std::vector<std::string> linha(std::size_t i) const;
    // A linha i e, em `separadores` (quando não nulo), a marca de cada célula.
    std::vector<std::string> linha(std::size_t i, std::vector<SeparadorDecimal>* separadores) const;
    // Verdadeiro quando todas as células da linha são vazias (sem montar a linha).
    bool linhaVazia(std::size_t i) const;
    // Células guardadas na aba (a medida do que a aba de fato tem).
    std::size_t celulasPresentes() const;

private:
    friend class ConstrutorMatriz;
    std::shared_ptr<const planilha::Folha> folha_;
    std::vector<std::uint32_t> indiceLinha_;  // linha da folha (ou kSemLinha) por linha da matriz
    std::uint32_t coluna0_ = 0, coluna1_ = 0;
    std::size_t largura_ = 0;
    static constexpr std::uint32_t kSemLinha = 0xFFFFFFFFu;
};

struct PlanilhaLida {
    std::vector<std::string> abas;  // todas, na ordem da pasta
    MatrizPlanilha matriz;          // a aba escolhida
    std::uint64_t tamanhoArquivo = 0;  // bytes da pasta lida
};

// Acompanhamento de uma leitura longa (uma aba de um milhão de linhas leva
// segundos): as primeiras linhas entregues assim que lidas, e a parada.
struct AcompanhamentoPlanilha {
    // Lidas `linhasPrevia` linhas com células a partir do início do intervalo,
    // `aoTerPrevia` recebe, uma vez e na thread da leitura, as abas e a matriz
    // só dessas linhas (as mesmas regras da completa sobre o que já foi lido),
    // e a leitura segue.
    // Mesclagens guardadas no fim da aba (XLSX, XLS) e células fora de ordem só
    // entram na matriz completa. Uma aba menor termina sem prévia.
    std::size_t linhasPrevia = 0;
    std::function<void(const PlanilhaLida&)> aoTerPrevia;
    // Pedida a parada, a leitura termina em poucas linhas com kMsgLeituraInterrompida.
    std::stop_token parar;
};

inline constexpr const char* kMsgLeituraInterrompida = "Leitura do arquivo interrompida.";

// Nomes das abas na ordem da pasta, sem ler as células.
Resultado<std::vector<std::string>> listarAbas(std::span<const unsigned char> bytes);

// A aba `aba` (nome exato; senão a primeira) sobre o intervalo usado ou sobre `intervalo`
// ("A1:AZ9999"), com as áreas mescladas preenchidas pela célula do canto superior esquerdo.
Resultado<PlanilhaLida> lerPlanilha(std::span<const unsigned char> bytes,
                                    const std::optional<std::string>& aba = std::nullopt,
                                    const std::optional<std::string>& intervalo = std::nullopt);
// O mesmo, com prévia das primeiras linhas e parada.
Resultado<PlanilhaLida> lerPlanilha(std::span<const unsigned char> bytes, const std::optional<std::string>& aba,
                                    const std::optional<std::string>& intervalo,
                                    const AcompanhamentoPlanilha& acompanhamento);
// A mesma leitura a partir do caminho. Um ZIP (XLSX, XLSM, XLSB, ODS) é lido
// do disco aos pedaços, sem a cópia inteira do arquivo na memória; os demais
// (XLS, arquivo ausente, vazio, grande demais) como arquivoLerBytes + lerPlanilha,
// com as mesmas mensagens.
Resultado<PlanilhaLida> lerPlanilhaDoArquivo(const std::string& caminho, const std::optional<std::string>& aba = {},
                                             const std::optional<std::string>& intervalo = {});
Resultado<PlanilhaLida> lerPlanilhaDoArquivo(const std::string& caminho, const std::optional<std::string>& aba,
                                             const std::optional<std::string>& intervalo,
                                             const AcompanhamentoPlanilha& acompanhamento);

// Texto de uma célula: ausente dá vazio; texto é aparado (espaço em branco Unicode).
std::string_view textoCelula(std::optional<std::string_view> valor);

// Preenche as áreas mescladas da aba com a célula do canto superior esquerdo
// (valor, tipo e texto exibido); uma área com esse canto vazio continua vazia.
void preencherMesclagens(planilha::Folha& folha);
