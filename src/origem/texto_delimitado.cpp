/*
 * Splits delimited text into trimmed cells and joins physical lines into whole records. A record
 * first goes through a fast loop that copies cells straight from the input; the first cell
 * containing a quote hands over to a general loop, which continues from that cell and builds its
 * text in a buffer. Both loops fill the caller's vector through a count of used slots and cut it
 * to that count before returning. The joining side uses the same doubled-quote rule to decide
 * whether a line ends inside quotes. Small helpers then pad short rows and name columns.
 */
#include "origem/texto_delimitado.hpp"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "comum/texto.hpp"

namespace {

// Primeira posição >= i com o byte a ou b (ou s.size()); 16 bytes por vez.
std::size_t proximoDeDois(std::string_view s, std::size_t i, char a, char b) {
    const std::size_t n = s.size();
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    // The bound keeps each 16-byte load inside the view; the leftover tail goes to the plain loop
    // below.
    for (; i + 16 <= n; i += 16) {
        __m128i bloco = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bloco, va), _mm_cmpeq_epi8(bloco, vb)));
        // Bit k of the mask stands for byte k, so the lowest set bit is the first match: hits at
        // bytes 3 and 9 give 0x208, and ctz returns 3. The test for zero must stay, since ctz is
        // undefined there.
        if (m) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    }
#endif
    for (; i < n; ++i)
        if (s[i] == a || s[i] == b) return i;
    return n;
}

// Procura, a partir de `i`, a próxima posição onde começa `a` ou `b` (b pode ser vazio).
std::size_t proximo(std::string_view s, std::size_t i, std::string_view a, std::string_view b) {
    if (a.size() == 1 && b.size() <= 1) {
        const char ca = a[0];
        if (b.empty()) {
            const void* p = std::memchr(s.data() + i, ca, s.size() - i);
            return p ? static_cast<std::size_t>(static_cast<const char*>(p) - s.data()) : s.size();
        }
        return proximoDeDois(s, i, ca, b[0]);
    }
    // An empty token counts as absent, because find would otherwise match it at i itself. npos is
    // the largest size_t, so min picks whichever token was found.
    std::size_t pa = a.empty() ? std::string_view::npos : s.find(a, i);
    std::size_t pb = b.empty() ? std::string_view::npos : s.find(b, i);
    std::size_t p = std::min(pa, pb);
    return p == std::string_view::npos ? s.size() : p;
}

// Without the empty check, an empty token would match everywhere. i may equal s.size() but not
// exceed it, or compare throws.
bool casa(std::string_view s, std::size_t i, std::string_view token) {
    return !token.empty() && s.compare(i, token.size(), token) == 0;
}

}  // namespace

namespace {

// aparar() com atalho: pontas ASCII visíveis não têm o que aparar.
std::string_view apararRapido(std::string_view v) {
    if (v.empty()) return v;
    auto c0 = static_cast<unsigned char>(v.front());
    auto c1 = static_cast<unsigned char>(v.back());
    // A space, a control byte or any byte from 0x80 up at either end leaves the decision to
    // aparar.
    if (c0 > 0x20 && c0 < 0x7F && c1 > 0x20 && c1 < 0x7F) return v;
    return aparar(v);
}

// Slots from `usadas` on may hold strings left from an earlier record; assigning over them reuses
// their capacity.
void guardarCelula(std::vector<std::string>& celulas, std::size_t& usadas, std::string_view v) {
    if (usadas < celulas.size())
        celulas[usadas].assign(v);
    else
        celulas.emplace_back(v);
    ++usadas;
}

// A célula montada em `atual` (caminho com aspas), aparada. Uma célula
// grande é movida em vez de copiada: um campo de centenas de MB não fica duas
// vezes na memória. `atual` sai vazio.
void guardarCelulaMontada(std::vector<std::string>& celulas, std::size_t& usadas, std::string& atual) {
    constexpr std::size_t kMover = 1 << 16;
    if (atual.size() < kMover) {
        guardarCelula(celulas, usadas, aparar(atual));
        atual.clear();
        return;
    }
    const std::string_view v = aparar(atual);
    // This subtraction needs aparar to return a view into `atual` itself. The tail is cut before
    // the front is erased, because erasing first would shift the end that was just computed.
    const std::size_t inicio = static_cast<std::size_t>(v.data() - atual.data());
    atual.resize(inicio + v.size());
    atual.erase(0, inicio);
    if (usadas < celulas.size())
        celulas[usadas] = std::move(atual);
    else
        celulas.push_back(std::move(atual));
    ++usadas;
    // A moved-from string has unspecified content, so it is reset before the next cell appends to
    // it.
    atual = std::string();
}

}  // namespace

