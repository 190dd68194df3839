// Regras dos grupos "Documento", "Semântico" e "Estrutura".
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "valores/documentos.hpp"
#include "valores/json_js.hpp"
#include "valores/regex_js.hpp"
#include "valores/tratativas_parametros.hpp"
#include "valores/tratativas_regras.hpp"

namespace {

// Each rule takes a value as text plus a JSON of parameters and returns new text; the table at the
// end ties every rule to its key, and regrasDeDocumento hands that table out. Some rules only
// adapt a function declared elsewhere to the common signature, others clean the value first and
// then rebuild it. Two outcomes must stay distinct: a rule that can't be applied usually gives
// back the original text, while a search that ran and found nothing gives empty text.
constexpr std::string_view kPadraoEmail = R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})";
constexpr std::string_view kPadraoTelefone = R"(\(?\d{2}\)?\s?9?\d{4}[-.\s]?\d{4})";

std::string cpfLimparRegra(std::string_view v, const Json&) { return cpfLimpar(v); }
std::string cnpjLimparRegra(std::string_view v, const Json&) { return cnpjLimpar(v); }
std::string cepLimparRegra(std::string_view v, const Json&) { return cepLimpar(v); }
std::string telefoneLimparRegra(std::string_view v, const Json&) { return telefoneLimpar(v); }
std::string emailNormalizarRegra(std::string_view v, const Json&) { return emailNormalizar(v); }
std::string emailCorrigirRegra(std::string_view v, const Json&) { return emailCorrigirDominio(v); }
std::string ufNormalizarRegra(std::string_view v, const Json&) { return ufNormalizar(v); }
// Gives the value back as it came and ignores the parameters, so the key still resolves to a
// callable rule.
std::string dePara(std::string_view v, const Json&) { return std::string(v); }

std::string booleanoRegra(std::string_view v, const Json& p) {
    return booleano(v, saidaBooleanoDeChave(paramTexto(p, "saida", "booleano")));
}

// Encaixa os caracteres na máscara: cada '#' recebe um.
std::string mascararDigitos(std::string_view digitos, std::string_view mascara) {
    std::string saida;
    std::size_t k = 0;
    // k advances only on '#', so digitos needs at least as many characters as the mask has '#'.
    // The callers test for 11 or 14 first: "12345678901" becomes "123.456.789-01".
    for (char m : mascara) saida.push_back(m == '#' ? digitos[k++] : m);
    return saida;
}

std::string cpfFormatar(std::string_view v, const Json&) {
    const std::string d = cpfLimpar(v);
    // On any other length the result is the untouched v, not the cleaned d.
    return d.size() == 11 ? mascararDigitos(d, "###.###.###-##") : std::string(v);
}

std::string cnpjFormatar(std::string_view v, const Json&) {
    const std::string d = cnpjLimpar(v);
    return d.size() == 14 ? mascararDigitos(d, "##.###.###/####-##") : std::string(v);
}

std::string telefoneE164(std::string_view v, const Json& p) {
    std::string pais = somenteDigitos(paramTexto(p, "pais", "55"));
    // A parameter with no digits, such as "+", would otherwise leave the result without a country
    // code.
    if (pais.empty()) pais = "55";
    std::string r = somenteDigitos(v);
    if (r.empty()) return {};
    // Ten or eleven digits are a national number even if they begin like the country code:
    // "5599991234" keeps its 55 and becomes "+555599991234". "5511987654321" has 13, so 55 is
    // removed and then put back once.
    if (r.size() > 11 && r.starts_with(pais)) r.erase(0, pais.size());
    return "+" + pais + r;
}

std::string telefoneNonoDigito(std::string_view v, const Json&) {
    std::string r = somenteDigitos(v);
    // r[2] is the first digit after the area code; the size test keeps that access in range.
    // "1187654321" becomes "11987654321", while "1133334444" stays as it is.
    if (r.size() == 10 && r[2] >= '6' && r[2] <= '9') r.insert(2, 1, '9');
    return r;
}

