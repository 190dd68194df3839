/*
 * Converts JSON values into SQL parameters and into compact JSON text. Scalars map to the matching
 * SQL type, while objects and arrays become text through the same writer that the public text
 * functions use. That writer walks the value recursively and copies strings directly when they
 * need no change; other strings, and the number kinds it does not format itself, go to the JSON
 * library, so both routes must give the same text.
 */
#include "armazenamento/valor_sql.hpp"

#include <array>
#include <charconv>

ValorSql ValorSql::deJson(const Json& valor) {
    switch (valor.type()) {
        case Json::value_t::null:
        // A discarded value, which the library yields for a failed parse without exceptions, is
        // bound as NULL too.
        case Json::value_t::discarded:
            return {};
        case Json::value_t::boolean:
            return ValorSql(valor.get<bool>());
        case Json::value_t::number_integer:
            return ValorSql(valor.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            const auto v = valor.get<std::uint64_t>();
            // SQL integers are signed 64-bit, so 9223372036854775807 stays an integer while
            // 9223372036854775808 becomes a double, at the cost of exact digits for large values.
            // A plain cast would turn it negative.
            if (v > static_cast<std::uint64_t>(INT64_MAX)) return ValorSql(static_cast<double>(v));
            return ValorSql(static_cast<std::int64_t>(v));
        }
        case Json::value_t::number_float:
            return ValorSql(valor.get<double>());
        case Json::value_t::string:
            return ValorSql(valor.get_ref<const std::string&>());
        default:
            return ValorSql(textoJson(valor));
    }
}

namespace {

// -1 keeps everything on one line, false leaves non-ASCII characters unescaped, and `replace` puts
// U+FFFD where the default handler would throw on invalid UTF-8.
std::string dumpPadrao(const Json& valor) { return valor.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Bytes que pedem atenção: controles, aspas, barra invertida e não-ASCII.
constexpr auto kAtencao = [] {
    // Computed at compile time. 0x7F stays unmarked because the library also writes it unescaped
    // here.
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = true;
    t['"'] = t['\\'] = true;
    return t;
}();

// Texto que vai entre aspas sem mudar nada: UTF-8 válido, sem controles,
// aspas nem barra invertida.
bool textoLimpo(std::string_view s) {
    // Bytes must be unsigned: where char is signed, a non-ASCII byte would give a wrong index into
    // kAtencao.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* fim = p + s.size();
    while (p < fim) {
        const unsigned char c = *p;
        if (!kAtencao[c]) {
            ++p;
            continue;
        }
        // A marked byte below 0x80 is a control, a quote or a backslash, which needs escaping.
        if (c < 0x80) return false;
        std::size_t n;
        std::uint32_t cp;
        // n is the number of continuation bytes and the mask keeps the lead byte's payload bits.
        // C0 and C1 are refused because they could only start overlong forms. For C3 A9, n is 1
        // and cp starts at 3; the loop then makes it (3 << 6) | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
        else return false;
        // The lead byte is part of fim - p, so a complete sequence needs n + 1 bytes; this stops
        // the loop below from reading past the end of a cut sequence.
        if (static_cast<std::size_t>(fim - p) <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Formas longas demais, surrogates e acima de U+10FFFF.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        p += n + 1;
    }
    return true;
}

void escreverTexto(std::string_view s, std::string& saida) {
    if (textoLimpo(s)) {
        saida += '"';
        saida += s;
        saida += '"';
    } else {
        // The library escapes what needs it and replaces invalid bytes.
        saida += dumpPadrao(Json(s));
    }
}

// O mesmo texto que dumpPadrao, sem o custo de decodificar cada byte dos
// textos que não precisam de escape (o caso comum dos payloads).
void escreverJson(const Json& valor, std::string& saida) {
    switch (valor.type()) {
        case Json::value_t::object: {
            saida += '{';
            bool primeiro = true;
            for (const auto& [chave, item] : valor.get_ref<const Json::object_t&>()) {
                if (!primeiro) saida += ',';
                primeiro = false;
                escreverTexto(chave, saida);
                saida += ':';
                escreverJson(item, saida);
            }
            saida += '}';
            return;
        }
        case Json::value_t::array: {
            saida += '[';
            bool primeiro = true;
            for (const auto& item : valor) {
                if (!primeiro) saida += ',';
                primeiro = false;
                escreverJson(item, saida);
            }
            saida += ']';
            return;
        }
        case Json::value_t::string:
            escreverTexto(valor.get_ref<const std::string&>(), saida);
            return;
        case Json::value_t::number_integer: {
            // The longest int64, -9223372036854775808, takes 20 characters, so to_chars cannot run
            // out of room and ec needs no test.
            char buf[24];
            auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, valor.get<std::int64_t>());
            saida.append(buf, fim);
            return;
        }
        case Json::value_t::boolean:
            saida += valor.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::null:
            saida += "null";
            return;
        default:  // double, unsigned, binário: a formatação da biblioteca
            saida += dumpPadrao(valor);
            return;
    }
}

}  // namespace

std::string textoJson(const Json& valor) {
    std::string saida;
    escreverJson(valor, saida);
    return saida;
}

// Existing content of `saida` is kept; a caller reusing the buffer for separate values clears it
// itself.
void acrescentarTextoJson(const Json& valor, std::string& saida) { escreverJson(valor, saida); }
