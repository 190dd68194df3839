// Conversões entre os tipos de valor das fórmulas e as 18 funções.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "valores/documentos.hpp"
#include "valores/expressao_interno.hpp"
#include "valores/limites.hpp"
#include "valores/numeros.hpp"
#include "comum/texto_utf8.hpp"
#include "valores/regex_js.hpp"

// Converts formula values between text, number and truth value, and implements the functions a
// formula can call. The evaluator passes each function a span over its arguments; arg supplies an
// empty value for a missing one, and the conversions then read it as empty text, 0 or false. Text
// positions and lengths are counted in UTF-16 units, not bytes. The kFuncoes table ties names to
// functions and feeds both the lookup at compile time and the list of names.
std::string comoTexto(const ValorExpressao& v) {
    if (const auto* t = std::get_if<std::string>(&v)) return *t;
    if (const auto* n = std::get_if<double>(&v)) return textoDeNumero(*n);
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "Sim" : "N\xC3\xA3o";
    return {};
}

// Keeps only digits, separators and minus signs, then takes the last kind of separator as the
// decimal one. "R$ 1.234,56" has its comma last, so the dots go and the comma becomes a point:
// 1234.56. "1,234.56" loses its commas and gives the same value. With no usable character the
// result is 0.
double numeroDeTexto(std::string_view texto) {
    std::string s;
    for (char c : texto)
        if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-') s.push_back(c);
    if (s.empty()) return 0;
    const std::size_t virgula = s.rfind(',');
    const std::size_t ponto = s.rfind('.');
    std::string limpo;
    if (virgula != std::string::npos && (ponto == std::string::npos || virgula > ponto)) {
        bool trocou = false;
        for (char c : s) {
            if (c == '.') continue;
            if (c == ',' && !trocou) {
                limpo.push_back('.');
                trocou = true;
            } else {
                limpo.push_back(c);
            }
        }
    } else {
        for (char c : s)
            if (c != ',') limpo.push_back(c);
    }
    return lerNumeroInicial(limpo).value_or(0);
}

double comoNumero(const ValorExpressao& v) {
    if (const auto* n = std::get_if<double>(&v)) return *n;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return numeroDeTexto(comoTexto(v));
}

// Text is false when blank or one of the five listed words, after trimming and lowercasing. Other
// text is true, even "0,0", because it is not read as a number here.
bool comoVerdadeiro(const ValorExpressao& v) {
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    if (const auto* n = std::get_if<double>(&v)) return *n != 0;
    const std::string t = minusculas(aparar(comoTexto(v)));
    static constexpr std::array<std::string_view, 5> kFalsos = {"n\xC3\xA3o", "nao", "false", "0", "n"};
    return !t.empty() && std::find(kFalsos.begin(), kFalsos.end(), t) == kFalsos.end();
}

// Stricter than comoNumero, since it decides whether "+" adds or joins: "R$ 5" converts to 5 but
// does not look like a number. "1.234,5" passes, "1,2,3" does not, and a truth value never does.
bool pareceNumero(const ValorExpressao& v) {
    if (std::holds_alternative<double>(v)) return true;
    const auto* texto = std::get_if<std::string>(&v);
    if (!texto) return false;
    // -?\s*[\d.]+,?\d*
    const std::string_view t = aparar(*texto);
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    while (i < t.size()) {
        // Whitespace after the sign may take several bytes in UTF-8, so whole code points are
        // decoded and i advances by their length.
        const auto* p = reinterpret_cast<const unsigned char*>(t.data()) + i;
        const auto* inicio = p;
        const char32_t c = *p < 0x80 ? static_cast<char32_t>(*p++)
                                     : utf8::decodificar(p, reinterpret_cast<const unsigned char*>(t.data()) + t.size());
        if (!ehEspacoBranco(c)) break;
        i += static_cast<std::size_t>(p - inicio);
    }
    const std::size_t inicioDigitos = i;
    while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) ++i;
    if (i == inicioDigitos) return false;
    if (i < t.size() && t[i] == ',') ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i == t.size();
}

