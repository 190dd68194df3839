/*
 * Turns libsodium's C buffers into std::string for password hashing, random secrets, digests and
 * comparison; the functions keep no state of their own and expect iniciarSodium to have run first.
 */
#include "servidor/seguranca.hpp"

#include <sodium.h>

#include <stdexcept>
#include <vector>

void iniciarSodium() {
    // sodium_init returns 1 when the library is already up, so only a negative value is a failure
    // and repeated calls are harmless.
    if (sodium_init() < 0) throw std::runtime_error("libsodium não iniciou");
}

std::string hashSenha(std::string_view senha) {
    char saida[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(saida, senha.data(), senha.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("memória insuficiente para o hash da senha");
    return saida;
}

bool conferirSenha(std::string_view hash, std::string_view senha) {
    // The verifier wants a NUL-terminated string, which a string_view does not guarantee.
    std::string h(hash);
    return crypto_pwhash_str_verify(h.c_str(), senha.data(), senha.size()) == 0;
}

std::string aleatorioHex(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    randombytes_buf(b.data(), b.size());
    // sodium_bin2hex also writes a final NUL: 16 bytes need 33 chars, and pop_back leaves 32.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), b.data(), b.size());
    hex.pop_back();
    return hex;
}

std::string digitosAleatorios(std::size_t n) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += static_cast<char>('0' + randombytes_uniform(10));
    return r;
}

std::string senhaAleatoria() {
    static constexpr std::string_view alfabeto = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string r;
    for (int i = 0; i < 16; ++i)
        r += alfabeto[randombytes_uniform(static_cast<uint32_t>(alfabeto.size()))];
    return r;
}

std::string resumo(std::string_view texto) {
    unsigned char saida[32];
    crypto_generichash(saida, sizeof saida, reinterpret_cast<const unsigned char*>(texto.data()),
                       texto.size(), nullptr, 0);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, saida, sizeof saida);
    return hex;
}

bool iguaisTempoConstante(std::string_view a, std::string_view b) {
    // sodium_memcmp reads the same length from both sides, so unequal sizes must leave here.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
