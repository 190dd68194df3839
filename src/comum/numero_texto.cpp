// Números como texto: a conversão do ECMAScript, toFixed e os formatos pt-BR.
// Os dígitos saem de std::to_chars (menor forma que relê o mesmo double, ou a
// expansão exata quando se pede precisão); o arranjo é feito aqui.
#include "comum/numero_texto.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

// Dígitos decimais significativos e posição do ponto: valor = 0.D × 10^n.
struct Decimal {
    // Significant digits without a point: 1234.5 is "12345" with n = 4, and 0.00123 is "123" with
    // n = -2.
    std::string digitos;
    int n = 0;
};

// Lê a saída científica de to_chars ("d.ddde±XX") de um valor finito e positivo.
Decimal lerCientifico(std::string_view t) {
    Decimal d;
    const auto e = t.find('e');
    d.digitos.push_back(t[0]);
    // Index 1 holds the point, so the fraction starts at 2. In "5e+00" the 'e' is at index 1,
    // there is no fraction, and e - 2 would wrap around.
    if (e > 2) d.digitos.append(t.substr(2, e - 2));
    int expoente = 0;
    const char* p = t.data() + e + 1;
    // from_chars accepts a minus sign but not a plus sign.
    if (*p == '+') ++p;
    std::from_chars(p, t.data() + t.size(), expoente);
    // The point moves from after the first digit to before it, hence the + 1: "1.25e+02" becomes
    // "125" with n = 3.
    d.n = expoente + 1;
    // A expansão exata vem com zeros à direita; não são significativos.
    while (d.digitos.size() > 1 && d.digitos.back() == '0') d.digitos.pop_back();
    return d;
}

Decimal menorForma(double v) {
    std::array<char, 32> buf;
    const auto r =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
    return lerCientifico({buf.data(), static_cast<std::size_t>(r.ptr - buf.data())});
}

// O caso comum dos números digitados (abaixo de 1e9, até 6 casas), sem passar
// pelos dígitos de to_chars: o menor k em que algum m / 10^k relê v é a forma
// mais curta, e ela é única (abaixo de 1e9 a distância entre doubles é menor que
// 10^-6). m / 10^k numa divisão de double é arredondada como a leitura do texto
// "m" com k casas, então a conferência é exata; m vem de v · 10^k arredondado,
// que fica a menos de 0,2 do m certo. Fora disso, false (o caminho geral).
bool escreverCurtoSimples(double v, std::string& saida) {
    static constexpr double kPotencias[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    static constexpr std::int64_t kPotenciasInteiras[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (!(v < 1e9)) return false;
    for (int k = 0; k <= 6; ++k) {
        const auto m = static_cast<std::int64_t>(std::llround(v * kPotencias[k]));
        if (static_cast<double>(m) / kPotencias[k] != v) continue;
        std::array<char, 24> buf;
        const std::int64_t inteiro = m / kPotenciasInteiras[k], fracao = m % kPotenciasInteiras[k];
        saida.append(buf.data(), std::to_chars(buf.data(), buf.data() + buf.size(), inteiro).ptr);
        if (k > 0) {
            saida.push_back('.');
            char* fim = std::to_chars(buf.data(), buf.data() + buf.size(), fracao).ptr;
            saida.append(static_cast<std::size_t>(k - (fim - buf.data())), '0');
            saida.append(buf.data(), fim);
        }
        return true;
    }
    return false;
}

// Os `sig` algarismos significativos de v (> 0, finito) arredondados ao mais
// próximo (empates, raros, pela regra do to_chars).
Decimal significativos(double v, int sig) {
    std::array<char, 64> buf;
    // Scientific precision counts only the digits after the point, and one more stands before it.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific,
                                 sig - 1);
    return lerCientifico({buf.data(), static_cast<std::size_t>(r.ptr - buf.data())});
}

Decimal expansaoExata(double v) {
    // Um double tem no máximo 767 dígitos significativos em decimal.
    std::array<char, 800> buf;
    // One digit plus 770 decimals exceeds the 767 possible, so nothing is rounded here, and the
    // point and exponent still fit in the 800 bytes.
    const auto r =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 770);
    return lerCientifico({buf.data(), static_cast<std::size_t>(r.ptr - buf.data())});
}

