// Parâmetros de tratativas com as conversões do JavaScript (String, parseFloat).
#include "valores/tratativas_parametros.hpp"

#include "comum/numero_texto.hpp"
#include "valores/numeros.hpp"

namespace {

// Looks up a parameter by name and converts it to text, number or boolean by JavaScript-like
// rules. The public functions all start from this lookup, which returns a null pointer for an
// absent name, a JSON null or parameters that aren't an object, so these cases share the caller's
// default. The pointer refers to the caller's JSON and is valid only as long as that lives.
const Json* buscar(const Json& params, std::string_view nome) {
    if (!params.is_object()) return nullptr;
    const auto it = params.find(std::string(nome));
    if (it == params.end() || it->is_null()) return nullptr;
    return &*it;
}

// String(valor) do JavaScript para o que um JSON guarda.
std::string comoTextoJs(const Json& v) {
    switch (v.type()) {
        case Json::value_t::string: return v.get<std::string>();
        case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return textoDeNumero(v.get<double>());
        case Json::value_t::array: {
            std::string s;
            bool primeiro = true;
            for (const Json& item : v) {
                if (!primeiro) s += ',';
                primeiro = false;
                // A null item adds no text but keeps its comma: [1,null,2] becomes "1,,2".
                if (!item.is_null()) s += comoTextoJs(item);
            }
            return s;
        }
        case Json::value_t::object: return "[object Object]";
        default: return "";
    }
}

}  // namespace

std::string paramTexto(const Json& params, std::string_view nome, std::string_view padrao) {
    const Json* v = buscar(params, nome);
    return v ? comoTextoJs(*v) : std::string(padrao);
}

// Lets the caller tell an absent parameter from one that holds empty text.
std::optional<std::string> paramTextoOpcional(const Json& params, std::string_view nome) {
    const Json* v = buscar(params, nome);
    if (!v) return std::nullopt;
    return comoTextoJs(*v);
}

double paramNumero(const Json& params, std::string_view nome, double padrao) {
    const Json* v = buscar(params, nome);
    if (!v) return padrao;
    if (v->is_number()) return v->get<double>();
    // Booleans, arrays and objects give the default here, although paramTexto would convert them.
    if (!v->is_string()) return padrao;
    std::string texto = v->get<std::string>();
    if (texto.empty()) return padrao;
    if (const auto virgula = texto.find(','); virgula != std::string::npos) texto[virgula] = '.';
    return lerNumeroInicial(texto).value_or(padrao);
}

bool paramBooleano(const Json& params, std::string_view nome, bool padrao) {
    const Json* v = buscar(params, nome);
    if (!v) return padrao;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() == 1;
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        return s == "true" || s == "1";
    }
    // An array or object is present, so it counts as false and not as the default.
    return false;
}
