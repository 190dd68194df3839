// Texto de erro de um corpo de resposta da API.
#include <string>

#include "api/cliente_api.hpp"

namespace {

// Texto de um valor como o JavaScript o escreve ao interpolar: texto como
// está, número na forma decimal, objeto como "[object Object]", lista com os
// elementos unidos por vírgula (null vira vazio).
std::string textoInterpolado(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "null";
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number()) return v.dump();
    if (v.is_object()) return "[object Object]";
    std::string r;
    bool primeiro = true;
    for (const auto& e : v) {
        if (!primeiro) r += ',';
        primeiro = false;
        // A null element adds nothing but its comma stays, so [1,null,2] gives "1,,2", while a
        // null passed directly gives "null".
        if (!e.is_null()) r += textoInterpolado(e);
    }
    return r;
}

std::string jsonCompacto(const Json& v) {
    // The replace handler substitutes invalid UTF-8; the default one would throw while an error
    // message is being assembled.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Membro de objeto que seja texto não vazio.
const Json* textoNaoVazio(const Json& obj, const char* nome) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(nome);
    if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return nullptr;
    // The pointer refers into obj, so it is valid only while that object lives unchanged.
    return &*it;
}

}  // namespace

// Sources are tried in a fixed order: a body that is itself text, then the direct message fields,
// then "errors".
std::optional<std::string> extrairMensagemErro(const Json& corpo) {
    if (corpo.is_null()) return std::nullopt;
    if (corpo.is_string()) return corpo.get<std::string>();
    if (!corpo.is_object()) return std::nullopt;
    for (const char* nome : {"message", "error", "mensagem"}) {
        auto it = corpo.find(nome);
        // The first field holding a string wins, even an empty one; a field of another type is
        // passed over and the next name is tried.
        if (it != corpo.end() && it->is_string()) return it->get<std::string>();
    }
    auto errors = corpo.find("errors");
    if (errors == corpo.end() || errors->is_null()) return std::nullopt;
    if (errors->is_array() && !errors->empty()) {
        std::string r;
        bool primeiro = true;
        for (const auto& e : *errors) {
            if (!primeiro) r += "; ";
            primeiro = false;
            if (e.is_string()) {
                r += e.get<std::string>();
            } else if (auto m = textoNaoVazio(e, "message")) {
                r += m->get<std::string>();
            } else if (auto m2 = textoNaoVazio(e, "msg")) {
                r += m2->get<std::string>();
            } else {
                // Entries with no usable text are shown as JSON, so a null entry appears as
                // "null".
                r += jsonCompacto(e);
            }
        }
        return r;
    }
    // An empty array also arrives here, runs no iteration and returns an empty string rather than
    // nullopt.
    if (errors->is_object() || errors->is_array()) {
        std::string r;
        bool primeiro = true;
        // For {"email":["a","b"],"nome":"c"} the result is "email: a, b; nome: c".
        for (const auto& [chave, valor] : errors->items()) {
            if (!primeiro) r += "; ";
            primeiro = false;
            r += chave;
            r += ": ";
            if (valor.is_array()) {
                bool p2 = true;
                for (const auto& e : valor) {
                    if (!p2) r += ", ";
                    p2 = false;
                    if (!e.is_null()) r += textoInterpolado(e);
                }
            } else {
                r += textoInterpolado(valor);
            }
        }
        return r;
    }
    return std::nullopt;
}
