/*
 * Stores a sheet's cells compactly while a reader delivers them, then answers row, cell and range
 * queries. Cells arriving in rising row and column order go straight into celulas_, with linhas_
 * marking where each row starts; the rest wait in soltas_. The queries look only at celulas_, so
 * finalizar must run before they show the full sheet. Merged areas are filled by queuing copies in
 * soltas_ and reorganising again. Texts live in blocks, and cells carry only a reference to them.
 * References such as B12 are parsed into zero-based rows and columns.
 */
#include "origem/planilha/folha.hpp"

#include <algorithm>
#include <cstring>

#include "comum/erro.hpp"

namespace planilha {

namespace {

[[noreturn]] void grandeDemais() {
    throw FalhaOperacao("A planilha é grande demais para ser lida.");
}

}  // namespace

// Returns a 32-bit position, with the block index in the high bits and the offset in the low
// kBitsBloco bits, plus the length. A text that does not fit in the rest of the last block starts
// a new one, and that rest stays unused.
RefTexto ArmazemTexto::guardar(std::string_view s) {
    if (s.empty()) return {};
    constexpr std::size_t bloco = std::size_t{1} << kBitsBloco;
    if (s.size() > bloco - usadoNoUltimo_) {
        // Texto maior que um bloco ocupa vários índices seguidos (só o primeiro é alocado).
        const std::size_t n = (s.size() + bloco - 1) / bloco;
        // Keeps the block index within the high bits, so pos cannot wrap.
        if (blocos_.size() + n > (std::size_t{1} << (32 - kBitsBloco))) grandeDemais();
        blocos_.push_back(std::make_unique<char[]>(n * bloco));
        for (std::size_t k = 1; k < n; ++k) blocos_.push_back(nullptr);
        // After an oversized text the last index has no memory of its own; marking it full makes
        // the next text open a new block.
        usadoNoUltimo_ = n > 1 ? static_cast<std::uint32_t>(bloco) : 0;
        if (n > 1) {
            const auto pos = static_cast<std::uint32_t>((blocos_.size() - n) << kBitsBloco);
            std::memcpy(blocos_[blocos_.size() - n].get(), s.data(), s.size());
            return {pos, static_cast<std::uint32_t>(s.size())};
        }
    }
    const auto pos = static_cast<std::uint32_t>(((blocos_.size() - 1) << kBitsBloco) | usadoNoUltimo_);
    std::memcpy(blocos_.back().get() + usadoNoUltimo_, s.data(), s.size());
    usadoNoUltimo_ += static_cast<std::uint32_t>(s.size());
    return {pos, static_cast<std::uint32_t>(s.size())};
}

int colunaDeNome(std::string_view nome) {
    if (nome.empty() || nome.size() > 3) return -1;
    int c = 0;
    for (char ch : nome) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z') return -1;
        // Letters count from 1, with no zero digit: AA gives 1 * 26 + 1 = 27, returned as index
        // 26.
        c = c * 26 + (ch - 'A' + 1);
    }
    return c - 1 < static_cast<int>(kMaxColunas) ? c - 1 : -1;
}

// Accepts B12 or $B$12, both giving row 11 and column 1. The outputs are written only on success.
bool lerReferencia(std::string_view ref, std::uint32_t& linha, std::uint32_t& coluna) {
    std::size_t i = 0;
    if (i < ref.size() && ref[i] == '$') ++i;
    const std::size_t ini = i;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) ++i;
    const int c = colunaDeNome(ref.substr(ini, i - ini));
    if (c < 0) return false;
    if (i < ref.size() && ref[i] == '$') ++i;
    // At most seven digits are let through, which keeps l far from 32-bit overflow.
    if (i >= ref.size() || ref[i] == '0' || ref.size() - i > 7) return false;
    std::uint32_t l = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') return false;
        l = l * 10 + static_cast<std::uint32_t>(ref[i] - '0');
    }
    if (l == 0 || l > kMaxLinhas) return false;
    linha = l - 1;
    coluna = static_cast<std::uint32_t>(c);
    return true;
}

