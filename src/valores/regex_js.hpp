#pragma once
// Expressões regulares escritas pelo usuário (e o `regex` do catálogo) com a
// sintaxe e a semântica do ECMAScript sem flags: o padrão é traduzido para o
// PCRE2 de 16 bits e roda sobre unidades UTF-16, como no JavaScript.
// Padrões compilados ficam num cache LRU compartilhado, seguro entre threads;
// cada busca é limitada pelos limites de casamento do PCRE2. Nada lança:
// padrão que não compila ou busca que estoura os limites vem como FalhaRegex.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FalhaRegex { padraoInvalido, limiteExcedido };

struct CasamentoRegex {
    // [0] é o trecho casado; grupo que não participou fica nullopt.
    std::vector<std::optional<std::string>> grupos;
};

// O padrão compila como expressão regular ECMAScript?
bool regexValida(std::string_view padrao);

// Há um trecho do texto que casa com o padrão?
std::expected<bool, FalhaRegex> testarRegex(std::string_view texto, std::string_view padrao);

// Primeiro casamento (nullopt quando não casa).
std::expected<std::optional<CasamentoRegex>, FalhaRegex> buscarRegex(std::string_view texto,
                                                                      std::string_view padrao);

// As três trocas lançam ValorLongoDemais (valores/limites.hpp) quando a saída
// passaria do teto de um valor produzido.
//
// Troca toda ocorrência (flag "g"): no substituto, $1…$99 e $<nome> inserem
// grupos, $& o trecho casado, $` e $' o que vem antes e depois, $$ um "$".
// Depois de um casamento vazio a busca segue uma unidade adiante, como no JS.
std::expected<std::string, FalhaRegex> substituirRegex(std::string_view texto, std::string_view padrao,
                                                       std::string_view substituto);

// Troca toda ocorrência de `de` sem distinguir caixa (como a flag "i" do JS
// sobre o texto literal); `para` segue a sintaxe do substituto acima. `de`
// vazio devolve o texto.
std::string substituirIgnorandoCaso(std::string_view texto, std::string_view de, std::string_view para);

// Troca toda ocorrência exata de `de` por `para` tomado literalmente.
std::string substituirLiteral(std::string_view texto, std::string_view de, std::string_view para);
