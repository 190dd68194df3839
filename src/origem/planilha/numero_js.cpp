/*
 * Turns doubles into decimal text by taking digits from std::to_chars and then rounding them and
 * placing the point by hand. The two rounding helpers work on magnitudes, so the public functions
 * deal with the sign, NaN and infinity before calling them. textoGeral sits on top: it picks a
 * precision from the size of the number, formats through the js functions and normalises the
 * exponent. textoGeralDireto converts nothing and judges only the shape of a text.
 */
#include "origem/planilha/numero_js.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace planilha {

namespace {

// Dígitos significativos de a (> 0, finito) arredondados para `sig` dígitos,
// empate para cima: a ≈ 0.d1d2... × 10^(e+1), isto é, d1.d2... × 10^e.
void significativos(double a, int sig, std::string& dig, int& e) {
    char buf[160];
    // Asks for 20 digits more than `sig`, so that dig[sig], the first one dropped, settles the
    // rounding here. Left to itself, to_chars would send an exact tie to the even digit.
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1 + 20);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto pe = s.find('e');
    e = std::atoi(std::string(s.substr(pe + 1)).c_str());
    dig.clear();
    for (char c : s.substr(0, pe))
        if (c != '.') dig += c;
    const bool sobe = dig[static_cast<std::size_t>(sig)] >= '5';
    dig.resize(static_cast<std::size_t>(sig));
    if (sobe) {
        int i = sig - 1;
        while (i >= 0 && dig[static_cast<std::size_t>(i)] == '9') dig[static_cast<std::size_t>(i--)] = '0';
        // All kept digits were 9. 9.99 at two digits goes "99", "00", "100", then "10" with e
        // raised by one, so the length stays `sig`.
        if (i < 0) {
            dig.insert(dig.begin(), '1');
            dig.pop_back();
            ++e;
        } else {
            ++dig[static_cast<std::size_t>(i)];
        }
    }
}

std::string fixoPositivo(double a, int casas) {
    char buf[512];
    // Sem empate possível (a·2^(casas+1) não inteiro), o arredondamento exato basta.
    const double teste = std::ldexp(a, casas + 1);
    if (casas < 60 && teste != std::floor(teste)) {
        auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, casas);
        return std::string(buf, r.ptr);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, casas + 20);
    std::string s(buf, r.ptr);
    const auto ponto = s.find('.');
    const bool sobe = s[ponto + static_cast<std::size_t>(casas) + 1] >= '5';
    s.resize(casas == 0 ? ponto : ponto + 1 + static_cast<std::size_t>(casas));
    if (sobe) {
        int i = static_cast<int>(s.size()) - 1;
        for (; i >= 0; --i) {
            char& c = s[static_cast<std::size_t>(i)];
            if (c == '.') continue;
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                break;
            }
        }
        // The carry ran past the first digit: 9.5 with casas 0 becomes "9", then "0", then "10".
        if (i < 0) s.insert(s.begin(), '1');
    }
    return s;
}

}  // namespace

std::string jsToString(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    if (v == 0) return "0";
    std::string sinal = v < 0 ? "-" : "";
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto pe = s.find('e');
    const int e = std::atoi(std::string(s.substr(pe + 1)).c_str());
    std::string dig;
    for (char c : s.substr(0, pe))
        if (c != '.') dig += c;
    // k counts the digits and n is where the point falls among them. 1234.5 has digits "12345" and
    // n = 4, hence "1234.5"; 1e20 has n = 21 and is padded with zeros; 1e21 has n = 22 and 1e-7
    // has n = -6, so both fall through to the exponent form.
    const int k = static_cast<int>(dig.size()), n = e + 1;
    if (k <= n && n <= 21) return sinal + dig + std::string(static_cast<std::size_t>(n - k), '0');
    if (0 < n && n <= 21) return sinal + dig.substr(0, static_cast<std::size_t>(n)) + "." + dig.substr(static_cast<std::size_t>(n));
    if (-6 < n && n <= 0) return sinal + "0." + std::string(static_cast<std::size_t>(-n), '0') + dig;
    std::string m = dig.substr(0, 1);
    if (k > 1) m += "." + dig.substr(1);
    return sinal + m + "e" + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
}