// Parte inteira e `casas` decimais de d, arredondando a metade para cima
// (para longe do zero, pois d é a magnitude).
struct Fixo {
    std::string inteiro;
    std::string fracao;
    bool zero() const {
        return std::all_of(inteiro.begin(), inteiro.end(), [](char c) { return c == '0'; }) &&
               std::all_of(fracao.begin(), fracao.end(), [](char c) { return c == '0'; });
    }
};

// Splits the digits at position n, then rounds by looking only at the first dropped digit, which
// is enough to round half up. The outcome therefore depends on which Decimal the caller passes:
// the exact expansion or an already shortened form. casas must not be negative.
Fixo arredondar(const Decimal& d, int casas) {
    const int k = static_cast<int>(d.digitos.size());
    Fixo f;
    if (d.n > 0) {
        f.inteiro = d.digitos.substr(0, static_cast<std::size_t>(std::min(d.n, k)));
        if (d.n > k) f.inteiro.append(static_cast<std::size_t>(d.n - k), '0');
    } else {
        f.inteiro.push_back('0');
    }
    std::string resto;  // todos os dígitos depois do ponto
    // A negative n means zeros between the point and the first digit: 0.05 is "5" with n = -1, so
    // resto becomes "05".
    if (d.n < 0) resto.assign(static_cast<std::size_t>(-d.n), '0');
    if (d.n < k) resto += d.digitos.substr(static_cast<std::size_t>(std::max(d.n, 0)));
    f.fracao = resto.substr(0, std::min(resto.size(), static_cast<std::size_t>(casas)));
    f.fracao.append(static_cast<std::size_t>(casas) - f.fracao.size(), '0');
    if (resto.size() > static_cast<std::size_t>(casas) &&
        resto[static_cast<std::size_t>(casas)] >= '5') {
        // Both parts are joined so that a carry can cross the point. For 9.995 with 2 decimals,
        // "9" and "99" form "999", which turns into "000" and then "1000", giving 10.00.
        std::string todos = f.inteiro + f.fracao;
        int i = static_cast<int>(todos.size()) - 1;
        for (; i >= 0 && todos[static_cast<std::size_t>(i)] == '9'; --i)
            todos[static_cast<std::size_t>(i)] = '0';
        if (i < 0)
            todos.insert(todos.begin(), '1');
        else
            ++todos[static_cast<std::size_t>(i)];
        // The fraction keeps its length, so a digit created by the carry goes to the integer part.
        const std::size_t nInteiro = todos.size() - f.fracao.size();
        f.inteiro = todos.substr(0, nInteiro);
        f.fracao = todos.substr(nInteiro);
    }
    return f;
}

std::string agrupar(std::string_view digitos, char separador) {
    std::string saida;
    saida.reserve(digitos.size() + digitos.size() / 3);
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        // Counts the digits still to be written: in "1234567" a separator goes in where 6 and then
        // 3 remain.
        if (i > 0 && (digitos.size() - i) % 3 == 0) saida.push_back(separador);
        saida.push_back(digitos[i]);
    }
    return saida;
}

int casasValidas(int casas) {
    return std::clamp(casas, 0, 100);
}

