// Tokens da linguagem de fórmulas.
#include <algorithm>

#include "comum/texto.hpp"
#include "valores/expressao_interno.hpp"
#include "valores/numeros.hpp"
#include "comum/texto_utf8.hpp"

namespace {

// Splits a formula into the tokens that the compiler reads. tokenizar looks at the code point at
// the current position, chooses the kind of token from it and moves past the bytes it consumed,
// skipping whitespace between tokens. Only unclosed column references and unclosed texts fail
// here; whether the tokens form an expression is left to the parser.
bool ehDigito(char c) { return c >= '0' && c <= '9'; }

// The range from 0xC0 to 0xFA brings in accented letters such as ã (0xE3) and ç (0xE7), so
// function names may be written with them.
bool ehLetra(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xFA) || c == '_';
}

// Ponto de código em i e quantos bytes ocupa.
char32_t pontoEm(std::string_view s, std::size_t i, std::size_t& bytes) {
    // Requires i to be inside s, as the first byte is read without a check.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const auto* inicio = p;
    const auto* fim = reinterpret_cast<const unsigned char*>(s.data()) + s.size();
    const char32_t c = *p < 0x80 ? static_cast<char32_t>(*p++) : utf8::decodificar(p, fim);
    bytes = static_cast<std::size_t>(p - inicio);
    return c;
}

}  // namespace

Resultado<std::vector<Token>> tokenizar(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = 0;
        const char32_t c = pontoEm(s, i, n);
        if (ehEspacoBranco(c)) {
            i += n;
            continue;
        }
        Token t;
        if (c == '{') {
            // The name ends at the first closing brace, with no escape, and is trimmed: { Nome }
            // and {Nome} are the same column.
            const std::size_t fim = s.find('}', i + 1);
            if (fim == std::string_view::npos) return falha("Referência de coluna sem '}' de fechamento.");
            t.tipo = TipoToken::coluna;
            t.texto = std::string(aparar(s.substr(i + 1, fim - i - 1)));
            i = fim + 1;
        } else if (c == '"' || c == '\'') {
            // Only the quote that opened the text closes it, so the other kind may appear inside.
            // There are no escapes, and spaces are kept.
            const std::size_t fim = s.find(static_cast<char>(c), i + 1);
            if (fim == std::string_view::npos) return falha("Texto sem aspas de fechamento.");
            t.tipo = TipoToken::texto;
            t.texto = std::string(s.substr(i + 1, fim - i - 1));
            i = fim + 1;
        } else if (ehDigito(static_cast<char>(c)) && c < 0x80) {
            // Dígitos e, no máximo, um separador decimal ("." ou ",") seguido de dígito.
            std::string numero;
            // Both separators are stored as a point, so 1,5 and 1.5 give the same number. In
            // 1.234,5 the second separator ends the token at 1.234.
            bool temSeparador = false;
            while (i < s.size()) {
                if (ehDigito(s[i])) {
                    numero.push_back(s[i++]);
                } else if (!temSeparador && (s[i] == '.' || s[i] == ',') && i + 1 < s.size() && ehDigito(s[i + 1])) {
                    numero.push_back('.');
                    temSeparador = true;
                    ++i;
                } else {
                    break;
                }
            }
            t.tipo = TipoToken::numero;
            t.numero = lerNumeroInicial(numero).value_or(0);
        } else if (ehLetra(c)) {
            const std::size_t inicio = i;
            i += n;
            while (i < s.size()) {
                std::size_t m = 0;
                const char32_t d = pontoEm(s, i, m);
                if (!ehLetra(d) && !(d < 0x80 && ehDigito(static_cast<char>(d)))) break;
                i += m;
            }
            t.tipo = TipoToken::identificador;
            t.texto = std::string(s.substr(inicio, i - inicio));
        } else {
            t.tipo = TipoToken::operador;
            // Two-character operators are tried first, otherwise "<=" would split into "<" and
            // "=". Anything else becomes a one-code-point operator, whether or not the grammar
            // knows it.
            const std::string_view dois = s.substr(i, 2);
            if (dois == "<=" || dois == ">=" || dois == "==" || dois == "!=") {
                t.texto = std::string(dois);
                i += 2;
            } else {
                t.texto = std::string(s.substr(i, n));
                i += n;
            }
        }
        tokens.push_back(std::move(t));
    }
    // The default token has type fim. The parser reads the current token without a bounds check
    // and depends on this one.
    tokens.push_back(Token{});
    return tokens;
}
