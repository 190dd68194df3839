/*
 * Performs the sign-in calls by access code and by QR code, and holds the text rules that go with
 * them. Each call builds a request without credentials, sends it through the client and copies the
 * expected fields out of the JSON, leaving defaults where a field is missing or has another type.
 * The remaining functions are pure text helpers that validate, format or encode what the user
 * types and sees.
 */
#include "api/entrada.hpp"

namespace {

OpcoesRequisicao semCredenciais(const char* metodo, std::optional<Json> corpo = std::nullopt) {
    OpcoesRequisicao o;
    o.method = metodo;
    o.auth = false;
    o.body = std::move(corpo);
    return o;
}

std::string texto(const Json& obj, const char* nome) {
    if (!obj.is_object()) return {};
    auto it = obj.find(nome);
    if (it == obj.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// Returns a copy, with JSON null standing for both a missing member and a non-object parent. That
// lets callers chain lookups and test only the final type.
Json membro(const Json& obj, const char* nome) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(nome);
    return it == obj.end() ? Json() : *it;
}

bool ehBranco(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

RespostaSolicitacaoCodigo solicitarCodigo(const ClienteApi& cliente, std::string_view email,
                                          std::optional<std::string> canal) {
    Json corpo{{"identifier", email}};
    if (canal) corpo["channel"] = *canal;
    Json r = cliente.requisitar("/api/membership/auth/request-code",
                                semCredenciais("POST", std::move(corpo)));
    RespostaSolicitacaoCodigo s;
    // Only a real boolean true counts; the string "true", the number 1 or a missing field all
    // leave the selection off.
    s.needsChannelSelection = membro(r, "needsChannelSelection") == Json(true);
    if (auto op = membro(r, "options"); op.is_array()) {
        for (const auto& o : op) {
            if (!o.is_object()) continue;
            s.options.push_back({texto(o, "type"), texto(o, "masked")});
        }
    }
    s.email = texto(r, "email");
    s.channel = texto(r, "channel");
    s.maskedTarget = texto(r, "maskedTarget");
    return s;
}

Json verificarCodigo(const ClienteApi& cliente, std::string_view email, std::string_view codigo) {
    Json corpo{{"email", email}, {"code", codigo}, {"remember_me", true}};
    Json r = cliente.requisitar("/api/membership/auth/verify-code",
                                semCredenciais("POST", std::move(corpo)));
    return membro(r, "data");
}

QrGerado gerarQrLogin(const ClienteApi& cliente) {
    Json r = cliente.requisitar("/api/membership/qr-login/generate",
                                semCredenciais("POST", Json::object()));
    Json data = membro(r, "data");
    QrGerado q;
    if (auto c = membro(data, "code"); c.is_string()) q.code = c.get<std::string>();
    if (auto e = membro(data, "expires_in"); e.is_number()) q.expiresIn = e.get<double>();
    return q;
}

EstadoQr consultarQrLogin(const ClienteApi& cliente, std::string_view codigo) {
    // Encoding keeps the code inside one path segment: a "/" in it travels as "%2F" instead of
    // changing the route.
    Json r = cliente.requisitar("/api/membership/qr-login/status/" + codificarSegmentoUrl(codigo),
                                semCredenciais("GET"));
    return EstadoQr{texto(r, "status"), membro(r, "data")};
}

std::string rotuloCanal(std::string_view tipo) {
    if (tipo == "email") return "E-mail";
    if (tipo == "sms") return "SMS";
    if (tipo == "whatsapp") return "WhatsApp";
    return std::string(tipo);
}

bool emailValido(std::string_view email) {
    // ^[^\s@]+@[^\s@]+\.[^\s@]+$ : o último ponto depois da arroba separa
    // duas partes não vazias.
    auto arroba = email.find('@');
    if (arroba == std::string_view::npos || arroba == 0) return false;
    if (email.find('@', arroba + 1) != std::string_view::npos) return false;
    for (unsigned char c : email)
        if (ehBranco(c)) return false;
    // Brancos Unicode fora do ASCII (U+00A0, U+2000...) também não valem.
    for (std::string_view b : {"\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                               "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"})
        if (email.find(b) != std::string_view::npos) return false;
    // Covers U+2000 to U+200A, whose UTF-8 forms are E2 80 followed by 80 to 8A. The final 0 is
    // required because find receives the array as a C string.
    for (unsigned char c = 0x80; c <= 0x8A; ++c) {
        const char seq[] = {'\xE2', '\x80', static_cast<char>(c), 0};
        if (email.find(seq) != std::string_view::npos) return false;
    }
    auto dominio = email.substr(arroba + 1);
    // Any dot with a character on both sides is enough, so every dot is tried. ".com" fails at
    // position 0, "com." fails at its end, and ".a.b" passes at its second dot.
    for (std::size_t p = dominio.find('.'); p != std::string_view::npos; p = dominio.find('.', p + 1))
        if (p > 0 && p + 1 < dominio.size()) return true;
    return false;
}

std::string digitosCodigo(std::string_view digitado) {
    std::string r;
    // Separators are dropped and digits past the ninth are ignored: "123-456-789-0" gives
    // "123456789".
    for (char c : digitado)
        if (c >= '0' && c <= '9' && r.size() < 9) r += c;
    return r;
}

std::string codigoEmGrupos(std::string_view digitos) {
    std::string r;
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        // The space goes before positions 3, 6 and so on, so there is none at the start or after a
        // complete last group.
        if (i > 0 && i % 3 == 0) r += ' ';
        r += digitos[i];
    }
    return r;
}

std::string dicaCodigoEnviado(std::string_view canal, std::string_view destinoMascarado) {
    std::string r = "Enviado por " + rotuloCanal(canal);
    if (!destinoMascarado.empty()) r += " (" + std::string(destinoMascarado) + ")";
    return r + ". Válido por 10 minutos.";
}

std::string textoQrLogin(std::string_view codigo) { return "VFQR1:" + std::string(codigo); }

// Written as a positive test, so negative values and NaN also fall back to 120.
double validadeQrSegundos(double expiresIn) { return expiresIn > 0 ? expiresIn : 120; }

std::string codificarSegmentoUrl(std::string_view texto) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    // The bytes must be unsigned, since c >> 4 indexes the hex table and a negative char would
    // read outside it. Non-ASCII text is encoded byte by byte: "ç" in UTF-8 becomes "%C3%A7".
    for (unsigned char c : texto) {
        bool livre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~' || c == '!' || c == '\'' ||
                     c == '(' || c == ')' || c == '*';
        if (livre) {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}
