/*
 * Derives a display label and a list of synonyms from a field key. Both results start from
 * palavrasDaChave, which cuts the key into lower-case words; the tables above it are written in
 * lower case so they can be compared with those words directly. rotuloDoCampo rewrites the words
 * one by one, while aliasesDoCampo collects variants of them and drops repeats. The shared tables
 * are read-only.
 */
#include "catalogo/rotulos.hpp"

#include <algorithm>
#include <array>
#include <ranges>
#include <utility>

namespace {

// Plain range tests ignore the locale and are false for the bytes of accented UTF-8 letters, so
// the case conversions below leave those letters untouched.
bool ehMaiuscula(char c) { return c >= 'A' && c <= 'Z'; }
bool ehMinuscula(char c) { return c >= 'a' && c <= 'z'; }

char paraMinuscula(char c) { return ehMaiuscula(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char paraMaiuscula(char c) { return ehMinuscula(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// Os rótulos gerados só têm maiúsculas ASCII (as chaves são ASCII e as
// palavras acrescentadas pelas regras começam por letra ASCII); as exceções
// escritas à mão seguem a mesma forma. Por isso basta a caixa ASCII aqui.
std::string minusculasAscii(std::string_view s) {
    std::string r(s);
    std::ranges::transform(r, r.begin(), paraMinuscula);
    return r;
}

std::string maiusculasAscii(std::string_view s) {
    std::string r(s);
    std::ranges::transform(r, r.begin(), paraMaiuscula);
    return r;
}

bool temMaiuscula(std::string_view chave) { return std::ranges::any_of(chave, ehMaiuscula); }

std::string juntar(const std::vector<std::string>& palavras) {
    std::string r;
    for (const auto& p : palavras) {
        if (!r.empty()) r += ' ';
        r += p;
    }
    return r;
}

// Palavras sem "id" final e sem "is" inicial.
std::vector<std::string> semIdFinalNemIsInicial(std::vector<std::string> palavras) {
    // The final "id" goes first, and emptiness is tested again because the key "id" has no words
    // left at that point. "is", "parceiro", "id" becomes "parceiro". The argument is a copy, so
    // the caller keeps its full word list.
    if (!palavras.empty() && palavras.back() == "id") palavras.pop_back();
    if (!palavras.empty() && palavras.front() == "is") palavras.erase(palavras.begin());
    return palavras;
}

// Entries must be in lower case to match the split words. The array size is part of the type and
// has to grow with the list.
constexpr std::array<std::string_view, 23> siglas = {
    "cpf", "cnpj", "rg",  "cep",  "uf",   "url", "pcd", "sku",    "ncm",  "pix",  "cbo", "cfop",
    "cest", "cnj", "aso", "pcp",  "ctps", "iss", "pis", "cofins", "irpj", "csll", "inss",
};

// Consulted when the key is a single word: "codigo" gives "Código", but "codigo_turma" keeps the
// unaccented "Codigo turma".
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> chavesDePalavraUnica = {{
    {"descricao", "Descrição"},
    {"observacoes", "Observações"},
    {"codigo", "Código"},
    {"numero", "Número"},
    {"email", "E-mail"},
    {"endereco", "Endereço"},
}};

// Replacements apply to each word, so "qtd_max" becomes "Quantidade máximo". Each must begin with
// an ASCII letter, since rotuloDoCampo capitalises one byte.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> palavrasPorExtenso = {{
    {"max", "máximo"},
    {"min", "mínimo"},
    {"qtd", "quantidade"},
    {"num", "número"},
    {"obs", "observações"},
    {"bom", "estrutura"},
}};

struct SinonimosComuns {
    std::string_view chave;
    std::vector<std::string_view> sinonimos;
};

// The table is built on the first call, and C++ makes that initialisation safe between threads.
// Its string views point to literals, so they stay valid.
const std::vector<SinonimosComuns>& sinonimosComuns() {
    static const std::vector<SinonimosComuns> tabela = {
        {"descricao", {"detalhes", "observacao"}},
        {"nome", {"descricao", "titulo", "razao social"}},
        {"status", {"situacao", "estado do registro"}},
        {"observacoes", {"obs", "anotacoes"}},
        {"codigo", {"cod", "id externo", "referencia"}},
        {"valor", {"preco", "total"}},
        {"estado", {"uf"}},
        {"cep", {"codigo postal"}},
        {"telefone", {"fone", "tel", "contato"}},
        {"email", {"correio eletronico"}},
        {"data_nascimento", {"nascimento", "data de nascimento", "dt nascimento"}},
        {"data_vencimento", {"vencimento", "data de vencimento", "venc"}},
        {"nome_completo", {"nome", "razao social"}},
        {"cpf", {"documento", "cpf do titular"}},
        {"quantidade", {"qtd", "qtde"}},
        {"cnpj", {"documento", "cnpj da empresa"}},
        {"data_pagamento", {"pagamento", "data de pagamento", "pago em"}},
        {"celular", {"whatsapp", "movel"}},
    };
    return tabela;
}

}  // namespace

std::vector<std::string> palavrasDaChave(std::string_view chave) {
    // Capitals split words only when lower-case letters are present too; otherwise "CNPJ" would
    // fall apart into four letters.
    const bool mista = temMaiuscula(chave) && std::ranges::any_of(chave, ehMinuscula);
    std::vector<std::string> palavras;
    std::string atual;
    // Ends the current word. Empty words are dropped, so leading, trailing or doubled "_" add
    // nothing.
    auto fechar = [&] {
        if (!atual.empty()) palavras.push_back(minusculasAscii(atual));
        atual.clear();
    };
    for (const char c : chave) {
        if (c == '_') {
            fechar();
            continue;
        }
        // Each capital opens a word in a mixed key, so consecutive capitals become one-letter
        // words.
        if (mista && ehMaiuscula(c)) fechar();
        atual += c;
    }
    // The last word has no separator after it and would be lost without this call.
    fechar();
    return palavras;
}

std::string rotuloDoCampo(std::string_view chave) {
    const auto palavras = palavrasDaChave(chave);
    if (palavras.size() == 1) {
        for (const auto& [palavra, rotulo] : chavesDePalavraUnica) {
            if (palavras.front() == palavra) return std::string(rotulo);
        }
    }
    std::vector<std::string> partes;
    for (std::size_t i = 0; i < palavras.size(); ++i) {
        const auto& p = palavras[i];
        // "id" is dropped at any position, unlike in semIdFinalNemIsInicial, which removes it at
        // the end; "is" is dropped at the start in both.
        if (p == "id" || (i == 0 && p == "is")) continue;
        if (std::ranges::find(siglas, p) != siglas.end()) {
            partes.push_back(maiusculasAscii(p));
            continue;
        }
        const auto extenso = std::ranges::find(palavrasPorExtenso, p,
                                               &std::pair<std::string_view, std::string_view>::first);
        partes.emplace_back(extenso != palavrasPorExtenso.end() ? std::string(extenso->second) : p);
    }
    std::string rotulo = juntar(partes);
    // A key such as "id" loses all its words, so the key itself is returned. This also protects
    // the access to rotulo[0] below.
    if (rotulo.empty()) return std::string(chave);
    rotulo[0] = paraMaiuscula(rotulo[0]);
    return rotulo;
}

std::vector<std::string> aliasesDoCampo(std::string_view chave, std::string_view rotulo) {
    std::vector<std::string> aliases;
    // Keeps the first occurrence of each text, so the order of the calls below is the order of the
    // result. Empty texts, such as "id" after trimming, are ignored.
    auto acrescentar = [&](std::string s) {
        if (!s.empty() && std::ranges::find(aliases, s) == aliases.end()) aliases.push_back(std::move(s));
    };
    acrescentar(std::string(chave));
    const auto palavras = palavrasDaChave(chave);

    // A key with any capital gets at most two synonyms: "ParceiroId" gives "ParceiroId" and
    // "parceiro". The label, the common synonyms and the reversed form apply to all-lower-case
    // keys.
    if (temMaiuscula(chave)) {
        const bool recorta = (palavras.size() > 1 && palavras.back() == "id") ||
                             (palavras.size() > 1 && palavras.front() == "is");
        acrescentar(juntar(recorta ? semIdFinalNemIsInicial(palavras) : palavras));
        return aliases;
    }

    // With key "turma_id" and label "Turma" the result is "turma_id", "turma id", "turma", "id
    // turma"; the lower-case label repeats "turma" and is discarded.
    acrescentar(juntar(palavras));
    acrescentar(juntar(semIdFinalNemIsInicial(palavras)));
    acrescentar(minusculasAscii(rotulo));
    // The whole key must match, so "status" receives the common synonyms and "status_pedido" does
    // not.
    for (const auto& comum : sinonimosComuns()) {
        if (comum.chave != chave) continue;
        for (const auto s : comum.sinonimos) acrescentar(std::string(s));
    }
    if (palavras.size() >= 2) {
        acrescentar(juntar(std::vector<std::string>(palavras.rbegin(), palavras.rend())));
    }
    return aliases;
}
