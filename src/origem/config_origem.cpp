/*
 * Converts source options and facts to JSON, reads the options back, merges one set of options
 * over another and builds the starting set for a chosen path. Presence carries the meaning: an
 * absent optional writes no key, an unusable key reads back as absent, and a merge then leaves the
 * base value alone. The member list is spelled out separately in the merge, the reader and the
 * writer, so a new option must be added to all three or it is silently lost on one of those paths.
 */
#include "origem/config_origem.hpp"

#include <cstdint>

#include "origem/formato.hpp"

namespace {

// A present value wins even when it is an empty string, false or 0; only absence keeps the old
// one.
template <class T>
void copiarSe(std::optional<T>& destino, const std::optional<T>& origem) {
    if (origem) destino = origem;
}

// A value of another type counts as absent: the number 5 under a text key is dropped, not turned
// into "5".
std::optional<std::string> texto(const Json& j, const char* chave) {
    auto it = j.find(chave);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> inteiro(const Json& j, const char* chave) {
    auto it = j.find(chave);
    if (it == j.end()) return std::nullopt;
    // Fora da faixa de int64 (1e300, 2^64-1) o valor é ignorado, como um texto.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(it->get<std::uint64_t>()))
                   : std::nullopt;
    // This test is also true for unsigned values, so the unsigned branch must come first;
    // otherwise 2^64-1 would get here and come out as -1.
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // The limits sit just inside the int64 range, because casting a double beyond it is
        // undefined. The negated form also rejects NaN, which fails both comparisons. The cast
        // drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
        if (!(d > -9.2e18 && d < 9.2e18)) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<bool> logico(const Json& j, const char* chave) {
    auto it = j.find(chave);
    if (it == j.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

template <class T>
void poe(Json& j, const char* chave, const std::optional<T>& v) {
    if (v) j[chave] = *v;
}

}  // namespace

// Lists and nested records are replaced whole: two columns in `sobre` take the place of five in
// `base`, with no merging column by column.
void mesclarConfig(ConfigOrigem& base, const ConfigOrigem& sobre) {
    copiarSe(base.formato, sobre.formato);
    copiarSe(base.caminho, sobre.caminho);
    copiarSe(base.nome, sobre.nome);
    copiarSe(base.tamanho, sobre.tamanho);
    copiarSe(base.encoding, sobre.encoding);
    copiarSe(base.delimitador, sobre.delimitador);
    copiarSe(base.aspas, sobre.aspas);
    copiarSe(base.aspasDobradas, sobre.aspasDobradas);
    copiarSe(base.linhaCabecalho, sobre.linhaCabecalho);
    copiarSe(base.pularApos, sobre.pularApos);
    copiarSe(base.pularFim, sobre.pularFim);
    copiarSe(base.ignorarVazias, sobre.ignorarVazias);
    copiarSe(base.aba, sobre.aba);
    copiarSe(base.intervalo, sobre.intervalo);
    copiarSe(base.caminhoArray, sobre.caminhoArray);
    copiarSe(base.colunasPosicionais, sobre.colunasPosicionais);
    copiarSe(base.filtroRegistro, sobre.filtroRegistro);
}

ConfigOrigem configOrigemDeJson(const Json& j) {
    ConfigOrigem c;
    if (!j.is_object()) return c;
    c.formato = texto(j, "formato");
    c.caminho = texto(j, "caminho");
    c.nome = texto(j, "nome");
    c.tamanho = inteiro(j, "tamanho");
    c.encoding = texto(j, "encoding");
    c.delimitador = texto(j, "delimitador");
    c.aspas = texto(j, "aspas");
    c.aspasDobradas = logico(j, "aspasDobradas");
    c.linhaCabecalho = inteiro(j, "linhaCabecalho");
    c.pularApos = inteiro(j, "pularApos");
    c.pularFim = inteiro(j, "pularFim");
    c.ignorarVazias = logico(j, "ignorarVazias");
    c.aba = texto(j, "aba");
    c.intervalo = texto(j, "intervalo");
    c.caminhoArray = texto(j, "caminhoArray");
    // An empty array still yields a present, empty list, which replaces the base list in a merge,
    // while a missing key does not.
    if (auto it = j.find("colunasPosicionais"); it != j.end() && it->is_array()) {
        std::vector<ColunaPosicional> colunas;
        for (const auto& item : *it) {
            // Skipped items leave no gap, so a column's index here can be lower than in the JSON
            // array.
            if (!item.is_object()) continue;
            ColunaPosicional col;
            col.nome = texto(item, "nome").value_or("");
            col.inicio = inteiro(item, "inicio").value_or(1);
            col.tamanho = inteiro(item, "tamanho").value_or(0);
            // Left absent instead of filled with its default, so that paraJson writes the key back
            // only when it was given.
            col.trim = logico(item, "trim");
            col.decimaisImplicitas = inteiro(item, "decimaisImplicitas");
            colunas.push_back(std::move(col));
        }
        c.colunasPosicionais = std::move(colunas);
    }
    if (auto it = j.find("filtroRegistro"); it != j.end() && it->is_object()) {
        FiltroRegistro f;
        f.inicio = inteiro(*it, "inicio").value_or(1);
        f.tamanho = inteiro(*it, "tamanho").value_or(0);
        f.valor = texto(*it, "valor").value_or("");
        c.filtroRegistro = f;
    }
    return c;
}

Json paraJson(const ColunaPosicional& c) {
    Json j = Json::object();
    j["nome"] = c.nome;
    j["inicio"] = c.inicio;
    j["tamanho"] = c.tamanho;
    poe(j, "trim", c.trim);
    poe(j, "decimaisImplicitas", c.decimaisImplicitas);
    return j;
}

Json paraJson(const ConfigOrigem& c) {
    Json j = Json::object();
    poe(j, "formato", c.formato);
    poe(j, "caminho", c.caminho);
    poe(j, "nome", c.nome);
    poe(j, "tamanho", c.tamanho);
    poe(j, "encoding", c.encoding);
    poe(j, "delimitador", c.delimitador);
    poe(j, "aspas", c.aspas);
    poe(j, "aspasDobradas", c.aspasDobradas);
    poe(j, "linhaCabecalho", c.linhaCabecalho);
    poe(j, "pularApos", c.pularApos);
    poe(j, "pularFim", c.pularFim);
    poe(j, "ignorarVazias", c.ignorarVazias);
    poe(j, "aba", c.aba);
    poe(j, "intervalo", c.intervalo);
    poe(j, "caminhoArray", c.caminhoArray);
    if (c.colunasPosicionais) {
        Json lista = Json::array();
        for (const auto& col : *c.colunasPosicionais) lista.push_back(paraJson(col));
        j["colunasPosicionais"] = std::move(lista);
    }
    if (c.filtroRegistro) {
        j["filtroRegistro"] = Json{{"inicio", c.filtroRegistro->inicio},
                                   {"tamanho", c.filtroRegistro->tamanho},
                                   {"valor", c.filtroRegistro->valor}};
    }
    return j;
}

Json paraJson(const InfoOrigem& i) {
    Json j = Json::object();
    j["nome"] = i.nome;
    j["tamanho"] = i.tamanho;
    j["encoding"] = i.encoding;
    j["formato"] = i.formato;
    // No key is written for an empty list, here and for linhasInvalidas, so a consumer must read a
    // missing key as "none".
    if (!i.abas.empty()) j["abas"] = i.abas;
    poe(j, "delimitador", i.delimitador);
    j["totalLinhas"] = i.totalLinhas;
    j["estimado"] = i.estimado;
    if (!i.linhasInvalidas.empty()) j["linhasInvalidas"] = i.linhasInvalidas;
    return j;
}

ConfigOrigem configInicial(const std::string& caminho, std::int64_t tamanho) {
    ConfigOrigem c;
    // Both separators count, whatever the platform: "C:\dados/vendas.csv" gives "vendas.csv". A
    // path ending in a separator gives an empty name.
    auto barra = caminho.find_last_of("/\\");
    std::string nome = barra == std::string::npos ? caminho : caminho.substr(barra + 1);
    c.formato = formatoPorExtensao(nome);
    c.caminho = caminho;
    c.nome = nome;
    c.tamanho = tamanho;
    // These are set values, not absent ones. Passed as `sobre` to mesclarConfig they would
    // overwrite the other side, so this config belongs underneath, as the base.
    c.linhaCabecalho = 1;
    c.ignorarVazias = true;
    return c;
}