std::string jsToFixed(double v, int casas) {
    if (!std::isfinite(v) || std::fabs(v) >= 1e21) return jsToString(v);
    std::string s = fixoPositivo(std::fabs(v), casas);
    // A negative value that rounds to zero keeps its sign: -0.001 with two places gives "-0.00".
    // Negative zero is not below 0 and gets none.
    return v < 0 ? "-" + s : s;
}

std::string decimalFixo(double v, int casas) {
    if (!std::isfinite(v)) return jsToString(v);
    std::string s = fixoPositivo(std::fabs(v), casas);
    return v < 0 ? "-" + s : s;
}

std::string jsToExponential(double v, int casas) {
    if (!std::isfinite(v)) return jsToString(v);
    std::string sinal = v < 0 ? "-" : "";
    std::string dig;
    int e = 0;
    if (v == 0) {
        // Zero has no leading significant digit to scale by, and significativos requires a > 0.
        dig.assign(static_cast<std::size_t>(casas) + 1, '0');
    } else {
        significativos(std::fabs(v), casas + 1, dig, e);
    }
    std::string m = dig.substr(0, 1);
    if (casas > 0) m += "." + dig.substr(1);
    return sinal + m + "e" + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
}

std::string jsToPrecision(double v, int p) {
    if (!std::isfinite(v)) return jsToString(v);
    std::string sinal = v < 0 ? "-" : "";
    std::string dig;
    int e = 0;
    if (v == 0) {
        dig.assign(static_cast<std::size_t>(p), '0');
    } else {
        significativos(std::fabs(v), p, dig, e);
    }
    // e is read after rounding. 999.9 with p = 3 becomes "100" with e = 3, so it prints as
    // "1.00e+3" and not as a four-digit integer.
    if (e < -6 || e >= p) {
        std::string m = dig.substr(0, 1);
        if (p > 1) m += "." + dig.substr(1);
        return sinal + m + "e" + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
    }
    if (e == p - 1) return sinal + dig;
    if (e >= 0) return sinal + dig.substr(0, static_cast<std::size_t>(e) + 1) + "." + dig.substr(static_cast<std::size_t>(e) + 1);
    return sinal + "0." + std::string(static_cast<std::size_t>(-(e + 1)), '0') + dig;
}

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
    // Finds only a capital E, so textoGeral must replace 'e' before calling this.
    const auto pe = o.find('E');
    if (pe == std::string::npos) return o;
    std::string m = o.substr(0, pe), x = o.substr(pe + 1);
    if (m.find('.') != std::string::npos) m = tirarDecimais(m);
    if (x.size() == 2) x.insert(1, "0");
    return m + "E" + x;
}

// Tries three forms from most to least exact and keeps the first that fits 11 characters, not
// counting the minus sign. 0.0000123456 takes 12 characters as a decimal and more with 10
// significant digits, so it ends as 1.23456e-5.
std::string expoentePequeno(double v) {
    const std::size_t w = v < 0 ? 12 : 11;
    std::string o = tirarDecimais(jsToFixed(v, 12));
    if (o.size() <= w) return o;
    o = jsToPrecision(v, 10);
    if (o.size() <= w) return o;
    return jsToExponential(v, 5);
}

std::string expoenteGrande(double v) {
    std::string o = tirarDecimais(jsToFixed(v, 11));
    // A tiny value such as 1e-12 vanishes at 11 places; the "0" and "-0" tests send it to the
    // exponent form instead of showing zero.
    if (o.size() > (v < 0 ? 12u : 11u) || o == "0" || o == "-0") return jsToPrecision(v, 6);
    return o;
}

}  // namespace

std::string textoGeral(double v) {
    if (!std::isfinite(v)) return jsToString(v);
    if (v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v));
        return std::string(buf, r.ptr);
    }
    // Decimal exponent of v. Zero never reaches the logarithm, because the integer branch above
    // has already returned.
    const int V = static_cast<int>(std::floor(std::log(std::fabs(v)) * 0.4342944819032518));
    std::string o;
    // 10 + V digits make the unsigned text exactly 11 characters: 0.0123 has V = -2, so "0." plus
    // one zero plus 8 digits. For V = 10 the text is cut, not rounded, at 12 characters, and a
    // point left at the end is removed by tirarDecimais.
    if (V >= -4 && V <= -1) o = jsToPrecision(v, 10 + V);
    else if (std::abs(V) <= 9) o = expoentePequeno(v);
    else if (V == 10) o = jsToFixed(v, 10).substr(0, 12);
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
