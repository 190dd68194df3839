// Normalização por tipo e valores tipados.
#include "valores/normalizacao.hpp"

#include <algorithm>
#include <cmath>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "valores/datas.hpp"
#include "valores/documentos.hpp"
#include "valores/json_js.hpp"
#include "valores/numeros.hpp"
#include "valores/validacao.hpp"

namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

// An 11-digit text that fails cpfValido is not rejected here: it goes on to the alphanumeric CNPJ
// test and, failing that too, to cpfLimpar.
std::string documento(std::string_view t) {
    const std::size_t d = contarDigitos(t);
    if (d == 11 && cpfValido(t)) return cpfLimpar(t);  // CPF válido vence a leitura alfanumérica
    return d > 11 || cnpjAlfanumerico(t) ? cnpjLimpar(t) : cpfLimpar(t);
}

// Rounds halves toward +infinity through arredondarMeioParaCima: "1.234,5" reads as 1234.5 and
// gives "1235", while "-2,5" gives "-2". Text with no readable number comes back unchanged.
std::string inteiro(std::string_view t, SeparadorDecimal escrita) {
    const std::optional<double> x = numeroInterpretado(t, escrita);
    if (!x) return std::string(t);
    return textoDeNumero(arredondarMeioParaCima(*x));
}

// Pedaços não vazios separados por "," ou ";", aparados, juntados por ",".
std::string lista(std::string_view t) {
    std::string saida;
    std::size_t inicio = 0;
    // Runs one step past the end so that the last piece closes without a trailing separator; the
    // size test must come before t[i]. Blank pieces vanish: "a; ,b" gives "a,b".
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != ',' && t[i] != ';') continue;
        const std::string_view pedaco = aparar(t.substr(inicio, i - inicio));
        if (!pedaco.empty()) {
            if (!saida.empty()) saida.push_back(',');
            saida += pedaco;
        }
        inicio = i + 1;
    }
    return saida;
}

}  // namespace

std::string normalizarHora(std::string_view t) {
    std::size_t i = 0;
    // Takes up to n digits at the shared cursor i and moves it past them, so the steps below must
    // stay in reading order.
    auto digitos = [&](std::size_t n, std::string& saida) {
        std::size_t k = 0;
        while (k < n && i + k < t.size() && ehDigito(t[i + k])) ++k;
        saida = std::string(t.substr(i, k));
        i += k;
        return k;
    };
    std::string hora;
    if (digitos(2, hora) == 0) return std::string(t);
    if (i < t.size() && (t[i] == ':' || t[i] == 'h' || t[i] == '.')) ++i;
    std::string minuto = "00", segundo = "00";
    // The separator is optional, so "1430" splits into 14 and 30. In "7h" nothing follows the hour
    // and the minutes stay "00".
    if (i + 1 < t.size() && ehDigito(t[i]) && ehDigito(t[i + 1])) {
        minuto = std::string(t.substr(i, 2));
        i += 2;
    }
    if (i + 2 < t.size() && t[i] == ':' && ehDigito(t[i + 1]) && ehDigito(t[i + 2])) segundo = std::string(t.substr(i + 1, 2));
    int h = 0;
    for (char c : hora) h = h * 10 + (c - '0');
    // hora holds at most two digits, so the sum cannot overflow; "25:10" is capped to "23:10:00".
    h = std::min(23, h);
    std::string saida = h < 10 ? "0" + std::to_string(h) : std::to_string(h);
    return saida + ":" + minuto + ":" + segundo;
}

