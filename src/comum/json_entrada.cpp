/*
 * Two stateless checks on JSON input: a single pass that measures bracket nesting on the raw text,
 * and a strict conversion of a parsed value to a 64-bit id.
 */
#include "comum/json_entrada.hpp"

#include <algorithm>
#include <cmath>

int profundidadeJson(std::string_view texto) {
    int atual = 0, maxima = 0;
    bool emTexto = false, escape = false;
    for (const char c : texto) {
        if (emTexto) {
            // Whatever follows a backslash is consumed unseen, so an escaped quote does not end
            // the string.
            if (escape) escape = false;
            else if (c == '\\') escape = true;
            else if (c == '"') emTexto = false;
        } else if (c == '"') {
            emTexto = true;
        } else if (c == '[' || c == '{') {
            maxima = std::max(maxima, ++atual);
        } else if (c == ']' || c == '}') {
            --atual;
        }
    }
    return maxima;
}

std::optional<std::int64_t> idInteiroDeJson(const Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15) return static_cast<std::int64_t>(d);
        return std::nullopt;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // Eighteen digits stay below 10^18, inside the int64 range, so stoll cannot overflow.
        if (s.empty() || s.size() > 18) return std::nullopt;
        for (char c : s)
            if (c < '0' || c > '9') return std::nullopt;
        return std::stoll(s);
    }
    return std::nullopt;
}