// Os primeiros `p` algarismos de d (zeros à direita quando faltam), com a metade para
// cima; um transporte que cria um algarismo a mais sobe o expoente.
Decimal arredondarSignificativos(Decimal d, int p) {
    const auto n = static_cast<std::size_t>(p);
    // Must be read before resize discards the deciding digit.
    const bool sobe = d.digitos.size() > n && d.digitos[n] >= '5';
    d.digitos.resize(n, '0');
    if (sobe) {
        int i = p - 1;
        for (; i >= 0 && d.digitos[static_cast<std::size_t>(i)] == '9'; --i) d.digitos[static_cast<std::size_t>(i)] = '0';
        // All kept digits were 9. For 9.99 with p = 2, "99" becomes "00", then "100", and is cut
        // back to "10" while n goes from 1 to 2, giving 10.
        if (i < 0) {
            d.digitos.insert(d.digitos.begin(), '1');
            d.digitos.pop_back();
            ++d.n;
        } else {
            ++d.digitos[static_cast<std::size_t>(i)];
        }
    }
    return d;
}

std::string comExpoente(const std::string& sinal, const Decimal& d) {
    std::string m = sinal + d.digitos.substr(0, 1);
    if (d.digitos.size() > 1) m += "." + d.digitos.substr(1);
    // One digit stands before the point here, while in Decimal none does, so the printed exponent
    // is n - 1.
    const int e = d.n - 1;
    return m + "e" + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
}

std::string fixoDe(const Fixo& f, int casas) {
    std::string saida = f.inteiro;
    if (casas > 0) {
        saida.push_back('.');
        saida += f.fracao;
    }
    return saida;
}

}  // namespace

std::string textoDeNumero(double valor) {
    if (std::isnan(valor)) return "NaN";
    if (valor == 0) return "0";
    if (std::isinf(valor)) return valor < 0 ? "-Infinity" : "Infinity";
    std::string saida;
    if (valor < 0) {
        saida.push_back('-');
        valor = -valor;
    }
    if (escreverCurtoSimples(valor, saida)) return saida;
    const Decimal d = menorForma(valor);
    const int k = static_cast<int>(d.digitos.size());
    const int n = d.n;
    if (k <= n && n <= 21) {
        saida += d.digitos;
        saida.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        saida.append(d.digitos, 0, static_cast<std::size_t>(n));
        saida.push_back('.');
        saida.append(d.digitos, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        saida += "0.";
        saida.append(static_cast<std::size_t>(-n), '0');
        saida += d.digitos;
    } else {
        saida.push_back(d.digitos[0]);
        if (k > 1) {
            saida.push_back('.');
            saida.append(d.digitos, 1);
        }
        saida.push_back('e');
        saida.push_back(n - 1 < 0 ? '-' : '+');
        saida += std::to_string(std::abs(n - 1));
    }
    return saida;
}

std::string textoFixo(double valor, int casas) {
    casas = casasValidas(casas);
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e21) return textoDeNumero(valor);
    std::string saida;
    if (valor < 0) {
        // The sign is written before rounding, so -0.001 with 2 decimals gives "-0.00", unlike
        // formatarDecimalBr.
        saida.push_back('-');
        valor = -valor;
    }
    // Sem empate possível (valor·2^(casas+1) não inteiro), o arredondamento do
    // to_chars ao mais próximo já é o pedido, sem a expansão exata.
    if (const double teste = std::ldexp(valor, casas + 1); casas < 60 && teste != std::floor(teste)) {
        // Values here are below 1e21 and casas below 60, so at most 21 integer digits, the point
        // and 59 decimals fit in the buffer.
        std::array<char, 128> buf;
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), valor, std::chars_format::fixed, casas);
        saida.append(buf.data(), r.ptr);
        return saida;
    }
    // Reached by zero, by 60 or more decimals and by possible ties. For 1.25 with 1 decimal, teste
    // is 5, an integer, so the exact digits "125" are rounded half up to "1.3"; to_chars would
    // settle that tie to the even digit, "1.2".
    const Fixo f = valor == 0 ? Fixo{"0", std::string(static_cast<std::size_t>(casas), '0')}
                              : arredondar(expansaoExata(valor), casas);
    saida += f.inteiro;
    if (casas > 0) {
        saida.push_back('.');
        saida += f.fracao;
    }
    return saida;
}

