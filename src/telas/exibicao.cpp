/*
 * Turns user and address data into the strings the interface shows. nomeExibicao reads a JSON user
 * through campoTexto, which reduces missing and mistyped fields to an empty string, so each
 * fallback is a plain empty test. iniciais splits a name with palavras and cuts it with prefixo,
 * while enderecoPainel supplies the base that urlAbsoluta uses by default.
 */
#include "telas/exibicao.hpp"

#include <cstdlib>
#include <vector>

#include "api/enderecos_api.hpp"
#include "comum/texto.hpp"

namespace {

// Primeiros `n` pontos de código de um texto UTF-8.
std::string prefixo(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (i < s.size() && n > 0) {
        // The lead byte is taken first, then its continuation bytes (10xxxxxx), so a cut never
        // splits a valid character: for "Élan" and n = 1, i stops at 2 because É takes two bytes.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return std::string(s.substr(0, i));
}

// Palavras separadas por brancos (os da lista Unicode das regras de texto).
std::vector<std::string> palavras(std::string_view s) {
    std::vector<std::string> r;
    std::u16string u = paraUtf16(s);
    std::u16string atual;
    for (char16_t c : u) {
        if (ehEspacoBranco(c)) {
            if (!atual.empty()) r.push_back(deUtf16(atual));
            atual.clear();
        } else {
            atual += c;
        }
    }
    if (!atual.empty()) r.push_back(deUtf16(atual));
    return r;
}

}  // namespace

std::string campoTexto(const Json& o, const char* nome) {
    if (!o.is_object()) return {};
    auto it = o.find(nome);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string nomeExibicao(const Json& user) {
    if (auto n = campoTexto(user, "name"); !n.empty()) return n;
    std::string completo = campoTexto(user, "first_name");
    if (auto s = campoTexto(user, "last_name"); !s.empty()) completo += (completo.empty() ? "" : " ") + s;
    if (!completo.empty()) return completo;
    if (auto u = campoTexto(user, "username"); !u.empty()) return u;
    return "Usuário";
}

std::string iniciais(std::string_view nome) {
    auto p = palavras(aparar(nome));
    if (p.empty()) return "?";
    // Middle words are ignored: "Ana de Souza" gives "A" + "S", while "Maria" alone gives "Ma",
    // raised to "MA" below.
    std::string r = p.size() == 1 ? prefixo(p[0], 2) : prefixo(p.front(), 1) + prefixo(p.back(), 1);
    return maiusculas(r);
}

std::string enderecoPainel() {
    const char* v = std::getenv("ROZIDUREVO_PAINEL_URL");
    // A variable that is set but empty counts as unset.
    std::string r = v && *v ? std::string(v) : "https://painel." + std::string(dominioFabricante());
    while (!r.empty() && r.back() == '/') r.pop_back();
    return r;
}

std::optional<std::string> urlAbsoluta(std::string_view caminho, std::string_view painel) {
    if (caminho.empty()) return std::nullopt;
    if (caminho.starts_with("http://") || caminho.starts_with("https://")) return std::string(caminho);
    std::string r(painel);
    if (!caminho.starts_with('/')) r += '/';
    return r + std::string(caminho);
}
