#include "importacao/conjunto_chaves.hpp"

#include <algorithm>
#include <functional>
#include <limits>

#include "armazenamento/chaves_em_disco.hpp"

ConjuntoChaves::ConjuntoChaves(std::size_t limiteMemoria)
    // Os inícios são de 32 bits: os textos em memória nunca passam de 4 GiB.
    : limiteMemoria_(std::min<std::size_t>(limiteMemoria, std::numeric_limits<std::uint32_t>::max() / 2)) {}

ConjuntoChaves::~ConjuntoChaves() = default;

std::size_t ConjuntoChaves::tamanho() const {
    return disco_ ? static_cast<std::size_t>(disco_->tamanho()) : linhas_.size();
}

std::size_t ConjuntoChaves::bytes() const {
    if (disco_) return 0;
    return textos_.capacity() + inicios_.capacity() * sizeof(std::uint32_t) +
           linhas_.capacity() * sizeof(std::int64_t) + tabela_.capacity() * sizeof(Posicao);
}

std::string_view ConjuntoChaves::texto(std::uint32_t indice) const {
    // inicios_ holds one entry more than there are keys, so indice + 1 also works for the last:
    // "ab" and "cde" give {0, 2, 5}, and index 1 reads 3 characters from offset 2.
    return std::string_view(textos_).substr(inicios_[indice], inicios_[indice + 1] - inicios_[indice]);
}

std::size_t ConjuntoChaves::bytesCom(std::size_t posicoes, std::size_t capacidadeTextos) {
    return capacidadeTextos + posicoes * sizeof(Posicao) +
           (posicoes / 2 + 1) * (sizeof(std::uint32_t) + sizeof(std::int64_t));
}

void ConjuntoChaves::crescer(std::size_t posicoes) {
    std::vector<Posicao> nova(posicoes);
    const std::size_t mascara = nova.size() - 1;
    for (const auto& p : tabela_) {
        if (!p.indice) continue;
        std::size_t i = p.hash & mascara;
        while (nova[i].indice) i = (i + 1) & mascara;
        nova[i] = p;
    }
    tabela_ = std::move(nova);
    // Os índices crescem junto com a tabela: cabem as chaves que ela comporta.
    inicios_.reserve(posicoes / 2 + 1);
    linhas_.reserve(posicoes / 2);
}

std::size_t ConjuntoChaves::posicaoDe(std::string_view chave, std::uint32_t hash) const {
    const std::size_t mascara = tabela_.size() - 1;
    std::size_t i = hash & mascara;
    while (tabela_[i].indice) {
        const Posicao& p = tabela_[i];
        if (p.hash == hash && texto(p.indice - 1) == chave) return i;
        i = (i + 1) & mascara;
    }
    return i;
}

Resultado<void> ConjuntoChaves::irParaODisco() {
    auto disco = ChavesEmDisco::abrir();
    if (!disco) return std::unexpected(disco.error());
    // Na ordem em que chegaram: a primeira ocorrência de cada uma é a que fica.
    for (std::uint32_t i = 0; i < linhas_.size(); ++i)
        if (auto r = (*disco)->registrar(texto(i), linhas_[i]); !r) return std::unexpected(r.error());
    disco_ = std::move(*disco);
    // A memória volta de fato (clear() guardaria a capacidade).
    std::string().swap(textos_);
    std::vector<std::uint32_t>().swap(inicios_);
    std::vector<std::int64_t>().swap(linhas_);
    std::vector<Posicao>().swap(tabela_);
    return {};
}

Resultado<std::optional<std::int64_t>> ConjuntoChaves::registrar(std::string_view chave, std::int64_t linha) {
    if (disco_) return disco_->registrar(chave, linha);
    const std::size_t h = std::hash<std::string_view>{}(chave);
    // O hash escolhe a posição e, guardado, poupa ler o texto da maioria das outras chaves.
    const auto hash = static_cast<std::uint32_t>(h ^ (h >> 32));
    std::size_t i = 0;
    if (!tabela_.empty()) {
        i = posicaoDe(chave, hash);
        if (const Posicao& p = tabela_[i]; p.indice) return linhas_[p.indice - 1];
    }
    // Uma chave nova. Se o que ela faz crescer passaria do teto, todas vão para o disco.
    const bool cresceTabela = (linhas_.size() + 1) * 2 > tabela_.size();
    const std::size_t posicoes = cresceTabela ? std::max<std::size_t>(1024, tabela_.size() * 2) : tabela_.size();
    std::size_t capacidadeTextos = textos_.capacity();
    if (textos_.size() + chave.size() > capacidadeTextos)
        capacidadeTextos = std::max(capacidadeTextos * 2, textos_.size() + chave.size());
    if (bytesCom(posicoes, capacidadeTextos) > limiteMemoria_) {
        if (auto ok = irParaODisco(); !ok) return std::unexpected(ok.error());
        return disco_->registrar(chave, linha);
    }
    if (cresceTabela) {
        crescer(posicoes);
        i = posicaoDe(chave, hash);
    }
    textos_.reserve(capacidadeTextos);
    if (inicios_.empty()) inicios_.push_back(0);
    textos_.append(chave);
    inicios_.push_back(static_cast<std::uint32_t>(textos_.size()));
    linhas_.push_back(linha);
    tabela_[i] = {static_cast<std::uint32_t>(linhas_.size()), hash};
    return std::nullopt;
}
