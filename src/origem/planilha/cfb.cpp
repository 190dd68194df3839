/*
 * Opens an OLE2 container held in memory and finds streams by name among the children of the root.
 * The constructor must work in order: sector size, list of FAT sectors, directory chain, then root
 * entry, because each step reads through the one before. fluxo then looks up the entry, follows
 * its sector chain with cadeia and lets juntar turn the chain into one span. Small streams go
 * through the ministream, which is itself a chain starting at the root entry and is loaded on
 * first use.
 */
#include "origem/planilha/cfb.hpp"

#include <algorithm>
#include <cstring>

#include "comum/erro.hpp"

namespace planilha {

namespace {

constexpr std::uint32_t kFimCadeia = 0xFFFFFFFEu;
constexpr std::uint32_t kSemEntrada = 0xFFFFFFFFu;
constexpr std::size_t kTamEntrada = 128;
constexpr std::size_t kTamMini = 64;
constexpr std::uint64_t kCorteMini = 4096;  // fluxos menores vivem nas miniseções
constexpr std::size_t kDifatNoCabecalho = 109;

[[noreturn]] void corrompido() { throw FalhaOperacao("Arquivo de planilha inválido ou corrompido."); }

char maiuscula(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char>(c - u'a' + 'A') : static_cast<char>(c); }

}  // namespace

bool pareceOle(std::span<const unsigned char> b) {
    static constexpr unsigned char m[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return b.size() >= 8 && std::equal(m, m + 8, b.begin());
}

std::uint32_t ArquivoCfb::u32(std::size_t pos) const {
    // Written as a subtraction after the first test so that a huge pos cannot overflow the sum and
    // slip through.
    if (pos > bytes_.size() || bytes_.size() - pos < 4) corrompido();
    std::uint32_t v;
    std::memcpy(&v, bytes_.data() + pos, 4);
    return v;
}

// The header takes up the first sector's space, hence the + 1: with 512-byte sectors, sector 0
// starts at 512 and sector 3 at 2048. The start is inside the file, but the last sector may be cut
// short, so readers still check the length.
std::size_t ArquivoCfb::inicioSetor(std::uint32_t setor) const {
    if (setor >= setores_) corrompido();
    return (std::size_t{setor} + 1) << bitsSetor_;
}

ArquivoCfb::ArquivoCfb(std::span<const unsigned char> bytes) : bytes_(bytes) {
    if (bytes.size() < 512 || !pareceOle(bytes)) corrompido();
    bitsSetor_ = bytes[0x1E] | (bytes[0x1F] << 8);
    const unsigned bitsMini = bytes[0x20] | (bytes[0x21] << 8);
    if ((bitsSetor_ != 9 && bitsSetor_ != 12) || bitsMini != 6) corrompido();
    tamSetor_ = std::size_t{1} << bitsSetor_;
    if (bytes.size() <= tamSetor_) corrompido();
    // Rounds up so that a partial last sector counts: 1500 bytes with 512-byte sectors give 1499
    // >> 9 = 2, sectors 0 and 1.
    setores_ = static_cast<std::uint32_t>((bytes.size() - tamSetor_ + tamSetor_ - 1) >> bitsSetor_);

    // FAT: as primeiras 109 posições no cabeçalho, as demais em setores DIFAT encadeados.
    const std::uint32_t nFat = u32(0x2C);
    // Also bounds the reserve below by what the file can really hold.
    if (nFat == 0 || nFat > setores_) corrompido();
    setoresFat_.reserve(nFat);
    for (std::size_t k = 0; k < std::min<std::size_t>(nFat, kDifatNoCabecalho); ++k) setoresFat_.push_back(u32(0x4C + 4 * k));
    std::uint32_t dif = u32(0x44);
    std::vector<bool> visto(setores_);
    // The last 4 bytes of a DIFAT sector point to the next one, which leaves 127 FAT positions in
    // a 512-byte sector and 1023 in a 4096-byte one.
    const std::size_t porDifat = tamSetor_ / 4 - 1;
    while (setoresFat_.size() < nFat) {
        if (dif >= setores_ || visto[dif]) corrompido();
        visto[dif] = true;
        const std::size_t base = inicioSetor(dif);
        for (std::size_t k = 0; k < porDifat && setoresFat_.size() < nFat; ++k) setoresFat_.push_back(u32(base + 4 * k));
        dif = u32(base + 4 * porDifat);
    }
    for (std::uint32_t s : setoresFat_)
        if (s >= setores_) corrompido();

    // fat() works from here on, because setoresFat_ is complete and its sector numbers have been
    // checked.
    setoresDiretorio_ = cadeia(u32(0x30), setores_, false);
    entradas_ = static_cast<std::uint32_t>(setoresDiretorio_.size() * (tamSetor_ / kTamEntrada));
    if (entradas_ == 0) corrompido();
    raiz_ = lerEntrada(0);
    if (raiz_.tipo != 5) corrompido();
}

// With 512-byte sectors one FAT sector holds 128 links, so the link of sector 300 is item 44 of
// the FAT sector at index 2.
std::uint32_t ArquivoCfb::fat(std::uint32_t setor) const {
    const std::size_t porSetor = tamSetor_ / 4;
    const std::size_t i = setor / porSetor;
    if (i >= setoresFat_.size()) corrompido();
    return u32(inicioSetor(setoresFat_[i]) + 4 * (setor % porSetor));
}

std::uint32_t ArquivoCfb::miniFat(std::uint32_t setor) const {
    const std::size_t porSetor = tamSetor_ / 4;
    const std::size_t i = setor / porSetor;
    if (i >= setoresMiniFat_.size()) corrompido();
    return u32(inicioSetor(setoresMiniFat_[i]) + 4 * (setor % porSetor));
}

// With mini true the limit comes from mini_, so carregarMini must have run first. An empty chain
// is a valid result when inicio is already the end mark or maximo is 0.
std::vector<std::uint32_t> ArquivoCfb::cadeia(std::uint32_t inicio, std::size_t maximo, bool mini) const {
    // Limite: o número de setores que existem; um setor repetido é um ciclo.
    const std::size_t total = mini ? mini_.size() / kTamMini : setores_;
    std::vector<std::uint32_t> r;
    std::vector<bool> visto(total);
    for (std::uint32_t s = inicio; s != kFimCadeia && r.size() < maximo;) {
        // The range test must come first, as it protects the index into visto. It also stops
        // special marks other than the end of chain, which are larger than any sector number.
        if (s >= total || visto[s]) corrompido();
        visto[s] = true;
        r.push_back(s);
        s = mini ? miniFat(s) : fat(s);
    }
    return r;
}

std::size_t ArquivoCfb::posEntrada(std::uint32_t i) const {
    const std::size_t porSetor = tamSetor_ / kTamEntrada;
    const std::size_t base = inicioSetor(setoresDiretorio_[i / porSetor]) + (i % porSetor) * kTamEntrada;
    // lerEntrada and entrada index bytes_ directly for some fields, so the whole 128-byte entry
    // must lie inside the file.
    if (base + kTamEntrada > bytes_.size()) corrompido();
    return base;
}

ArquivoCfb::Entrada ArquivoCfb::lerEntrada(std::uint32_t i) const {
    const std::size_t base = posEntrada(i);
    Entrada e;
    e.tipo = bytes_[base + 66];
    e.esquerda = u32(base + 68);
    e.direita = u32(base + 72);
    e.filho = u32(base + 76);
    e.inicio = u32(base + 116);
    e.tamanho = u32(base + 120);
    // Na versão 3 (setores de 512 bytes) a metade alta do tamanho não vale.
    if (bitsSetor_ == 12) e.tamanho |= std::uint64_t{u32(base + 124)} << 32;
    return e;
}

// Visits the siblings with an explicit stack and does not use the tree's ordering, so a badly
// sorted tree still gives up its streams. A repeated entry throws, which keeps a loop of links
// from running forever. Children of storages are not entered.
std::optional<ArquivoCfb::Entrada> ArquivoCfb::entrada(std::string_view nome) const {
    // Os filhos da raiz formam uma árvore binária pelos irmãos esquerdo e direito.
    std::vector<std::uint32_t> pilha{raiz_.filho};
    std::vector<bool> visto(entradas_);
    while (!pilha.empty()) {
        const std::uint32_t i = pilha.back();
        pilha.pop_back();
        if (i == kSemEntrada) continue;
        if (i >= entradas_ || visto[i]) corrompido();
        visto[i] = true;
        const Entrada e = lerEntrada(i);
        pilha.push_back(e.esquerda);
        pilha.push_back(e.direita);
        const std::size_t base = posEntrada(i);
        const std::size_t tamNome = bytes_[base + 64] | (bytes_[base + 65] << 8);
        // The stored length is in bytes and includes the terminator, so "Workbook" must have (8 +
        // 1) * 2 = 18.
        if (e.tipo != 2 || tamNome != (nome.size() + 1) * 2) continue;
        bool igual = true;
        for (std::size_t k = 0; k < nome.size() && igual; ++k) {
            const auto c = static_cast<char16_t>(bytes_[base + 2 * k] | (bytes_[base + 2 * k + 1] << 8));
            igual = maiuscula(c) == maiuscula(static_cast<unsigned char>(nome[k]));
        }
        if (igual) return e;
    }
    return std::nullopt;
}

void ArquivoCfb::carregarMini() {
    if (miniCarregado_) return;
    miniCarregado_ = true;
    // For the root entry, tamanho is the size of the ministream. Bounding it by the file keeps the
    // rounding below from overflowing and limits any copy.
    if (raiz_.tamanho > bytes_.size()) corrompido();
    const std::uint32_t inicioMiniFat = u32(0x3C);
    if (inicioMiniFat != kFimCadeia) setoresMiniFat_ = cadeia(inicioMiniFat, setores_, false);
    const std::size_t n = static_cast<std::size_t>((raiz_.tamanho + tamSetor_ - 1) >> bitsSetor_);
    mini_ = juntar(cadeia(raiz_.inicio, n, false), tamSetor_, raiz_.tamanho, false, copiaMini_);
}

std::span<const unsigned char> ArquivoCfb::juntar(const std::vector<std::uint32_t>& setores, std::size_t tamSetor,
                                                  std::uint64_t tamanho, bool mini,
                                                  std::vector<unsigned char>& copia) const {
    if (setores.size() * tamSetor < tamanho) corrompido();  // cadeia terminou antes do fim do fluxo
    const std::span<const unsigned char> origem = mini ? mini_ : bytes_;
    auto posicao = [&](std::uint32_t s) { return mini ? std::size_t{s} * kTamMini : inicioSetor(s); };
    const auto n = static_cast<std::size_t>(tamanho);
    if (n == 0) return {};
    // Sectors 5, 6, 7 can be returned as a view, while 5, 7, 6 have to be copied in chain order.
    bool contiguo = true;
    for (std::size_t k = 1; k < setores.size() && contiguo; ++k) contiguo = setores[k] == setores[0] + k;
    if (contiguo) {
        const std::size_t ini = posicao(setores[0]);
        if (ini > origem.size() || origem.size() - ini < n) corrompido();
        return origem.subspan(ini, n);
    }
    copia.resize(n);
    std::size_t feito = 0;
    for (std::uint32_t s : setores) {
        // The last sector is usually used in part: 1100 bytes in 512-byte sectors copy 512, 512
        // and 76.
        const std::size_t ini = posicao(s), parte = std::min(tamSetor, n - feito);
        if (ini > origem.size() || origem.size() - ini < parte) corrompido();
        std::memcpy(copia.data() + feito, origem.data() + ini, parte);
        feito += parte;
    }
    return copia;
}

std::optional<std::span<const unsigned char>> ArquivoCfb::fluxo(std::string_view nome,
                                                                std::vector<unsigned char>& copia) {
    const auto e = entrada(nome);
    if (!e) return std::nullopt;
    if (e->tamanho > bytes_.size()) corrompido();
    if (e->tamanho == 0) return std::span<const unsigned char>{};
    if (e->tamanho < kCorteMini) {
        // Must come before cadeia and juntar, which take the limits and bytes of minisectors from
        // mini_.
        carregarMini();
        // Rounds up to whole minisectors: 100 bytes need 2. A stream of exactly 4096 bytes no
        // longer comes here and uses normal sectors.
        const std::size_t n = static_cast<std::size_t>((e->tamanho + kTamMini - 1) / kTamMini);
        return juntar(cadeia(e->inicio, n, true), kTamMini, e->tamanho, true, copia);
    }
    const std::size_t n = static_cast<std::size_t>((e->tamanho + tamSetor_ - 1) >> bitsSetor_);
    return juntar(cadeia(e->inicio, n, false), tamSetor_, e->tamanho, false, copia);
}

}  // namespace planilha
