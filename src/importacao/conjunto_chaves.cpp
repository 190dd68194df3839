/*
 * Remembers each distinct key with the row that first showed it. registrar makes room in the
 * table, probes from the key's hash and, when the key is new, appends to the text, offset and row
 * vectors in step; texto cuts a key back out of the shared text.
 */
#include "importacao/conjunto_chaves.hpp"

#include <functional>

std::size_t ConjuntoChaves::bytes() const {
    return textos_.capacity() + inicios_.capacity() * sizeof(std::uint64_t) +
           linhas_.capacity() * sizeof(std::int64_t) + tabela_.capacity() * sizeof(Posicao);
}

std::string_view ConjuntoChaves::texto(std::uint32_t indice) const {
    // inicios_ holds one entry more than there are keys, so indice + 1 also works for the last:
    // "ab" and "cde" give {0, 2, 5}, and index 1 reads 3 characters from offset 2.
    return std::string_view(textos_).substr(inicios_[indice], inicios_[indice + 1] - inicios_[indice]);
}

void ConjuntoChaves::crescer() {
    // Doubling from 1024 keeps the size a power of two, which the mask needs. Stored hashes place
    // the entries again without reading any text.
    std::vector<Posicao> nova(tabela_.empty() ? 1024 : tabela_.size() * 2);
    const std::size_t mascara = nova.size() - 1;
    for (const auto& p : tabela_) {
        if (!p.indice) continue;
        std::size_t i = p.hash & mascara;
        while (nova[i].indice) i = (i + 1) & mascara;
        nova[i] = p;
    }
    tabela_ = std::move(nova);
}

std::optional<std::int64_t> ConjuntoChaves::registrar(std::string_view chave, std::int64_t linha) {
    // Growing before the probe guarantees a free slot, without which the search loop could not
    // end. The first doubling comes with key 513: 513 * 2 = 1026 > 1024.
    if ((linhas_.size() + 1) * 2 > tabela_.size()) crescer();
    if (inicios_.empty()) inicios_.push_back(0);
    const std::size_t h = std::hash<std::string_view>{}(chave);
    // O hash escolhe a posição e, guardado, poupa ler o texto da maioria das outras chaves.
    const auto hash = static_cast<std::uint32_t>(h ^ (h >> 32));
    const std::size_t mascara = tabela_.size() - 1;
    std::size_t i = hash & mascara;
    while (tabela_[i].indice) {
        const Posicao& p = tabela_[i];
        if (p.hash == hash && texto(p.indice - 1) == chave) return linhas_[p.indice - 1];
        i = (i + 1) & mascara;
    }
    textos_.append(chave);
    inicios_.push_back(textos_.size());
    linhas_.push_back(linha);
    tabela_[i] = {static_cast<std::uint32_t>(linhas_.size()), hash};
    return std::nullopt;
}
