// Condições de um valor de texto.
#include "valores/condicao.hpp"

#include "comum/texto.hpp"
#include "valores/expressao_interno.hpp"

// Evaluates a single condition on text and supplies the operator table with its labels.
// avaliarCondicao tests the operator against literals of its own, so a key added to the table
// gives false until a matching branch exists there. Both operands are trimmed first; numeric
// operators then go through numeroParaComparar and the remaining ones through lower-cased copies.
const std::vector<OperadorCondicao>& operadoresCondicao() {
    static const std::vector<OperadorCondicao> operadores = {
        {"igual", "é igual a"},         {"diferente", "é diferente de"},
        {"contem", "contém"},           {"nao_contem", "não contém"},
        {"comeca_com", "começa com"},   {"termina_com", "termina com"},
        {"vazio", "está vazio"},        {"preenchido", "está preenchido"},
        {"maior", "é maior que"},       {"menor", "é menor que"},
    };
    return operadores;
}

double numeroParaComparar(std::string_view texto) { return numeroDeTexto(texto); }

bool avaliarCondicao(std::string_view texto, std::string_view operador, std::string_view comparacao) {
    const std::string_view v = aparar(texto);
    const std::string_view c = aparar(comparacao);
    if (operador == "vazio") return v.empty();
    if (operador == "preenchido") return !v.empty();
    if (operador == "maior") return numeroParaComparar(v) > numeroParaComparar(c);
    if (operador == "menor") return numeroParaComparar(v) < numeroParaComparar(c);
    // From here on case is ignored. An empty comparison is found in every text, so contem,
    // comeca_com and termina_com give true and nao_contem false.
    const std::string lv = minusculas(v);
    const std::string lc = minusculas(c);
    if (operador == "igual") return lv == lc;
    if (operador == "diferente") return lv != lc;
    if (operador == "contem") return lv.find(lc) != std::string::npos;
    if (operador == "nao_contem") return lv.find(lc) == std::string::npos;
    if (operador == "comeca_com") return lv.starts_with(lc);
    if (operador == "termina_com") return lv.ends_with(lc);
    return false;
}
