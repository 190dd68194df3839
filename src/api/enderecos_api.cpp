/*
 * Decides where an HTTP request may go and whether it takes the proxy. analisarUrl reduces a URL
 * to scheme, host and port, and the scope check, the loopback test and the proxy choice work on
 * that result instead of the raw text. escopoPadrao joins the hosts fixed at compile time with
 * loopback origins found in the environment, which is read again on each call. Nothing is
 * remembered between calls.
 */
#include "api/enderecos_api.hpp"

#include "comum/texto.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#ifndef ROZIDUREVO_HOST_API_PRODUCAO
#define ROZIDUREVO_HOST_API_PRODUCAO "api.velaro.invalid"
#endif
#ifndef ROZIDUREVO_HOST_API_HOMOLOGACAO
#define ROZIDUREVO_HOST_API_HOMOLOGACAO "api-homologacao.velaro.invalid"
#endif
#ifndef ROZIDUREVO_DOMINIO_FABRICANTE
#define ROZIDUREVO_DOMINIO_FABRICANTE "velaro.invalid"
#endif
#ifndef ROZIDUREVO_DOMINIO_ARMAZENAMENTO
#define ROZIDUREVO_DOMINIO_ARMAZENAMENTO "amazonaws.com"
#endif
#ifndef ROZIDUREVO_API_URL_PADRAO
#define ROZIDUREVO_API_URL_PADRAO "http://127.0.0.1:6206"
#endif

