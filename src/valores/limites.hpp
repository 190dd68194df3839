#pragma once
// Tetos do que uma tratativa ou fórmula pode produzir, contra configurações
// hostis ("mascarar" de 10 mil caracteres com máscara de 100 mil, SUBSTITUIR
// aninhados que dobram o texto a cada nível). Um valor produzido passa do teto
// quando fica maior que kLimiteValor e maior que o que a regra recebeu: quem só
// repassa uma célula grande não falha. As regras que crescem o texto conferem
// enquanto constroem (nada de alocar gigabytes antes de olhar) e lançam
// ValorLongoDemais, que a cadeia de tratativas e a avaliação de fórmulas
// transformam no problema da linha (kMsgValorLongo); nunca escapa delas.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <string_view>

inline constexpr std::size_t kLimiteValor = 1'048'576;  // bytes (1 MB) por valor produzido
// Texto que uma avaliação de fórmula pode produzir somando todos os passos.
// (cada passo conta o texto que lê e o que escreve).
inline constexpr std::size_t kLimiteTrabalhoFormula = 256 * kLimiteValor;

inline constexpr std::string_view kMsgValorLongo = "Valor longo demais (mais de 1 MB)";
inline constexpr std::string_view kMsgFormulaPesada =
    "Fórmula pesada demais (passaria de 256 MB de texto processado)";

class ValorLongoDemais : public std::exception {
public:
    const char* what() const noexcept override { return "Valor longo demais (mais de 1 MB)"; }
};

// Teto da saída de uma regra cuja entrada tem `entrada` bytes (ou unidades).
inline std::size_t tetoSaida(std::size_t entrada) { return std::max(kLimiteValor, entrada); }

// Lança ValorLongoDemais quando `saida` passa do teto para `entrada`.
inline void conferirSaida(std::size_t saida, std::size_t entrada) {
    if (saida > tetoSaida(entrada)) throw ValorLongoDemais();
}