void dividirCamposEm(std::string_view registro, const OpcoesDelimitado& opcoes,
                     std::vector<std::string>& celulas) {
    const std::string_view d = opcoes.delimitador;
    const std::string_view q = opcoes.aspas;
    // If the delimiter and the quote are the same byte, the fast loop could not tell them apart;
    // the general loop tests the quote first.
    const bool simples = d.size() == 1 && q.size() == 1 && d[0] != q[0];
    std::size_t usadas = 0;
    std::string atual;
    bool dentro = false;
    std::size_t i = 0;
    const std::size_t n = registro.size();
    // Caminho rápido: células sem aspa saem direto do registro, sem cópia intermediária.
    if (simples) {
        const char dc = d[0], qc = q[0];
        while (true) {
            std::size_t j = proximoDeDois(registro, i, dc, qc);
            // `i` still points at the start of this cell, so the general loop reads it whole while
            // the cells already stored stay. For a;"b;""c" the fast loop stores a, and the general
            // loop produces b;"c.
            if (j < n && registro[j] == qc) break;  // a célula tem aspas: segue pelo caminho geral
            guardarCelula(celulas, usadas, apararRapido(registro.substr(i, j - i)));
            // A delimiter at the very end makes i equal n, and the next turn stores the final
            // empty cell: "a;" gives two cells.
            if (j >= n || usadas > kMaxColunasGrade) {
                celulas.resize(usadas);
                return;
            }
            i = j + 1;
        }
    }
    while (i < n) {
        if (!dentro) {
            // With no quote token the delimiter takes the first place, which lets a one-byte
            // delimiter be found with memchr.
            std::size_t j = q.empty() ? proximo(registro, i, d, {}) : proximo(registro, i, q, d);
            atual.append(registro.substr(i, j - i));
            if (j >= n) break;
            // A quote opens anywhere in a cell, not just at its start: ab"c;d"e becomes abc;de.
            if (casa(registro, j, q)) {
                dentro = true;
                i = j + q.size();
            } else {
                guardarCelulaMontada(celulas, usadas, atual);
                i = j + d.size();
                if (usadas > kMaxColunasGrade) {
                    celulas.resize(usadas);
                    return;
                }
            }
        } else {
            std::size_t j = proximo(registro, i, q, {});
            atual.append(registro.substr(i, j - i));
            if (j >= n) break;
            std::size_t depois = j + q.size();
            // Inside quotes, a doubled quote adds one quote and stays inside. With aspasDobradas
            // off, each quote found simply switches the state.
            if (opcoes.aspasDobradas && casa(registro, depois, q)) {
                atual.append(q);
                i = depois + q.size();
            } else {
                dentro = false;
                i = depois;
            }
        }
    }
    // Stores the text after the last delimiter, even when it is empty or its quote was never
    // closed.
    guardarCelulaMontada(celulas, usadas, atual);
    celulas.resize(usadas);
}

std::vector<std::string> dividirCampos(std::string_view registro, const OpcoesDelimitado& opcoes) {
    std::vector<std::string> celulas;
    dividirCamposEm(registro, opcoes, celulas);
    return celulas;
}

// Each quote flips the state, except a doubled one met while inside. Starting outside, a;"b ends
// inside; passing that state on, c";d ends outside.
bool aspasAbertas(std::string_view texto, std::string_view aspas, bool aspasDobradas, bool dentro) {
    if (aspas.empty()) return dentro;
    std::size_t i = 0;
    while (true) {
        std::size_t j = proximo(texto, i, aspas, {});
        if (j >= texto.size()) return dentro;
        std::size_t depois = j + aspas.size();
        if (dentro && aspasDobradas && casa(texto, depois, aspas)) {
            i = depois + aspas.size();
        } else {
            dentro = !dentro;
            i = depois;
        }
    }
}

RegistrosJuntados juntarRegistros(const std::vector<std::string>& linhas,
                                  const OpcoesDelimitado& opcoes) {
    RegistrosJuntados r;
    std::string aberto;
    bool haAberto = false;
    bool dentro = false;
    for (const auto& linha : linhas) {
        ++r.consumidas;
        if (haAberto) {
            aberto.push_back('\n');
            aberto.append(linha);
        } else {
            aberto = linha;
            haAberto = true;
        }
        // O "\n" juntado nunca é aspa, então basta continuar do estado anterior.
        dentro = aspasAbertas(linha, opcoes.aspas, opcoes.aspasDobradas, dentro);
        if (!dentro) {
            // An empty line outside quotes also closes here, as an empty record.
            r.registros.push_back(std::move(aberto));
            aberto.clear();
            haAberto = false;
        }
    }
    // A quote still open after the last line does not lose the text: what was gathered comes out
    // as a record.
    if (haAberto && !aberto.empty()) r.registros.push_back(std::move(aberto));
    return r;
}

void completarLinhas(std::vector<std::vector<std::string>>& linhas, std::size_t largura) {
    // The size test protects longer rows, which resize alone would cut.
    for (auto& l : linhas)
        if (l.size() < largura) l.resize(largura);
}

std::vector<std::string> nomesColunasPadrao(std::size_t n) {
    std::vector<std::string> nomes;
    nomes.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) nomes.push_back("Coluna " + std::to_string(i));
    return nomes;
}

// Numbering matches nomesColunasPadrao: {"Id", "  "} becomes {"Id", "Coluna 2"}.
void nomearCabecalhosEmBranco(std::vector<std::string>& cabecalhos) {
    for (std::size_t i = 0; i < cabecalhos.size(); ++i)
        if (aparar(cabecalhos[i]).empty()) cabecalhos[i] = "Coluna " + std::to_string(i + 1);
}
