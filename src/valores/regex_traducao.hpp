#pragma once
// Tradução de um padrão ECMAScript (modo não-Unicode, com o Anexo B) para a
// sintaxe do PCRE2, de modo que o PCRE2 aceite exatamente o mesmo conjunto de
// textos. Uso interno do módulo de expressões regulares; função pura.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PadraoTraduzido {
    std::u16string pcre;                                   // padrão para o PCRE2
    int grupos = 0;                                        // grupos de captura
    std::vector<std::pair<std::u16string, int>> nomes;     // grupo nomeado -> número
};

// nullopt quando o padrão não é uma expressão regular ECMAScript válida (ou usa
// algo que o PCRE2 não sabe fazer igual, como nomes de grupo não ASCII).
std::optional<PadraoTraduzido> traduzirPadraoJs(std::u16string_view padrao);
