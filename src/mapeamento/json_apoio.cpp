/*
 * Reads JSON values into optionals in two layers: comoInteiro and comoTexto convert a single
 * value, while the lookups by key find a member first and then check its type. Integer lookup
 * reuses the numeric conversion, but text and boolean lookups accept only their exact JSON type.
 */
#include "mapeamento/json_apoio.hpp"

#include <cmath>

#include "comum/numero_texto.hpp"

namespace json_apoio {

std::optional<std::int64_t> comoInteiro(const Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // A float counts as an integer only without a fraction: 3.0 gives 3, 3.5 gives nullopt.
        // The limit stays below 2^53, where a double still holds each integer exactly, and keeps
        // the cast in range.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::string> comoTexto(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return std::string(v.get<bool>() ? "true" : "false");
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
    if (v.is_number_float()) return textoDeNumero(v.get<double>());
    return std::nullopt;
}

std::optional<std::int64_t> inteiro(const Json& objeto, std::string_view chave) {
    const auto it = objeto.find(std::string(chave));
    return it == objeto.end() ? std::nullopt : comoInteiro(*it);
}

std::optional<std::string> texto(const Json& objeto, std::string_view chave) {
    const auto it = objeto.find(std::string(chave));
    // Stricter than comoTexto: the number 5 stored under a text key is ignored, not turned into
    // "5".
    if (it == objeto.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> booleano(const Json& objeto, std::string_view chave) {
    const auto it = objeto.find(std::string(chave));
    if (it == objeto.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

}  // namespace json_apoio
