/*
 * Parses the comma-separated script once, in the constructor, into a vector of steps that proximo
 * then hands out one per call. A malformed step throws, so a bad script stops the construction.
 * When the cursor reaches the end of the vector, two random draws choose between a dropped
 * connection, a late 500 and normal service.
 */
#include "servidor/falhas.hpp"

#include <sodium.h>

#include <charconv>
#include <stdexcept>

namespace {

int numero(std::string_view t, const std::string& passo) {
    int n = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // from_chars stops without error at the first foreign character, so "5x" would read as 5
    // without the end check; an empty text, as in "429:", fails through ec.
    if (ec != std::errc() || p != t.data() + t.size() || n < 0)
        throw std::invalid_argument("passo de roteiro inválido: " + passo);
    return n;
}

PassoFalha lerPasso(const std::string& passo) {
    PassoFalha p;
    if (passo == "ok") return p;
    if (passo == "cair") return {PassoFalha::Tipo::cair};
    if (passo == "500depois") return {PassoFalha::Tipo::erroDepois};
    if (passo == "expirar") return {PassoFalha::Tipo::expirar};
    auto doisPontos = passo.find(':');
    std::string_view antes = std::string_view(passo).substr(0, doisPontos);
    std::string_view depois = doisPontos == std::string::npos ? std::string_view() : std::string_view(passo).substr(doisPontos + 1);
    if (antes == "travar") {
        p.tipo = PassoFalha::Tipo::travar;
        p.travarMs = numero(depois, passo);
        return p;
    }
    p.status = numero(antes, passo);
    if (p.status < 100 || p.status > 599) throw std::invalid_argument("passo de roteiro inválido: " + passo);
    // A 2xx step is stored as normal: in "503,503,201" the third write is really processed.
    if (p.status >= 200 && p.status <= 299) return PassoFalha{};
    p.tipo = PassoFalha::Tipo::status;
    if (doisPontos != std::string::npos) p.retryAfterS = numero(depois, passo);
    return p;
}

bool sortear(double fracao) {
    if (fracao <= 0) return false;
    if (fracao >= 1) return true;
    return randombytes_uniform(1000000) < static_cast<uint32_t>(fracao * 1000000);
}

}  // namespace

FalhasGravacao::FalhasGravacao(const std::string& roteiro, double fracaoQueda, double fracaoErro)
    : fracaoQueda_(fracaoQueda), fracaoErro_(fracaoErro) {
    std::size_t inicio = 0;
    while (inicio < roteiro.size()) {
        auto fim = roteiro.find(',', inicio);
        if (fim == std::string::npos) fim = roteiro.size();
        std::string passo = roteiro.substr(inicio, fim - inicio);
        while (!passo.empty() && passo.front() == ' ') passo.erase(0, 1);
        while (!passo.empty() && passo.back() == ' ') passo.pop_back();
        if (!passo.empty()) passos_.push_back(lerPasso(passo));
        inicio = fim + 1;
    }
}

PassoFalha FalhasGravacao::proximo() {
    {
        std::lock_guard trava(mutex_);
        if (cursor_ < passos_.size()) return passos_[cursor_++];
    }
    if (sortear(fracaoQueda_)) return {PassoFalha::Tipo::cair};
    // Drawn only when the first draw misses: with both fractions at 0.5, about a quarter of the
    // writes land here.
    if (sortear(fracaoErro_)) return {PassoFalha::Tipo::erroDepois};
    return {};
}