std::string normalizarPorTipo(std::string_view texto, const CampoDestino& campo, SeparadorDecimal escrita) {
    const std::string_view t = aparar(texto);
    if (t.empty()) return {};
    switch (campo.tipo) {
        case TipoCampo::cpf: return cpfLimpar(t);
        case TipoCampo::cnpj: return cnpjLimpar(t);
        case TipoCampo::cpfCnpj: return documento(t);
        case TipoCampo::cep: return cepLimpar(t);
        case TipoCampo::email: return emailNormalizar(t);
        case TipoCampo::telefone: return telefoneLimpar(t);
        case TipoCampo::uf: return ufNormalizar(t);
        case TipoCampo::booleano: return booleano(t, SaidaBooleano::booleano);
        case TipoCampo::data: return dataFormato(t, OrdemData::automatica, SaidaData::iso);
        case TipoCampo::datahora: return dataFormato(t, OrdemData::automatica, SaidaData::isoCompleto);
        case TipoCampo::hora: return normalizarHora(t);
        case TipoCampo::inteiro: return inteiro(t, escrita);
        // Parentheses must become a minus first, because the point-decimal reader finds no number
        // in a text that starts with "(". "(1,234.50)" turns into "-1,234.50" and then "-1234.5".
        case TipoCampo::decimal:
        case TipoCampo::moeda: return interpretarNumero(parentesesNegativo(t), escrita);
        case TipoCampo::percentual: return percentualParaDecimal(t, escrita);
        case TipoCampo::texto:
        case TipoCampo::textoLongo: return colapsarEspacos(t);
        default: return std::string(t);
    }
}

// Expects the form normalizarPorTipo writes, with a point for decimals: lerNumeroInicial stops at
// a comma, so a raw "12,5" would become 12.
ValorTipado tipificarValor(std::string_view texto, const CampoDestino& campo) {
    const std::string_view t = aparar(texto);
    if (t.empty()) return std::monostate{};
    switch (campo.tipo) {
        // Takes the leading digits without rounding; the rounding belongs to inteiro, in the
        // normalizing step.
        case TipoCampo::inteiro: {
            const std::optional<double> n = lerInteiroInicial(t);
            if (!n) return std::monostate{};
            return *n;
        }
        case TipoCampo::decimal:
        case TipoCampo::moeda:
        case TipoCampo::percentual: {
            const std::optional<double> n = lerNumeroInicial(t);
            if (!n) return std::monostate{};
            return *n;
        }
        // Other non-empty text is false, not absent; only an empty value leaves the field out.
        case TipoCampo::booleano: return t == "true" || t == "1" || minusculas(t) == "sim";
        case TipoCampo::lista: return lista(t);
        // The result stays a string holding compact JSON, and text that does not parse is kept as
        // it is.
        case TipoCampo::json: {
            const std::optional<Json> j = lerJsonJs(t);
            return j ? jsonCompactoJs(*j) : std::string(t);
        }
        default:
            // The limit counts UTF-16 units, not bytes, and an absent or negative one means no
            // cut. Lists and JSON return above, so they are not cut.
            if (campo.tamanhoMax && *campo.tamanhoMax >= 0 &&
                comprimentoUtf16(t) > static_cast<std::size_t>(*campo.tamanhoMax))
                return fatiarUtf16(t, 0, static_cast<std::size_t>(*campo.tamanhoMax));
            return std::string(t);
    }
}

Json valorTipadoParaJson(const ValorTipado& valor) {
    if (const auto* n = std::get_if<double>(&valor)) {
        // The finite test comes first and the 2^53 bound keeps the cast inside int64_t. 1234.0
        // leaves as 1234, 12.5 as a double.
        if (std::isfinite(*n) && *n == std::trunc(*n) && std::fabs(*n) <= 9007199254740992.0)
            return Json(static_cast<int64_t>(*n));
        // JSON has no infinity or NaN; lerNumeroInicial can return infinity, for instance for the
        // text "Infinity".
        if (!std::isfinite(*n)) return Json(nullptr);
        return Json(*n);
    }
    if (const auto* b = std::get_if<bool>(&valor)) return Json(*b);
    if (const auto* s = std::get_if<std::string>(&valor)) return Json(*s);
    return Json(nullptr);
}
