// O formato General: tenta o texto fixo com 12 casas e cai para 10 algarismos
// significativos ou para a notação exponencial quando passa de 11 caracteres.
#include "origem/planilha/formato_geral.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "comum/numero_texto.hpp"

namespace planilha {

namespace {

// Remove zeros finais da parte decimal (e o ponto, se nada sobrar).
std::string tirarDecimais(std::string o) {
    const auto p = o.find('.');
    if (p == std::string::npos || o.find('E') != std::string::npos || o.find('e') != std::string::npos) return o;
    std::size_t fim = o.size();
    while (fim > p + 1 && o[fim - 1] == '0') --fim;
    if (fim == p + 1) fim = p;
    o.resize(fim);
    return o;
}

// Mantissa sem zeros finais e expoente com pelo menos dois dígitos: 1.50000E+5 -> 1.5E+05.
std::string normalizarExpoente(std::string o) {
    const auto pe = o.find('E');
    if (pe == std::string::npos) return o;
    std::string m = o.substr(0, pe), x = o.substr(pe + 1);
    if (m.find('.') != std::string::npos) m = tirarDecimais(m);
    if (x.size() == 2) x = {x[0], '0', x[1]};  // E+5 -> E+05
    return m + "E" + x;
}

std::string expoentePequeno(double v) {
    const std::size_t w = v < 0 ? 12 : 11;
    std::string o = tirarDecimais(textoFixo(v, 12));
    if (o.size() <= w) return o;
    o = textoPrecisao(v, 10);
    if (o.size() <= w) return o;
    return textoExponencial(v, 5);
}

std::string expoenteGrande(double v) {
    std::string o = tirarDecimais(textoFixo(v, 11));
    if (o.size() > (v < 0 ? 12u : 11u) || o == "0" || o == "-0") return textoPrecisao(v, 6);
    return o;
}

}  // namespace

std::string textoGeral(double v) {
    if (!std::isfinite(v)) return textoDeNumero(v);
    if (v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v));
        return std::string(buf, r.ptr);
    }
    const int V = static_cast<int>(std::floor(std::log(std::fabs(v)) * 0.4342944819032518));
    std::string o;
    if (V >= -4 && V <= -1) o = textoPrecisao(v, 10 + V);
    else if (std::abs(V) <= 9) o = expoentePequeno(v);
    else if (V == 10) o = textoFixo(v, 10).substr(0, 12);
    else o = expoenteGrande(v);
    for (char& c : o)
        if (c == 'e') c = 'E';
    return tirarDecimais(normalizarExpoente(o));
}

bool textoGeralDireto(std::string_view s) {
    // -?(0|[1-9][0-9]*)(.[0-9]*[1-9])?, no máximo 11 caracteres, não "-0", e abaixo de 1
    // no máximo três zeros depois do ponto (dali para baixo o General usa expoente).
    if (s.empty() || s.size() > 11) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    const std::size_t ini = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    const std::size_t nInt = i - ini;
    if (nInt == 0 || (nInt > 1 && s[ini] == '0')) return false;
    if (i == s.size()) return !(ini == 1 && nInt == 1 && s[1] == '0');
    if (s[i] != '.' || i + 1 == s.size() || s.back() == '0') return false;
    const std::size_t ponto = i++;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i != s.size()) return false;
    if (nInt == 1 && s[ini] == '0') {
        std::size_t zeros = 0;
        while (s[ponto + 1 + zeros] == '0') ++zeros;
        if (zeros > 3) return false;
    }
    return true;
}

}  // namespace planilha