namespace {

struct LiberaUrl {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct LiberaTexto {
    void operator()(char* t) const { curl_free(t); }
};

// curl allocates the returned text, so dono takes ownership before the copy and frees it even if
// the copy throws. A part that is absent gives nullopt, which lets analisarUrl detect a user or
// password by presence alone.
std::optional<std::string> parte(CURLU* u, CURLUPart qual, unsigned flags = 0) {
    char* bruto = nullptr;
    if (curl_url_get(u, qual, &bruto, flags) != CURLUE_OK || bruto == nullptr) return std::nullopt;
    std::unique_ptr<char, LiberaTexto> dono(bruto);
    return std::string(bruto);
}

std::string minusculasAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Empty labels are kept, so "a..b" gives "a", "" and "b", and casaHost can refuse them. The views
// point into the caller's text and must not outlive it.
std::vector<std::string_view> rotulos(std::string_view host) {
    std::vector<std::string_view> r;
    std::size_t inicio = 0;
    while (true) {
        auto ponto = host.find('.', inicio);
        r.push_back(host.substr(inicio, ponto == std::string_view::npos ? ponto : ponto - inicio));
        if (ponto == std::string_view::npos) break;
        inicio = ponto + 1;
    }
    return r;
}

// With "**.exemplo.com" and host "a.b.exemplo.com", the whole host is tried first, then
// "b.exemplo.com", then "exemplo.com", which matches. Cuts happen only at dots, so
// "outroexemplo.com" does not match.
bool casaHost(std::string_view padrao, std::string_view host) {
    if (padrao.starts_with("**.")) {
        auto dominio = padrao.substr(3);
        if (casaHost(dominio, host)) return true;
        auto ponto = host.find('.');
        while (ponto != std::string_view::npos) {
            // Refuses a host that starts with a dot; otherwise the text after that dot could match
            // the domain.
            if (host.substr(0, ponto).empty()) return false;
            if (casaHost(dominio, host.substr(ponto + 1))) return true;
            ponto = host.find('.', ponto + 1);
        }
        return false;
    }
    auto p = rotulos(padrao);
    auto h = rotulos(host);
    if (p.size() != h.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Comes before the "*" test because "*" would otherwise accept an empty label.
        if (h[i].empty()) return false;
        if (p[i] != "*" && p[i] != h[i]) return false;
    }
    return true;
}

// O próprio computador: 127.0.0.0/8 escrito em números, localhost (e nomes
// sob ele) e o IPv6 ::1.
bool ehLoopback(std::string_view host) {
    if (host == "localhost" || host.ends_with(".localhost") || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    // Keeps out DNS names that merely begin like the address, such as "127.exemplo.com".
    return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// An unset variable and an empty one both come back as "", since building a string from the null
// that getenv may return is not allowed.
std::string valorAmbiente(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::optional<OrigemUrl> analisarUrl(std::string_view url) {
    std::unique_ptr<CURLU, LiberaUrl> u(curl_url());
    if (!u) return std::nullopt;
    std::string texto(url);
    // The flags stay at 0 so that curl does not guess a scheme: "exemplo.com/x" fails here.
    if (curl_url_set(u.get(), CURLUPART_URL, texto.c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (parte(u.get(), CURLUPART_USER) || parte(u.get(), CURLUPART_PASSWORD)) return std::nullopt;
    auto esquema = parte(u.get(), CURLUPART_SCHEME);
    auto host = parte(u.get(), CURLUPART_HOST);
    auto porta = parte(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!esquema || !host || !porta) return std::nullopt;
    OrigemUrl o{minusculasAscii(*esquema), minusculasAscii(*host), 0};
    if (o.esquema != "http" && o.esquema != "https") return std::nullopt;
    // "exemplo.com." and "exemplo.com" name the same host, so the final dot goes before comparison
    // with the rules.
    if (o.host.ends_with('.')) o.host.pop_back();
    if (o.host.empty()) return std::nullopt;
    try {
        o.porta = std::stoi(*porta);
    } catch (...) {
        return std::nullopt;
    }
    return o;
}

// One rule that agrees on scheme, port and host is enough; a URL that cannot be parsed is refused.
// Only the URL's host is lowercased, so a rule must already hold its scheme and host pattern in
// lower case or it will not match.
bool EscopoHttp::permite(std::string_view url) const {
    auto o = analisarUrl(url);
    if (!o) return false;
    for (const auto& r : regras_) {
        if (r.esquema != o->esquema) continue;
        if (r.porta && *r.porta != o->porta) continue;
        if (casaHost(r.padraoHost, o->host)) return true;
    }
    return false;
}

std::string_view hostApiProducao() { return ROZIDUREVO_HOST_API_PRODUCAO; }
std::string_view hostApiHomologacao() { return ROZIDUREVO_HOST_API_HOMOLOGACAO; }
std::string_view dominioFabricante() { return ROZIDUREVO_DOMINIO_FABRICANTE; }
std::string_view dominioArmazenamento() { return ROZIDUREVO_DOMINIO_ARMAZENAMENTO; }

EscopoHttp escopoPadrao() {
    const std::string armazenamento(dominioArmazenamento());
    EscopoHttp e({
        {"https", std::string(hostApiProducao()), std::nullopt},
        {"https", std::string(hostApiHomologacao()), std::nullopt},
        {"https", "**." + std::string(dominioFabricante()), std::nullopt},
        {"http", "127.0.0.1", portaServidorDesenvolvimento},
        {"http", "localhost", portaServidorDesenvolvimento},
        // Armazenamento de objetos: o domínio do serviço e subdomínios
        // (buckets), e os hosts regionais com seus buckets.
        {"https", "**.s3." + armazenamento, std::nullopt},
        {"https", "s3.*." + armazenamento, std::nullopt},
        {"https", "*.s3.*." + armazenamento, std::nullopt},
    });
    if (auto proxy = proxyExplicito())
        if (auto o = analisarUrl(*proxy); o && ehLoopback(o->host)) e.acrescentar({o->esquema, o->host, o->porta});
    if (valorAmbiente("ROZIDUREVO_API_URL").empty()) return e;
    if (auto o = analisarUrl(enderecoBaseApi()); o && ehLoopback(o->host))
        e.acrescentar({o->esquema, o->host, o->porta});
    return e;
}

bool enderecoLocal(std::string_view url) {
    auto o = analisarUrl(url);
    return o && ehLoopback(o->host);
}

std::optional<std::string> proxyExplicito() {
    std::string v(aparar(valorAmbiente("ROZIDUREVO_PROXY")));
    if (v.empty()) return std::nullopt;
    return v;
}

std::optional<std::string> proxyPara(std::string_view url, const std::optional<std::string>& proxy) {
    if (!proxy) return std::nullopt;
    auto o = analisarUrl(url);
    // A URL that cannot be parsed also gives nullopt, so this result says nothing about
    // permission; that is the scope's answer.
    if (!o || o->esquema != "https" || ehLoopback(o->host)) return std::nullopt;
    return proxy;
}

std::string enderecoBaseApi() {
    std::string base = valorAmbiente("ROZIDUREVO_API_URL");
    auto espaco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!base.empty() && espaco(base.back())) base.pop_back();
    std::size_t i = 0;
    while (i < base.size() && espaco(base[i])) ++i;
    base.erase(0, i);
    if (base.empty()) base = ROZIDUREVO_API_URL_PADRAO;
    while (base.ends_with('/')) base.pop_back();
    return base;
}

std::string_view ambienteApi() { return "producao"; }
