/*
 * Keeps a small in-memory store of what earlier reads learned about recently used files, so a
 * later read can resume instead of starting over. Each public operation on the entries takes the
 * mutex and then looks the file up by path and identity; the private helpers assume that lock is
 * held. Lookups for reading leave a missing entry missing, while the storing methods create or
 * reset it. One counter stamps both entries and line points, and the smallest stamp marks what to
 * evict when a list is full.
 */
#include "nativo/cache_continuacao.hpp"

#include <algorithm>

CacheContinuacao& CacheContinuacao::global() {
    static CacheContinuacao cache;
    return cache;
}

// A hit refreshes the entry's stamp, so even a read protects the file from eviction. The pointer
// aims into the vector and is good only while the lock is held and no entry is added or cleared.
CacheContinuacao::Entrada* CacheContinuacao::procurar(const std::string& caminho,
                                                      const IdentidadeArquivo& id) {
    for (auto& e : entradas_)
        if (e.caminho == caminho && e.id == id) {
            e.uso = ++relogio_;
            return &e;
        }
    return nullptr;
}

CacheContinuacao::Entrada& CacheContinuacao::entrada(const std::string& caminho,
                                                     const IdentidadeArquivo& id) {
    if (auto* e = procurar(caminho, id)) return *e;
    // Same path with another identity reuses that slot, so a path never occupies two entries and
    // stale points cannot outlive the change.
    auto it = std::find_if(entradas_.begin(), entradas_.end(),
                           [&](const Entrada& e) { return e.caminho == caminho; });
    if (it == entradas_.end()) {
        if (entradas_.size() < kMaxArquivos) {
            it = entradas_.emplace(entradas_.end());
        } else {
            // With all 8 slots taken, the entry with the lowest stamp gives up its slot.
            it = std::min_element(entradas_.begin(), entradas_.end(),
                                  [](const Entrada& a, const Entrada& b) { return a.uso < b.uso; });
        }
    }
    *it = Entrada{};
    it->caminho = caminho;
    it->id = id;
    it->uso = ++relogio_;
    return *it;
}

std::optional<EncodingEscolhido> CacheContinuacao::encoding(
    const std::string& caminho, const IdentidadeArquivo& id,
    const std::optional<std::string>& rotulo) {
    std::lock_guard trava(mutex_);
    if (auto* e = procurar(caminho, id))
        for (const auto& r : e->rotulos)
            if (r.rotulo == rotulo) return r.escolha;
    return std::nullopt;
}

void CacheContinuacao::guardarEncoding(const std::string& caminho, const IdentidadeArquivo& id,
                                       const std::optional<std::string>& rotulo,
                                       EncodingEscolhido escolha) {
    std::lock_guard trava(mutex_);
    auto& e = entrada(caminho, id);
    for (auto& r : e.rotulos)
        if (r.rotulo == rotulo) {
            r.escolha = std::move(escolha);
            return;
        }
    // Labels leave in insertion order: a fifth one drops the first, and updating an existing label
    // does not move it back.
    if (e.rotulos.size() >= kMaxRotulos) e.rotulos.erase(e.rotulos.begin());
    e.rotulos.push_back({rotulo, std::move(escolha)});
}

PontoLinha CacheContinuacao::melhorPonto(const std::string& caminho, const IdentidadeArquivo& id,
                                         UnidadeLinha unidade, std::uint64_t linhaAlvo) {
    std::lock_guard trava(mutex_);
    PontoLinha melhor;
    Ponto* escolhido = nullptr;
    if (auto* e = procurar(caminho, id))
        for (auto& p : e->pontos)
            if (p.unidade == unidade && p.ponto.linha <= linhaAlvo &&
                (!escolhido || p.ponto.linha > melhor.linha)) {
                melhor = p.ponto;
                escolhido = &p;
            }
    if (escolhido) escolhido->uso = ++relogio_;
    return melhor;
}

void CacheContinuacao::guardarPonto(const std::string& caminho, const IdentidadeArquivo& id,
                                    UnidadeLinha unidade, PontoLinha ponto) {
    if (ponto.linha == 0) return;  // o começo do arquivo já é conhecido
    std::lock_guard trava(mutex_);
    auto& e = entrada(caminho, id);
    for (auto& p : e.pontos)
        if (p.unidade == unidade && p.ponto.linha == ponto.linha) {
            // A known line only gets a fresh stamp; its stored position is kept.
            p.uso = ++relogio_;
            return;
        }
    // The limit of 16 is shared by all units of the file, not counted per unit.
    if (e.pontos.size() >= kMaxPontos) {
        auto velho = std::min_element(e.pontos.begin(), e.pontos.end(),
                                      [](const Ponto& a, const Ponto& b) { return a.uso < b.uso; });
        e.pontos.erase(velho);
    }
    e.pontos.push_back({unidade, ponto, ++relogio_});
}

std::optional<SobraLeitura> CacheContinuacao::pegarSobra(const std::string& caminho,
                                                         const IdentidadeArquivo& id,
                                                         UnidadeLinha unidade, PontoLinha ponto) {
    std::lock_guard trava(mutex_);
    auto* e = procurar(caminho, id);
    // Unit, line and byte position must all agree, since bytes from another offset would corrupt
    // the next window. A mismatch leaves the leftover stored.
    if (!e || !e->sobra || e->unidadeSobra != unidade || e->linhaSobra != ponto.linha ||
        e->sobra->posicao() != ponto.posicao)
        return std::nullopt;
    std::optional<SobraLeitura> sobra = std::move(e->sobra);
    // A moved-from optional still reports a value, so without the reset a second caller could
    // receive an emptied leftover.
    e->sobra.reset();
    return sobra;
}

void CacheContinuacao::guardarSobra(const std::string& caminho, const IdentidadeArquivo& id,
                                    UnidadeLinha unidade, std::uint64_t linha, SobraLeitura sobra) {
    std::lock_guard trava(mutex_);
    auto& e = entrada(caminho, id);
    e.unidadeSobra = unidade;
    e.linhaSobra = linha;
    e.sobra = std::move(sobra);
}

void CacheContinuacao::limpar() {
    std::lock_guard trava(mutex_);
    entradas_.clear();
}
