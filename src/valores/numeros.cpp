// Leitores de números. Tudo trabalha sobre os bytes UTF-8; só os separadores,
// sinais e dígitos ASCII importam, e o espaço em branco é decodificado.
#include "valores/numeros.hpp"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "comum/texto_utf8.hpp"

namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

char minusculaAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Quantos bytes de espaço em branco começam em i (0 quando não há).
std::size_t espacoEm(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return (c == 0x20 || (c >= 0x09 && c <= 0x0D)) ? 1 : 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const auto* inicio = p;
    const char32_t cp = utf8::decodificar(p, reinterpret_cast<const unsigned char*>(s.data()) + s.size());
    return ehEspacoBranco(cp) ? static_cast<std::size_t>(p - inicio) : 0;
}

std::size_t pularEspacos(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        const std::size_t n = espacoEm(s, i);
        if (n == 0) break;
        i += n;
    }
    return i;
}

// Converte "ddd.ddde±dd" (já validado, sem sinal) em double, com estouro
// indo a infinito e subfluxo a zero como no JavaScript.
// Caminho rápido (Clinger): até 15 algarismos significativos e expoente
// decimal pequeno dão uma só operação exata, logo o double mais próximo.
bool converterCurto(std::string_view numero, double& valor) {
    static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t mantissa = 0;
    int algarismos = 0;
    int casas = 0;
    bool naFracao = false;
    for (const char c : numero) {
        if (c == '.') {
            naFracao = true;
            continue;
        }
        if (c < '0' || c > '9') return false;  // expoente: caminho geral
        if (mantissa == 0 && c == '0') {
            if (naFracao) ++casas;
            continue;
        }
        if (++algarismos > 15) return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (naFracao) ++casas;
    }
    if (casas > 22) return false;
    valor = static_cast<double>(mantissa) / kPotencias[casas];
    return true;
}

double converterDecimal(std::string_view numero) {
    double valor = 0;
    if (converterCurto(numero, valor)) return valor;
    const auto [fim, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), valor,
                                             std::chars_format::general);
    (void)fim;
    if (erro == std::errc()) return valor;
    // Fora da faixa: decide pela ordem de grandeza do primeiro dígito não nulo.
    long long ordem = 0;
    bool achouNaoNulo = false;
    bool naFracao = false;
    std::size_t i = 0;
    for (; i < numero.size(); ++i) {
        const char c = numero[i];
        if (c == '.') {
            naFracao = true;
            continue;
        }
        if (c == 'e' || c == 'E') break;
        if (!achouNaoNulo) {
            if (c != '0') {
                achouNaoNulo = true;
                if (!naFracao) ordem = 1;
            } else if (naFracao) {
                --ordem;
            }
        } else if (!naFracao) {
            ++ordem;
        }
    }
    if (!achouNaoNulo) return 0;
    if (i < numero.size()) {
        ++i;
        bool negativo = false;
        if (i < numero.size() && (numero[i] == '+' || numero[i] == '-')) negativo = numero[i++] == '-';
        long long expoente = 0;
        for (; i < numero.size(); ++i) {
            if (expoente < 1'000'000'000'000LL) expoente = expoente * 10 + (numero[i] - '0');
        }
        ordem += negativo ? -expoente : expoente;
    }
    return ordem > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Menor prefixo em [i, fim) que forma um literal decimal; devolve o fim dele
// (igual a i quando não há dígito algum).
std::size_t fimDoDecimal(std::string_view s, std::size_t i) {
    std::size_t j = i;
    std::size_t digitos = 0;
    while (j < s.size() && ehDigito(s[j])) ++j, ++digitos;
    if (j < s.size() && s[j] == '.') {
        std::size_t k = j + 1;
        while (k < s.size() && ehDigito(s[k])) ++k, ++digitos;
        if (digitos == 0) return i;
        j = k;
    }
    if (digitos == 0) return i;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        const std::size_t inicioExpoente = k;
        while (k < s.size() && ehDigito(s[k])) ++k;
        if (k > inicioExpoente) j = k;
    }
    return j;
}

bool comecaCom(std::string_view s, std::size_t i, std::string_view prefixo) {
    return s.size() - i >= prefixo.size() && s.compare(i, prefixo.size(), prefixo) == 0;
}

// Compara sem distinguir caixa ASCII (os sinais de moeda não têm caixa).
bool casaSemCaixa(std::string_view s, std::size_t i, std::string_view alvo) {
    if (s.size() - i < alvo.size()) return false;
    for (std::size_t k = 0; k < alvo.size(); ++k)
        if (minusculaAscii(s[i + k]) != alvo[k]) return false;
    return true;
}

std::string textoOuOriginal(std::optional<double> valor, std::string_view original) {
    return valor ? textoDeNumero(*valor) : std::string(original);
}

