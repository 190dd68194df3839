// Serialização no estilo do JSON.stringify.
#include "valores/json_js.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "comum/json_entrada.hpp"
#include "comum/numero_texto.hpp"

namespace {

// Writes JSON values as compact text the way JavaScript would, and reads JSON text under a nesting
// limit. escrever walks a value recursively, appending to one shared string, and uses
// escreverTexto for both strings and object keys. Object keys that are array indices come first,
// in numeric order, as ehIndiceArray and valorIndice determine. lerJsonJs gives no value instead
// of throwing when it refuses a text.
void escreverTexto(std::string& saida, const std::string& s) {
    saida.push_back('"');
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': saida += "\\\""; break;
            case '\\': saida += "\\\\"; break;
            case '\b': saida += "\\b"; break;
            case '\f': saida += "\\f"; break;
            case '\n': saida += "\\n"; break;
            case '\r': saida += "\\r"; break;
            case '\t': saida += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    saida += buf;
                } else {
                    saida.push_back(ch);
                }
        }
    }
    saida.push_back('"');
}

// Meant for keys of at most ten digits, which fit in 64 bits; ehIndiceArray checks that before
// calling it.
uint64_t valorIndice(std::string_view chave) {
    uint64_t v = 0;
    std::from_chars(chave.data(), chave.data() + chave.size(), v);
    return v;
}

void escrever(std::string& saida, const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: saida += "null"; break;
        case Json::value_t::boolean: saida += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            // Integers pass through double as well, since JavaScript has a single number type:
            // 9007199254740993 becomes 9007199254740992. Infinity and NaN have no JSON form and
            // are written as null.
            const double d = v.get<double>();
            saida += std::isfinite(d) ? textoDeNumero(d) : "null";
            break;
        }
        case Json::value_t::string: escreverTexto(saida, v.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            saida.push_back('[');
            bool primeiro = true;
            for (const Json& item : v) {
                if (!primeiro) saida.push_back(',');
                primeiro = false;
                escrever(saida, item);
            }
            saida.push_back(']');
            break;
        }
        case Json::value_t::object: {
            // Ordem das propriedades de um objeto JS: índices, depois o resto.
            std::vector<std::pair<uint64_t, Json::const_iterator>> indices;
            std::vector<Json::const_iterator> demais;
            for (auto it = v.begin(); it != v.end(); ++it) {
                // Keys "b", "10", "2" are written as "2", "10", "b": indices by value, not as
                // text, and the others in the order the object iterates them. Storing iterators
                // avoids copying the values and is valid because v is not modified.
                if (ehIndiceArray(it.key()))
                    indices.emplace_back(valorIndice(it.key()), it);
                else
                    demais.push_back(it);
            }
            std::stable_sort(indices.begin(), indices.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            saida.push_back('{');
            bool primeiro = true;
            auto membro = [&](Json::const_iterator it) {
                if (!primeiro) saida.push_back(',');
                primeiro = false;
                escreverTexto(saida, it.key());
                saida.push_back(':');
                escrever(saida, it.value());
            };
            for (const auto& par : indices) membro(par.second);
            for (const auto& it : demais) membro(it);
            saida.push_back('}');
            break;
        }
        // Kinds with no JSON text form, such as nlohmann's binary values, are written as null.
        default: saida += "null"; break;
    }
}

// A escrita é recursiva: um documento hostil não pode esgotar a pilha.
constexpr int kProfundidadeMaxima = 1000;

}  // namespace

// Accepts only the canonical form: "0" and "10" are indices, "01" and "-1" are not. The largest
// index is 4294967294, because 2^32 - 1 is the maximum array length in JavaScript. The length
// check comes first so that the conversion cannot overflow.
bool ehIndiceArray(std::string_view chave) {
    if (chave.empty() || chave.size() > 10) return false;
    if (chave.size() > 1 && chave[0] == '0') return false;
    for (char c : chave)
        if (c < '0' || c > '9') return false;
    return valorIndice(chave) < 4294967295ULL;
}

std::string jsonCompactoJs(const Json& valor) {
    std::string saida;
    // The recursion goes as deep as the value is nested; for values read by lerJsonJs that depth
    // is bounded there.
    escrever(saida, valor);
    return saida;
}

std::optional<Json> lerJsonJs(std::string_view texto) {
    // JSON.parse não aceita BOM nem comentários; o nlohmann pula um BOM UTF-8.
    if (texto.size() >= 3 && texto.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
    // Depth is measured on the text before parsing, so a document nested too deeply is refused
    // without building a value.
    if (profundidadeJson(texto) > kProfundidadeMaxima) return std::nullopt;
    // The last argument turns exceptions off, so malformed text yields a discarded value, which
    // the next check turns into nullopt.
    Json j = Json::parse(texto.begin(), texto.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}