std::optional<Intervalo> lerIntervalo(std::string_view texto) {
    while (!texto.empty() && texto.front() == ' ') texto.remove_prefix(1);
    while (!texto.empty() && texto.back() == ' ') texto.remove_suffix(1);
    const auto dois = texto.find(':');
    Intervalo r;
    if (!lerReferencia(texto.substr(0, dois), r.linha0, r.coluna0)) return std::nullopt;
    if (dois == std::string_view::npos) {
        r.linha1 = r.linha0;
        r.coluna1 = r.coluna0;
    } else if (!lerReferencia(texto.substr(dois + 1), r.linha1, r.coluna1)) {
        return std::nullopt;
    }
    // Corners may come in either order: D10:B2 ends as rows 1 to 9 and columns 1 to 3.
    if (r.linha1 < r.linha0) std::swap(r.linha0, r.linha1);
    if (r.coluna1 < r.coluna0) std::swap(r.coluna0, r.coluna1);
    return r;
}

RefTexto Folha::guardarCurto(std::string_view texto) {
    if (texto.empty()) return {};
    if (cacheCurtos_.empty()) cacheCurtos_.resize(std::size_t{1} << kBitsCache);
    std::uint32_t h = 2166136261u;
    for (char c : texto) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Each slot remembers one text. A different text landing here replaces the reference, while
    // the old text stays in textos_ for the cells that use it.
    RefTexto& slot = cacheCurtos_[(h ^ (h >> kBitsCache)) & ((1u << kBitsCache) - 1)];
    if (slot.tam == texto.size() && textos_.ver(slot) == texto) return slot;
    slot = textos_.guardar(texto);
    return slot;
}

void Folha::adicionar(std::uint32_t linha, std::uint32_t coluna, TipoCelula tipo, RefTexto texto) {
    if (celulas_.size() + soltas_.size() >= kMaxCelulas) grandeDemais();
    const Celula c{texto, static_cast<std::uint16_t>(coluna), tipo};
    if (linhas_.empty() || linha > linhas_.back().linha) {
        // Runs before the new row is added, so the watch sees only rows whose in-order cells are
        // complete.
        if (vigia_ && linhas_.size() >= proximaVigia_) proximaVigia_ = vigia_(*this);
        linhas_.push_back({linha, static_cast<std::uint32_t>(celulas_.size())});
        celulas_.push_back(c);
    } else if (linha == linhas_.back().linha && coluna > ultimaColuna_) {
        celulas_.push_back(c);
    } else {
        // A repeated position also lands here. ultimaColuna_ stays as it was, since it describes
        // the last cell in celulas_.
        soltas_.push_back({linha, static_cast<std::uint32_t>(soltas_.size()), c});
        return;
    }
    ultimaColuna_ = coluna;
}

void Folha::finalizar() {
    if (!soltas_.empty()) reorganizar();
}

