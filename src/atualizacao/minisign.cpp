/*
 * Decodes Base64 and checks detached Ed25519 signatures through libsodium. A public key is first
 * parsed into an id and 32 key bytes; the verifier then splits the signature text into lines,
 * matches the id, checks the message signature and finally the global one. Failures come back as a
 * Resultado or nullopt. The only shared state is the one-time library initialisation.
 */
#include "atualizacao/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace {

bool iniciarSodium() {
    // sodium_init returns 0 the first time, 1 if already initialised and -1 on failure. The static
    // runs it once, even with concurrent callers, and a failure is remembered too.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// The views point into texto, which must outlive them. A final newline adds no empty line, but a
// blank line does: "a\n\n" gives "a" and "".
std::vector<std::string_view> linhas(std::string_view texto) {
    std::vector<std::string_view> r;
    while (!texto.empty()) {
        auto fim = texto.find('\n');
        auto l = texto.substr(0, fim);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        r.push_back(l);
        if (fim == std::string_view::npos) break;
        texto.remove_prefix(fim + 1);
    }
    return r;
}

std::string_view aparado(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> deBase64(std::string_view texto) {
    if (!iniciarSodium()) return std::nullopt;
    // Decoded data is never longer than its Base64 text, so this size is enough; n later trims it.
    std::string r(texto.size(), '\0');
    size_t n = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(r.data()), r.size(), texto.data(), texto.size(), nullptr,
                          &n, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    r.resize(n);
    return r;
}

std::string paraBase64(std::string_view bytes) {
    iniciarSodium();
    std::string r(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the terminating NUL: 3 bytes need a buffer of 5, cut here to 4
    // characters.
    r.resize(std::strlen(r.c_str()));
    return r;
}

Resultado<ChaveMinisign> lerChaveMinisign(std::string_view texto) {
    texto = aparado(texto);
    std::string linha(texto);
    // O arquivo .pub inteiro em Base64 (comentário + linha da chave).
    if (texto.size() > 56) {
        auto arquivo = deBase64(texto);
        if (!arquivo) return falha("chave pública de atualização inválida");
        auto ls = linhas(*arquivo);
        if (ls.size() < 2) return falha("chave pública de atualização inválida");
        // Copied because the views in ls die with arquivo at the end of this block.
        linha = std::string(aparado(ls[1]));
    }
    auto bytes = deBase64(linha);
    // 2 algorithm bytes + 8 id bytes + 32 key bytes = 42, which Base64 encodes as exactly 56
    // characters without padding.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return falha("chave pública de atualização inválida");
    ChaveMinisign c;
    std::memcpy(c.id.data(), bytes->data() + 2, 8);
    std::memcpy(c.chave.data(), bytes->data() + 10, 32);
    return c;
}

Resultado<void> verificarMinisign(std::string_view mensagem, std::string_view assinatura, const ChaveMinisign& chave) {
    if (!iniciarSodium()) return falha("biblioteca de criptografia indisponível");
    auto ls = linhas(assinatura);
    while (!ls.empty() && ls.back().empty()) ls.pop_back();
    if (ls.size() < 4 || !ls[0].starts_with("untrusted comment:") || !ls[2].starts_with("trusted comment: "))
        return falha("assinatura em formato inválido");
    auto sig = deBase64(aparado(ls[1]));
    // 2 algorithm bytes + 8 id bytes + 64 signature bytes = 74, so the signature starts at offset
    // 10.
    if (!sig || sig->size() != 74) return falha("assinatura em formato inválido");
    const bool preHash = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    if (!preHash && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) return falha("algoritmo de assinatura desconhecido");
    // The id only selects the key and gives a clearer error; the proof is the signature check
    // below.
    if (std::memcmp(sig->data() + 2, chave.id.data(), 8) != 0) return falha("assinatura feita por outra chave");
    const auto* assin = reinterpret_cast<const unsigned char*>(sig->data() + 10);
    int ok;
    if (preHash) {
        unsigned char resumo[crypto_generichash_BYTES_MAX];
        crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(mensagem.data()),
                           mensagem.size(), nullptr, 0);
        ok = crypto_sign_verify_detached(assin, resumo, sizeof resumo, chave.chave.data());
    } else {
        ok = crypto_sign_verify_detached(assin, reinterpret_cast<const unsigned char*>(mensagem.data()),
                                         mensagem.size(), chave.chave.data());
    }
    if (ok != 0) return falha("assinatura não confere");
    // A assinatura global cobre a assinatura e o comentário confiável.
    auto global = deBase64(aparado(ls[3]));
    if (!global || global->size() != crypto_sign_BYTES) return falha("assinatura em formato inválido");
    std::string coberto(reinterpret_cast<const char*>(assin), crypto_sign_BYTES);
    // The comment is appended untrimmed, without its prefix, since the signature covers its exact
    // bytes; only a trailing carriage return was dropped by linhas.
    coberto += ls[2].substr(std::string_view("trusted comment: ").size());
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(coberto.data()), coberto.size(),
                                    chave.chave.data()) != 0)
        return falha("assinatura não confere");
    return {};
}
