// Expressões regulares do JavaScript: a tradução do padrão para o PCRE2 e a
// busca e a troca com ele (limites de casamento e de saída). A entrada é o
// padrão, um byte 0 e o texto.
#include <string>
#include <string_view>

#include "comum/texto.hpp"
#include "valores/limites.hpp"
#include "valores/regex_js.hpp"
#include "valores/regex_traducao.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);
    const auto corte = entrada.find('\0');
    const std::string_view padrao = entrada.substr(0, corte);
    const std::string_view texto = corte == std::string_view::npos ? std::string_view() : entrada.substr(corte + 1);
    (void)traduzirPadraoJs(paraUtf16(padrao));
    if (!regexValida(padrao)) return 0;
    (void)testarRegex(texto, padrao);
    (void)buscarRegex(texto, padrao);
    try {
        (void)substituirRegex(texto, padrao, "[$1|$&|$<n>|$$]");
    } catch (const ValorLongoDemais&) {
        // A saída passaria do teto de um valor: recusada, como deve.
    }
    return 0;
}