std::string extrairEmail(std::string_view v, const Json&) {
    const auto r = buscarRegex(v, kPadraoEmail);
    // The search result has two levels: an empty outer one returns the value, an empty inner one
    // means no match and gives empty text.
    if (!r) return std::string(v);
    return *r ? minusculas(*(*r)->grupos[0]) : std::string();
}

std::string extrairTelefone(std::string_view v, const Json&) {
    const auto r = buscarRegex(v, kPadraoTelefone);
    if (!r) return std::string(v);
    return *r ? somenteDigitos(*(*r)->grupos[0]) : std::string();
}

std::string placaNormalizar(std::string_view v, const Json&) {
    const std::string alto = maiusculas(v);
    std::string placa;
    for (char c : alto)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) placa.push_back(c);
    if (placa.size() == 7) return placa;
    // When the filtered text doesn't have 7 characters, punctuation is kept: "ab-12" gives
    // "AB-12".
    return maiusculas(aparar(v));
}

std::string condicional(std::string_view v, const Json& p) {
    const std::string n = minusculas(aparar(v));
    // Without "valor" the target is empty: "contem" then holds for every value, and equality only
    // for a blank one.
    const std::string alvo = minusculas(aparar(paramTexto(p, "valor", "")));
    const std::string quando = paramTexto(p, "quando", "igual");
    bool vale;
    if (quando == "vazio")
        vale = n.empty();
    else if (quando == "contem")
        vale = n.find(alvo) != std::string::npos;
    else
        vale = n == alvo;
    return vale ? paramTexto(p, "entao", "") : std::string(v);
}

std::string jsonValor(std::string_view v, const Json& p) {
    const std::string caminho = paramTexto(p, "caminho", "");
    if (caminho.empty()) return std::string(v);
    const std::optional<Json> raiz = lerJsonJs(v);
    if (!raiz) return std::string(v);
    // Points into raiz, which must outlive the walk. In "itens.0.nome" it moves to the key, then
    // to element 0, then to the key inside it.
    const Json* atual = &*raiz;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t ponto = caminho.find('.', inicio);
        const std::string chave = caminho.substr(inicio, ponto == std::string::npos ? ponto : ponto - inicio);
        // Catches a step that failed in the previous round before it is dereferenced; a failure in
        // the last segment is caught after the loop.
        if (!atual) return {};
        if (atual->is_object()) {
            const auto it = atual->find(chave);
            atual = it == atual->end() ? nullptr : &*it;
        } else if (atual->is_array()) {
            const Json* proximo = nullptr;
            // This test has to come before stoull, which throws on text that isn't a number.
            if (ehIndiceArray(chave)) {
                const auto indice = std::stoull(chave);
                if (indice < atual->size()) proximo = &(*atual)[indice];
            }
            atual = proximo;
        } else {
            return {};
        }
        if (ponto == std::string::npos) break;
        inicio = ponto + 1;
    }
    if (!atual || atual->is_null()) return {};
    if (atual->is_object() || atual->is_array()) return jsonCompactoJs(*atual);
    if (atual->is_string()) return atual->get<std::string>();
    if (atual->is_boolean()) return atual->get<bool>() ? "true" : "false";
    return textoDeNumero(atual->get<double>());
}

constexpr RegraNomeada kRegras[] = {
    {"cpf_limpar", cpfLimparRegra},
    {"cpf_formatar", cpfFormatar},
    {"cnpj_limpar", cnpjLimparRegra},
    {"cnpj_formatar", cnpjFormatar},
    {"cep_limpar", cepLimparRegra},
    {"telefone_limpar", telefoneLimparRegra},
    {"telefone_e164", telefoneE164},
    {"telefone_nono_digito", telefoneNonoDigito},
    {"email_normalizar", emailNormalizarRegra},
    {"email_corrigir_dominio", emailCorrigirRegra},
    {"extrair_email", extrairEmail},
    {"extrair_telefone", extrairTelefone},
    {"placa_normalizar", placaNormalizar},
    {"booleano", booleanoRegra},
    {"uf_normalizar", ufNormalizarRegra},
    {"de_para", dePara},
    {"condicional", condicional},
    {"json_valor", jsonValor},
};

}  // namespace

std::span<const RegraNomeada> regrasDeDocumento() { return kRegras; }
