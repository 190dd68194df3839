/*
 * Finds and replaces headers in an ordered list of pairs, folding only ASCII letters so that the
 * locale plays no part.
 */
#include "api/transporte_http.hpp"

bool mesmoNomeCabecalho(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<std::string> acharCabecalho(const CabecalhosHttp& cabecalhos, std::string_view nome) {
    // When a name is repeated, the first entry wins.
    for (const auto& [n, v] : cabecalhos)
        if (mesmoNomeCabecalho(n, nome)) return v;
    return std::nullopt;
}

void definirCabecalho(CabecalhosHttp& cabecalhos, std::string_view nome, std::string valor) {
    // Removes all entries with this name, then appends one, so a replaced header moves to the end.
    std::erase_if(cabecalhos, [&](const auto& c) { return mesmoNomeCabecalho(c.first, nome); });
    cabecalhos.emplace_back(std::string(nome), std::move(valor));
}