namespace {

const ValorExpressao kNada{};

const ValorExpressao& arg(std::span<ValorExpressao> a, std::size_t i) { return i < a.size() ? a[i] : kNada; }

// Um número de caracteres ou posição: a parte inteira, NaN vale 0.
double contagem(const ValorExpressao& v) {
    const double n = std::trunc(comoNumero(v));
    return std::isnan(n) ? 0 : n;
}

// slice(inicio, fim) do JS sobre unidades UTF-16.
std::string fatia(const std::string& s, double inicio, double fim) {
    const double n = static_cast<double>(comprimentoUtf16(s));
    // A negative position counts from the end. For "abcdef", -2 becomes 4 and an infinite end
    // becomes 6, giving "ef". Clamping while still in double matters because converting an
    // infinite or negative value to size_t is undefined.
    auto prender = [&](double k) { return k < 0 ? std::max(n + k, 0.0) : std::min(k, n); };
    const double de = prender(inicio), ate = prender(fim);
    if (ate <= de) return {};
    return fatiarUtf16(s, static_cast<std::size_t>(de), static_cast<std::size_t>(ate));
}

// Both branches have already been evaluated when this runs, since the instructions have no jumps;
// it only picks one of the results.
ValorExpressao fSe(std::span<ValorExpressao> a) {
    return comoVerdadeiro(arg(a, 0)) ? arg(a, 1) : arg(a, 2);
}
ValorExpressao fMaiusc(std::span<ValorExpressao> a) { return maiusculas(comoTexto(arg(a, 0))); }
ValorExpressao fMinusc(std::span<ValorExpressao> a) { return minusculas(comoTexto(arg(a, 0))); }
ValorExpressao fArrumar(std::span<ValorExpressao> a) { return std::string(aparar(comoTexto(arg(a, 0)))); }

ValorExpressao fEsquerda(std::span<ValorExpressao> a) {
    return fatia(comoTexto(arg(a, 0)), 0, contagem(arg(a, 1)));
}

ValorExpressao fDireita(std::span<ValorExpressao> a) {
    const std::string s = comoTexto(arg(a, 0));
    const double n = contagem(arg(a, 1));
    // Zero needs its own case: as a start position it would mean the beginning and return the
    // whole text.
    if (n == 0) return std::string();
    return fatia(s, -n, std::numeric_limits<double>::infinity());
}

ValorExpressao fExt(std::span<ValorExpressao> a) {
    const std::string s = comoTexto(arg(a, 0));
    const double n = static_cast<double>(comprimentoUtf16(s));
    // Positions count from 1, so EXT("abcdef"; 2; 3) takes units 1 to 4 and returns "bcd". A
    // position of 0 becomes -1 and points to the last unit.
    double p = contagem(arg(a, 1)) - 1;
    if (p < 0) p = std::max(n + p, 0.0);
    const double tamanho = contagem(arg(a, 2));
    if (!(tamanho > 0) || p >= n) return std::string();
    return fatia(s, p, std::min(p + tamanho, n));
}

ValorExpressao fTamanho(std::span<ValorExpressao> a) {
    return static_cast<double>(comprimentoUtf16(comoTexto(arg(a, 0))));
}

ValorExpressao fConcat(std::span<ValorExpressao> a) {
    std::size_t total = 0, maior = 0;
    for (const ValorExpressao& v : a)
        if (const auto* t = std::get_if<std::string>(&v)) {
            // Only text arguments are summed; numbers and truth values have short text forms and
            // are left out of this early check.
            total += t->size();
            maior = std::max(maior, t->size());
        }
    conferirSaida(total, maior);  // antes de juntar: muitos argumentos grandes
    std::string s;
    for (const ValorExpressao& v : a) s += comoTexto(v);
    return s;
}

ValorExpressao fSubstituir(std::span<ValorExpressao> a) {
    return substituirLiteral(comoTexto(arg(a, 0)), comoTexto(arg(a, 1)), comoTexto(arg(a, 2)));
}

ValorExpressao fNum(std::span<ValorExpressao> a) { return comoNumero(arg(a, 0)); }

ValorExpressao fArred(std::span<ValorExpressao> a) {
    // The second argument is the number of decimals, 0 when missing. ARRED(2,34; 1) scales by 10
    // to 23.4, rounds to 23 and returns 2.3.
    const double p = std::pow(10.0, comoNumero(arg(a, 1)));
    return arredondarMeioParaCima(comoNumero(arg(a, 0)) * p) / p;
}

ValorExpressao fAbs(std::span<ValorExpressao> a) { return std::fabs(comoNumero(arg(a, 0))); }

ValorExpressao extremo(std::span<ValorExpressao> a, bool minimo) {
    double r = minimo ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    for (const ValorExpressao& v : a) {
        const double x = comoNumero(v);
        // NaN is returned at once because std::min and std::max would keep or drop it depending on
        // the argument order.
        if (std::isnan(x)) return x;
        r = minimo ? std::min(r, x) : std::max(r, x);
    }
    return r;
}
ValorExpressao fMin(std::span<ValorExpressao> a) { return extremo(a, true); }
ValorExpressao fMax(std::span<ValorExpressao> a) { return extremo(a, false); }

ValorExpressao fVazio(std::span<ValorExpressao> a) { return aparar(comoTexto(arg(a, 0))).empty(); }

ValorExpressao fPadrao(std::span<ValorExpressao> a) {
    // Trimming serves only the test: a value that is not blank is returned unchanged, with its
    // spaces and its type.
    return aparar(comoTexto(arg(a, 0))).empty() ? arg(a, 1) : arg(a, 0);
}

ValorExpressao fSomenteNum(std::span<ValorExpressao> a) { return somenteDigitos(comoTexto(arg(a, 0))); }

struct FuncaoNomeada {
    std::string_view nome;
    FuncaoExpressao funcao;
};

// Names must be in upper case, as the compiler uppercases what the user typed before searching.
// The order of the rows is the order nomesFuncoesExpressao returns.
constexpr FuncaoNomeada kFuncoes[] = {
    {"SE", fSe},           {"MAIUSC", fMaiusc},   {"MINUSC", fMinusc},       {"ARRUMAR", fArrumar},
    {"ESQUERDA", fEsquerda}, {"DIREITA", fDireita}, {"EXT", fExt},           {"TAMANHO", fTamanho},
    {"CONCAT", fConcat},   {"SUBSTITUIR", fSubstituir}, {"NUM", fNum},        {"ARRED", fArred},
    {"ABS", fAbs},         {"MIN", fMin},         {"MAX", fMax},             {"VAZIO", fVazio},
    {"PADRAO", fPadrao},   {"SOMENTENUM", fSomenteNum},
};

}  // namespace

FuncaoExpressao acharFuncao(std::string_view nome) {
    for (const FuncaoNomeada& f : kFuncoes)
        if (f.nome == nome) return f.funcao;
    return nullptr;
}

const std::vector<std::string_view>& nomesFuncoesExpressao() {
    // Built once on first use, which the language makes thread-safe for a local static; the views
    // point to string literals and stay valid.
    static const std::vector<std::string_view> nomes = [] {
        std::vector<std::string_view> n;
        for (const FuncaoNomeada& f : kFuncoes) n.push_back(f.nome);
        return n;
    }();
    return nomes;
}