void Folha::reorganizar() {
    // Caminho raro (células fora de ordem ou mesclagens): junta tudo, ordena de forma
    // estável e fica com a última ocorrência de cada posição.
    std::vector<CelulaSolta> todas;
    todas.reserve(celulas_.size() + soltas_.size());
    const std::size_t base = celulas_.size();
    for (std::size_t i = 0; i < linhas_.size(); ++i)
        for (std::size_t k = inicioLinha(i); k < fimLinha(i); ++k)
            todas.push_back({linhas_[i].linha, static_cast<std::uint32_t>(k), celulas_[k]});
    for (auto s : soltas_) {
        // Loose cells are numbered after the in-order ones, so they win on a repeated position.
        // That matches arrival: an in-order cell lies past those stored before it, so a loose
        // duplicate came later.
        s.ordem += static_cast<std::uint32_t>(base);
        todas.push_back(s);
    }
    soltas_.clear();
    soltas_.shrink_to_fit();
    celulas_.clear();
    linhas_.clear();
    std::stable_sort(todas.begin(), todas.end(), [](const CelulaSolta& a, const CelulaSolta& b) {
        if (a.linha != b.linha) return a.linha < b.linha;
        if (a.c.coluna != b.c.coluna) return a.c.coluna < b.c.coluna;
        return a.ordem < b.ordem;
    });
    for (std::size_t i = 0; i < todas.size(); ++i) {
        const auto& s = todas[i];
        if (i + 1 < todas.size() && todas[i + 1].linha == s.linha && todas[i + 1].c.coluna == s.c.coluna) continue;
        if (linhas_.empty() || linhas_.back().linha != s.linha)
            linhas_.push_back({s.linha, static_cast<std::uint32_t>(celulas_.size())});
        celulas_.push_back(s.c);
    }
    ultimaColuna_ = celulas_.size() ? celulas_[celulas_.size() - 1].coluna : 0;
}

std::size_t Folha::buscarLinha(std::uint32_t linha) const {
    auto it = std::lower_bound(linhas_.begin(), linhas_.end(), linha,
                               [](const Linha& l, std::uint32_t v) { return l.linha < v; });
    return static_cast<std::size_t>(it - linhas_.begin());
}

const Folha::Celula* Folha::celula(std::uint32_t linha, std::uint32_t coluna) const {
    const std::size_t i = buscarLinha(linha);
    if (i >= linhas_.size() || linhas_[i].linha != linha) return nullptr;
    std::size_t a = inicioLinha(i), b = fimLinha(i);
    while (a < b) {
        const std::size_t m = (a + b) / 2;
        if (celulas_[m].coluna < coluna) a = m + 1;
        else b = m;
    }
    return a < fimLinha(i) && celulas_[a].coluna == coluna ? &celulas_[a] : nullptr;
}

std::optional<Intervalo> Folha::intervaloUsado() const {
    if (linhas_.empty()) return std::nullopt;
    // The inverted column limits are start values for min and max. Columns are sorted and a stored
    // row has at least one cell, so its first and last cells are enough.
    Intervalo r{linhas_.front().linha, kMaxColunas, linhas_.back().linha, 0};
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
        r.coluna0 = std::min<std::uint32_t>(r.coluna0, celulas_[inicioLinha(i)].coluna);
        r.coluna1 = std::max<std::uint32_t>(r.coluna1, celulas_[fimLinha(i) - 1].coluna);
    }
    return r;
}

// celulas_ does not change during the loop, so an area copies its original corner even if another
// area covers it. Where areas overlap the later one wins, and cells already inside an area are
// replaced.
void Folha::preencherMesclagens() {
    finalizar();
    bool algum = false;
    for (const auto& m : mesclagens_) {
        const Celula* origem = celula(m.linha0, m.coluna0);
        if (!origem) continue;
        const Celula copia = *origem;
        // B2:D3 gives 2 * 3 = 6, one more than is added, since the corner is skipped. Checking
        // before the loops makes a huge area fail without filling memory.
        const std::size_t area = std::size_t{m.linha1 - m.linha0 + 1} * (m.coluna1 - m.coluna0 + 1);
        if (celulas_.size() + soltas_.size() + area > kMaxCelulas) grandeDemais();
        for (std::uint32_t l = m.linha0; l <= m.linha1; ++l)
            for (std::uint32_t c = m.coluna0; c <= m.coluna1; ++c) {
                if (l == m.linha0 && c == m.coluna0) continue;
                CelulaSolta s{l, static_cast<std::uint32_t>(soltas_.size()), copia};
                s.c.coluna = static_cast<std::uint16_t>(c);
                soltas_.push_back(s);
                algum = true;
            }
    }
    if (algum) reorganizar();
}

}  // namespace planilha