// Depois da vírgula/ponto final há exatamente três dígitos e nada mais.
bool caudaDeTresDigitos(std::string_view a, std::size_t separador) {
    const std::string_view cauda = a.substr(separador + 1);
    return cauda.size() == 3 && ehDigito(cauda[0]) && ehDigito(cauda[1]) && ehDigito(cauda[2]);
}

std::string semCaractere(std::string_view s, char removido) {
    std::string saida;
    saida.reserve(s.size());
    for (char c : s)
        if (c != removido) saida.push_back(c);
    return saida;
}

}  // namespace

std::optional<double> lerNumeroInicial(std::string_view s) {
    std::size_t i = pularEspacos(s, 0);
    bool negativo = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
    if (comecaCom(s, i, "Infinity")) {
        const double inf = std::numeric_limits<double>::infinity();
        return negativo ? -inf : inf;
    }
    const std::size_t fim = fimDoDecimal(s, i);
    if (fim == i) return std::nullopt;
    const double valor = converterDecimal(s.substr(i, fim - i));
    return negativo ? -valor : valor;
}

std::optional<double> lerInteiroInicial(std::string_view s) {
    std::size_t i = pularEspacos(s, 0);
    bool negativo = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
    std::size_t fim = i;
    while (fim < s.size() && ehDigito(s[fim])) ++fim;
    if (fim == i) return std::nullopt;
    const double valor = converterDecimal(s.substr(i, fim - i));
    return negativo ? -valor : valor;
}

double arredondarMeioParaCima(double valor) {
    if (!std::isfinite(valor)) return valor;
    const double piso = std::floor(valor);
    return (valor - piso >= 0.5) ? piso + 1 : piso;
}

// Bytes que podem começar algo a remover: R, U, €, %, k, c, m, u e espaço.
static bool podeComecarRemovivel(unsigned char c) {
    switch (c | 0x20) {  // caixa baixa para letras ASCII
        case 'r': case 'u': case 'k': case 'c': case 'm': return true;
        default: break;
    }
    return c == '%' || c <= 0x20 || c >= 0x80;
}

std::string limparMoeda(std::string_view s) {
    // Alternativas na ordem em que são tentadas em cada posição.
    static constexpr std::string_view kRemovidos[] = {"r$", "us$", "\xE2\x82\xAC", "%", "kg", "cm",
                                                      "mm", "m\xC2\xB2", "un.", "un"};
    std::string saida;
    saida.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // Trecho que não pode conter nada a remover vai de uma vez.
        std::size_t j = i;
        while (j < s.size() && !podeComecarRemovivel(static_cast<unsigned char>(s[j]))) ++j;
        saida.append(s, i, j - i);
        i = j;
        if (i >= s.size()) break;
        std::size_t pulo = 0;
        for (std::string_view r : kRemovidos) {
            if (casaSemCaixa(s, i, r)) {
                pulo = r.size();
                break;
            }
        }
        if (pulo == 0) pulo = espacoEm(s, i);
        if (pulo > 0) {
            i += pulo;
            continue;
        }
        saida.push_back(s[i++]);
    }
    return saida;
}

// numeroPadraoBr sobre `a`, que já passou por limparMoeda; `entrada` é o que
// volta quando não há número.
static std::string brDeLimpo(std::string_view a, std::string_view entrada) {
    if (a.empty()) return {};
    const bool negativo = a.front() == '-' || (a.front() == '(' && a.back() == ')');
    // Dígitos e vírgulas; a última vírgula separa a fração, as outras somem.
    const std::size_t ultimaVirgula = a.rfind(',');
    char buffer[64];
    std::string grande;
    const bool cabe = a.size() + 2 <= sizeof buffer;
    char* numero = cabe ? buffer : (grande.resize(a.size() + 2), grande.data());
    std::size_t n = 0;
    bool sobrouAlgo = false;
    bool temDigito = false;
    numero[n++] = '0';
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i];
        if (ehDigito(c)) {
            numero[n++] = c;
            sobrouAlgo = temDigito = true;
        } else if (c == ',') {
            sobrouAlgo = true;
            if (i == ultimaVirgula) numero[n++] = '.';
        }
    }
    if (!sobrouAlgo || !temDigito) return std::string(entrada);
    if (numero[n - 1] == '.') --n;  // fração vazia não conta
    const double valor = converterDecimal(std::string_view(numero, n));
    return textoDeNumero(negativo ? -valor : valor);
}

// Uma segunda limpeza só muda algo quando sobrou byte que pode começar um
// símbolo a remover ("kkgg" vira "kg" e depois nada); sem ele, é o mesmo texto.
static std::string_view limparDeNovo(std::string_view a, std::string& guarda) {
    for (const char c : a)
        if (podeComecarRemovivel(static_cast<unsigned char>(c))) {
            guarda = limparMoeda(a);
            return guarda;
        }
    return a;
}

