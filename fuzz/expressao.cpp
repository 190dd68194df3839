// Linguagem de fórmulas: compilação (tokens, aninhamento, funções) e avaliação
// numa linha com colunas A, B e C. A primeira linha da entrada é a fórmula; as
// seguintes, os valores das colunas.
#include <string>
#include <string_view>

#include "valores/expressao.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    std::string_view resto(reinterpret_cast<const char*>(dados), tamanho);
    auto linha = [&resto] {
        const auto fim = resto.find('\n');
        std::string_view l = resto.substr(0, fim);
        resto = fim == std::string_view::npos ? std::string_view() : resto.substr(fim + 1);
        return l;
    };
    const std::string_view formula = linha();
    ContextoExpressao contexto;
    for (const char* nome : {"A", "B", "C"}) {
        std::string valor(linha());
        contexto.porIndice.push_back(valor);
        contexto.definirColuna(nome, std::move(valor));
    }
    auto compilada = compilarExpressao(formula);
    if (!compilada) return 0;
    (void)compilada->avaliarComLimite(contexto);
    (void)validarExpressao(formula, {"A", "B", "C"});
    return 0;
}