std::string textoPrecisao(double valor, int digitos) {
    digitos = std::clamp(digitos, 1, 100);
    if (!std::isfinite(valor)) return textoDeNumero(valor);
    const std::string sinal = valor < 0 ? "-" : "";
    // Zero has no digits to expand, so it is represented by the requested number of zeros with n =
    // 1, which makes the exponent 0.
    Decimal d{std::string(static_cast<std::size_t>(digitos), '0'), 1};
    if (valor != 0) d = arredondarSignificativos(expansaoExata(std::fabs(valor)), digitos);
    const int e = d.n - 1;
    // The exponent is tested after rounding, because a carry may have raised it. 123456 with 2
    // digits has e = 5 and gives "1.2e+5".
    if (e < -6 || e >= digitos) return comExpoente(sinal, d);
    // All digits belong to the integer part, so no point is written.
    if (e == digitos - 1) return sinal + d.digitos;
    if (e >= 0) return sinal + d.digitos.substr(0, static_cast<std::size_t>(e) + 1) + "." +
                       d.digitos.substr(static_cast<std::size_t>(e) + 1);
    // For 0.00015 with 2 digits, e is -4, so three zeros go between the point and "15".
    return sinal + "0." + std::string(static_cast<std::size_t>(-(e + 1)), '0') + d.digitos;
}

std::string textoExponencial(double valor, int casas) {
    casas = casasValidas(casas);
    if (!std::isfinite(valor)) return textoDeNumero(valor);
    const std::string sinal = valor < 0 ? "-" : "";
    // casas counts only the digits after the point, so one more significant digit is needed.
    Decimal d{std::string(static_cast<std::size_t>(casas) + 1, '0'), 1};
    if (valor != 0) d = arredondarSignificativos(expansaoExata(std::fabs(valor)), casas + 1);
    return comExpoente(sinal, d);
}

std::string textoFixoQuinzeAlgarismos(double valor, int casas) {
    if (!std::isfinite(valor)) return textoDeNumero(valor);
    casas = std::max(casas, 0);
    const bool negativo = valor < 0;
    // Rounds twice on purpose: the first pass to 15 digits removes the binary residue, so that
    // arredondar sees a clean 5 in 2.675 and rounds it up.
    const Fixo f = valor == 0 ? Fixo{"0", std::string(static_cast<std::size_t>(casas), '0')}
                              : arredondar(significativos(std::fabs(valor), 15), casas);
    return (negativo ? "-" : "") + fixoDe(f, casas);
}

std::string formatarInteiroBr(std::int64_t valor) {
    const bool negativo = valor < 0;
    // Magnitude em sem-sinal: -INT64_MIN não cabe em int64.
    const std::uint64_t magnitude =
        negativo ? ~static_cast<std::uint64_t>(valor) + 1 : static_cast<std::uint64_t>(valor);
    std::string saida = negativo ? "-" : "";
    saida += agrupar(std::to_string(magnitude), '.');
    return saida;
}

std::string formatarDecimalBr(double valor, int casas) {
    casas = casasValidas(casas);
    if (std::isnan(valor)) return "NaN";
    if (std::isinf(valor)) return valor < 0 ? "-∞" : "∞";
    const bool negativo = std::signbit(valor);
    // Uses the shortest form, not the exact expansion: 1.005 is seen as "1005" and rounds to
    // "1,01", whereas textoFixo works from the binary value just below it and gives "1.00".
    const Fixo f = valor == 0 ? Fixo{"0", std::string(static_cast<std::size_t>(casas), '0')}
                              : arredondar(menorForma(std::fabs(valor)), casas);
    // The sign is decided after rounding, so -0.001 with 2 decimals gives "0,00".
    std::string saida = negativo && !f.zero() ? "-" : "";
    saida += agrupar(f.inteiro, '.');
    if (casas > 0) {
        saida.push_back(',');
        saida += f.fracao;
    }
    return saida;
}