static std::string usDeLimpo(std::string_view a, std::string_view entrada) {
    return textoOuOriginal(lerNumeroInicial(semCaractere(a, ',')), entrada);
}

std::string numeroPadraoBr(std::string_view entrada) { return brDeLimpo(limparMoeda(entrada), entrada); }

std::string numeroPadraoUs(std::string_view entrada) { return usDeLimpo(limparMoeda(entrada), entrada); }

std::string interpretarNumero(std::string_view entrada) {
    const std::string a = limparMoeda(entrada);
    if (a.empty()) return {};
    std::string guarda;
    // numeroPadraoBr(a) e numeroPadraoUs(a), que limpam `a` de novo.
    auto br = [&](std::string_view x) { return brDeLimpo(limparDeNovo(x, guarda), x); };
    auto us = [&](std::string_view x) { return usDeLimpo(limparDeNovo(x, guarda), x); };
    const std::size_t ultimaVirgula = a.rfind(',');
    const std::size_t ultimoPonto = a.rfind('.');
    const bool temVirgula = ultimaVirgula != std::string::npos;
    const bool temPonto = ultimoPonto != std::string::npos;
    if (temVirgula && temPonto) return ultimaVirgula > ultimoPonto ? br(a) : us(a);
    if (temVirgula) {
        if (caudaDeTresDigitos(a, ultimaVirgula)) {
            const std::string semVirgulas = semCaractere(a, ',');
            return us(semVirgulas);
        }
        return br(a);
    }
    if (temPonto) {
        if (caudaDeTresDigitos(a, ultimoPonto)) {
            const std::optional<double> valor = lerNumeroInicial(semCaractere(a, '.'));
            return textoDeNumero(valor && *valor != 0 ? *valor : 0.0);
        }
        return us(a);
    }
    return textoOuOriginal(lerNumeroInicial(a), entrada);
}

std::string parentesesNegativo(std::string_view entrada) {
    const std::string_view t = aparar(entrada);
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        std::string saida = "-";
        saida += aparar(t.substr(1, t.size() - 2));
        return saida;
    }
    return std::string(entrada);
}

namespace {

// Célula de número de planilha (ponto decimal, vírgula de milhar): só os dígitos,
// o ponto e o expoente contam; o sinal vem do "-" antes do primeiro dígito ou dos
// parênteses contábeis em volta dos dígitos. nullopt quando não há dígito ou o texto é fração/hora.
std::optional<double> numeroComPonto(std::string_view entrada) {
    const std::string_view t = aparar(entrada);
    if (t.find_first_of("/:") != std::string_view::npos) return std::nullopt;
    const std::size_t primeiro = t.find_first_of("0123456789");
    if (primeiro == std::string_view::npos) return std::nullopt;
    const std::string_view antes = t.substr(0, primeiro);
    const std::string_view depois = t.substr(t.find_last_of("0123456789") + 1);
    const bool negativo = antes.find('-') != std::string_view::npos ||
                          (antes.find('(') != std::string_view::npos && depois.find(')') != std::string_view::npos);
    std::string numero = negativo ? "-" : "";
    bool expoente = false;
    for (std::size_t i = primeiro; i < t.size(); ++i) {
        const char c = t[i];
        if ((c >= '0' && c <= '9') || (c == '.' && !expoente)) {
            numero += c;
        } else if ((c == 'E' || c == 'e') && !expoente && i + 1 < t.size() &&
                   (t[i + 1] == '+' || t[i + 1] == '-')) {
            expoente = true;
            numero += 'e';
            numero += t[++i];
        } else if (c != ',' && expoente) {
            break;
        }
    }
    return lerNumeroInicial(numero);
}

}  // namespace

std::string interpretarNumero(std::string_view texto, SeparadorDecimal escrita) {
    switch (escrita) {
        case SeparadorDecimal::Virgula: return numeroPadraoBr(texto);
        case SeparadorDecimal::Ponto:
            if (const auto v = numeroComPonto(texto)) return textoDeNumero(*v);
            return interpretarNumero(texto);
        case SeparadorDecimal::Adivinhar: break;
    }
    return interpretarNumero(texto);
}

std::optional<double> numeroInterpretado(std::string_view texto, SeparadorDecimal escrita) {
    return lerNumeroInicial(interpretarNumero(texto, escrita));
}

std::optional<double> valorDoNumero(std::string_view texto, SeparadorDecimal escrita) {
    const std::optional<double> x = numeroInterpretado(texto, escrita);
    if (!x || texto.find('%') == std::string_view::npos) return x;
    return *x / 100;
}

std::string percentualParaDecimal(std::string_view entrada, SeparadorDecimal escrita) {
    const std::optional<double> x = valorDoNumero(entrada, escrita);
    if (!x) return std::string(entrada);
    return textoDeNumero(*x);
}
