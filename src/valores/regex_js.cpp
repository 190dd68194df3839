// Compilação, cache e execução das expressões regulares ECMAScript sobre o
// PCRE2 de 16 bits, e a troca de texto com a sintaxe de substituição do JS.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <unicode/ustring.h>

#include <array>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "comum/texto.hpp"
#include "valores/regex_js.hpp"
#include "valores/limites.hpp"
#include "valores/regex_traducao.hpp"

namespace {

// Uma busca pode retroceder até este tanto por posição inicial antes de
// desistir: protege a importação de padrões catastróficos como (a+)+b.
constexpr uint32_t kLimiteCasamento = 2'000'000;
// The unit is kibibytes, as pcre2_set_heap_limit expects, so this allows 64 MiB of backtracking
// memory in a search run by the interpreter. JIT matching uses the stack created in Executor
// instead.
constexpr uint32_t kLimiteHeapKib = 64 * 1024;
constexpr std::size_t kCapacidadeCache = 256;

// Owns one compiled pattern plus the group count and names needed to read its matches. Nothing
// changes after construction, so threads can share it through RegexPtr; the state of a running
// match lives in each thread's Executor.
class RegexCompilada {
public:
    RegexCompilada(pcre2_code* codigo, PadraoTraduzido traducao)
        : codigo_(codigo), grupos_(traducao.grupos), nomes_(std::move(traducao.nomes)) {}
    ~RegexCompilada() { pcre2_code_free(codigo_); }
    // A copy would hold the same pointer, and the two destructors would free the compiled code
    // twice.
    RegexCompilada(const RegexCompilada&) = delete;
    RegexCompilada& operator=(const RegexCompilada&) = delete;

    const pcre2_code* codigo() const { return codigo_; }
    int grupos() const { return grupos_; }
    const std::vector<std::pair<std::u16string, int>>& nomes() const { return nomes_; }

private:
    pcre2_code* codigo_;
    int grupos_;
    std::vector<std::pair<std::u16string, int>> nomes_;
};

using RegexPtr = std::shared_ptr<const RegexCompilada>;

// Returns null both when the translator rejects the pattern and when PCRE2 does. Two groups with
// the same name, for example, pass the translator and fail here, because PCRE2_DUPNAMES is not
// set.
RegexPtr compilar(std::string_view padrao) {
    const std::u16string fonte = paraUtf16(padrao);
    std::optional<PadraoTraduzido> traducao = traduzirPadraoJs(fonte);
    if (!traducao) return nullptr;
    int erro = 0;
    PCRE2_SIZE posicao = 0;
    // Each option closes a gap between dialects. A reference to a group that took no part matches
    // the empty string, and "$" matches only at the very end, not before a final newline. Without
    // PCRE2_UTF the subject is handled as plain 16-bit units, and without PCRE2_UCP \d and \w get
    // no Unicode meaning.
    pcre2_code* codigo =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(traducao->pcre.data()), traducao->pcre.size(),
                      PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C, &erro,
                      &posicao, nullptr);
    if (!codigo) return nullptr;
    pcre2_jit_compile(codigo, PCRE2_JIT_COMPLETE);  // sem JIT o interpretador serve
    return std::make_shared<const RegexCompilada>(codigo, std::move(*traducao));
}

// LRU de padrões compilados (inclusive os inválidos, guardados como nulo).
class CacheRegex {
public:
    // Looks up under the lock, compiles without it, then locks again to insert. A slow compilation
    // therefore does not hold up threads that want other patterns.
    RegexPtr obter(std::string_view padrao, bool& valido) {
        {
            std::lock_guard trava(mutex_);
            if (auto it = indice_.find(padrao); it != indice_.end()) {
                // splice relinks the node without moving it, so the iterator and the string view
                // kept in indice_ stay valid while the entry becomes the most recent.
                lista_.splice(lista_.begin(), lista_, it->second);
                valido = it->second->valido;
                return it->second->regex;
            }
        }
        RegexPtr regex = compilar(padrao);
        valido = regex != nullptr;
        std::lock_guard trava(mutex_);
        // Another thread may have inserted the same pattern while this one compiled. The stored
        // entry wins and the local copy is dropped, which keeps one list node per index key.
        if (auto it = indice_.find(padrao); it != indice_.end()) return it->second->regex;
        lista_.push_front({std::string(padrao), regex, valido});
        // The key must view the string inside the list node, not the caller's padrao, which may be
        // gone after this call.
        indice_.emplace(lista_.front().padrao, lista_.begin());
        if (lista_.size() > kCapacidadeCache) {
            // Erase from the index first: its key points into the node that pop_back destroys.
            indice_.erase(lista_.back().padrao);
            lista_.pop_back();
        }
        return regex;
    }

private:
    struct Entrada {
        std::string padrao;
        RegexPtr regex;
        bool valido;
    };
    std::mutex mutex_;
    std::list<Entrada> lista_;
    std::unordered_map<std::string_view, std::list<Entrada>::iterator> indice_;
};

CacheRegex& cache() {
    static CacheRegex instancia;
    return instancia;
}

// A última consulta de cada thread evita a trava quando o mesmo padrão se
// repete linha após linha (o caso comum).
RegexPtr obterRegex(std::string_view padrao) {
    thread_local std::string ultimoPadrao;
    // Sharing ownership keeps this regex usable even after the LRU evicts its entry.
    thread_local RegexPtr ultimaRegex;
    // Tells "nothing asked yet" apart from an empty pattern. Without it, a first query for ""
    // would equal the initial ultimoPadrao and return the null ultimaRegex, making a valid pattern
    // look invalid.
    thread_local bool temUltimo = false;
    if (temUltimo && ultimoPadrao == padrao) return ultimaRegex;
    bool valido = false;
    RegexPtr regex = cache().obter(padrao, valido);
    ultimoPadrao.assign(padrao);
    ultimaRegex = regex;
    temUltimo = true;
    return regex;
}

// Dados de casamento, contexto com limites e pilha do JIT, um por thread.
class Executor {
public:
    Executor() {
        contexto_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(contexto_, kLimiteCasamento);
        pcre2_set_heap_limit(contexto_, kLimiteHeapKib);
        // The stack starts at 32 KiB and may grow to 8 MiB. If creation fails, none is assigned
        // and JIT code falls back on PCRE2's small default stack.
        pilhaJit_ = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        if (pilhaJit_) pcre2_jit_stack_assign(contexto_, nullptr, pilhaJit_);
    }
    ~Executor() {
        if (dados_) pcre2_match_data_free(dados_);
        if (pilhaJit_) pcre2_jit_stack_free(pilhaJit_);
        pcre2_match_context_free(contexto_);
    }
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // > 0: casou; 0: não casou; < 0: limite excedido ou outro erro.
    int casar(const RegexCompilada& regex, std::u16string_view sujeito, std::size_t inicio) {
        const auto pares = static_cast<uint32_t>(regex.grupos() + 1);
        // The match data is reused between calls and replaced only when a pattern needs more pairs
        // than it holds. One pair per group plus one for the whole match means pcre2_match never
        // returns 0 for a vector that is too small, so past these checks rc is positive.
        if (!dados_ || capacidade_ < pares) {
            if (dados_) pcre2_match_data_free(dados_);
            capacidade_ = std::max<uint32_t>(pares, 16);
            dados_ = pcre2_match_data_create(capacidade_, nullptr);
        }
        const int rc = pcre2_match(regex.codigo(), reinterpret_cast<PCRE2_SPTR>(sujeito.data()), sujeito.size(),
                                   inicio, 0, dados_, contexto_);
        if (rc == PCRE2_ERROR_NOMATCH) return 0;
        if (rc < 0) return -1;
        return 1;
    }

    // The pointer refers to this thread's match data: the next casar overwrites it, or frees it
    // when growing. Read the offsets before searching again.
    const PCRE2_SIZE* ovector() const { return pcre2_get_ovector_pointer(dados_); }

private:
    pcre2_match_context* contexto_ = nullptr;
    pcre2_jit_stack* pilhaJit_ = nullptr;
    pcre2_match_data* dados_ = nullptr;
    uint32_t capacidade_ = 0;
};

Executor& executor() {
    thread_local Executor instancia;
    return instancia;
}

// Casamento corrente: onde fica cada grupo no sujeito.
struct Grupos {
    const PCRE2_SIZE* ov;
    int total;  // grupos de captura, sem contar o 0

    std::optional<std::u16string_view> grupo(std::u16string_view sujeito, int n) const {
        // Group n occupies positions 2n and 2n+1. For (a)|(b) on "a" the vector is 0,1, 0,1,
        // unset, unset, so group 1 gives "a" and group 2 gives nullopt.
        if (n < 0 || n > total || ov[2 * n] == PCRE2_UNSET) return std::nullopt;
        return sujeito.substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]);
    }
};

bool ehDigito(char16_t c) { return c >= u'0' && c <= u'9'; }

// GetSubstitution do ECMAScript.
void expandirSubstituicao(std::u16string& saida, std::u16string_view modelo, std::u16string_view sujeito,
                          std::size_t inicio, std::size_t fim, const Grupos* grupos,
                          const std::vector<std::pair<std::u16string, int>>* nomes) {
    const int total = grupos ? grupos->total : 0;
    // A group that took no part expands to nothing, as in JS.
    auto capturado = [&](int n) -> std::u16string_view {
        if (!grupos) return {};
        return grupos->grupo(sujeito, n).value_or(std::u16string_view());
    };
    for (std::size_t i = 0; i < modelo.size(); ++i) {
        const char16_t c = modelo[i];
        // A "$" in last place has nothing to combine with and is copied as it is.
        if (c != u'$' || i + 1 >= modelo.size()) {
            saida.push_back(c);
            continue;
        }
        const char16_t d = modelo[i + 1];
        if (d == u'$') {
            saida.push_back(u'$');
            ++i;
        } else if (d == u'&') {
            saida += sujeito.substr(inicio, fim - inicio);
            ++i;
        } else if (d == u'`') {
            saida += sujeito.substr(0, inicio);
            ++i;
        } else if (d == u'\'') {
            saida += sujeito.substr(std::min(fim, sujeito.size()));
            ++i;
        } else if (ehDigito(d)) {
            // Two digits are tried first, then one. With a single group, "$10" becomes group 1
            // followed by a literal "0"; with ten groups it is group 10. "$0" and "$00" name no
            // group and stay as text.
            int digitos = (i + 2 < modelo.size() && ehDigito(modelo[i + 2])) ? 2 : 1;
            int indice = digitos == 2 ? (d - u'0') * 10 + (modelo[i + 2] - u'0') : d - u'0';
            if (indice > total && digitos == 2) {
                digitos = 1;
                indice = d - u'0';
            }
            if (indice >= 1 && indice <= total) {
                saida += capturado(indice);
            } else {
                saida += modelo.substr(i, 1 + static_cast<std::size_t>(digitos));
            }
            // Skips the digits only; the loop's own increment accounts for the "$".
            i += static_cast<std::size_t>(digitos);
        } else if (d == u'<') {
            const std::size_t maior = modelo.find(u'>', i + 2);
            // Without named groups, or without a closing ">", "$<" is plain text and reading goes
            // on right after it.
            if (maior == std::u16string_view::npos || !nomes || nomes->empty()) {
                saida += u"$<";
                ++i;
                continue;
            }
            const std::u16string_view nome = modelo.substr(i + 2, maior - i - 2);
            for (const auto& [n, numero] : *nomes)
                if (n == nome) {
                    saida += capturado(numero);
                    break;
                }
            // Also reached when no group has that name, in which case the whole "$<nome>"
            // disappears from the output.
            i = maior;
        } else {
            saida.push_back(u'$');
        }
    }
}

// Caixa canônica da flag "i" do JS sem "u": a maiúscula de uma unidade quando
// ela é uma unidade só e não leva um caractere não ASCII para o ASCII.
const std::array<char16_t, 65536>& tabelaCanonica() {
    // Built once, on first use, with initialization that is safe between threads. The array takes
    // 128 KiB, hence the heap rather than the stack.
    static const auto tabela = [] {
        auto t = std::make_unique<std::array<char16_t, 65536>>();
        for (uint32_t u = 0; u < 65536; ++u) {
            char16_t c = static_cast<char16_t>(u);
            (*t)[u] = c;
            // Surrogate halves map to themselves, so characters outside the BMP are compared with
            // case distinguished.
            if (u >= 0xD800 && u <= 0xDFFF) continue;
            UChar destino[4];
            UErrorCode estado = U_ZERO_ERROR;
            const int32_t n = u_strToUpper(destino, 4, &c, 1, "", &estado);
            // "ß" becomes "SS", two units, so it keeps its own value. The next test does the same
            // for "ſ" (U+017F), whose uppercase is the ASCII "S".
            if (U_FAILURE(estado) || n != 1) continue;
            if (u >= 128 && destino[0] < 128) continue;
            (*t)[u] = destino[0];
        }
        return t;
    }();
    return *tabela;
}

}  // namespace

bool regexValida(std::string_view padrao) { return obterRegex(padrao) != nullptr; }

std::expected<bool, FalhaRegex> testarRegex(std::string_view texto, std::string_view padrao) {
    // This local pointer keeps the compiled code alive during the search, whatever happens to the
    // cache.
    const RegexPtr regex = obterRegex(padrao);
    if (!regex) return std::unexpected(FalhaRegex::padraoInvalido);
    const std::u16string sujeito = paraUtf16(texto);
    const int rc = executor().casar(*regex, sujeito, 0);
    if (rc < 0) return std::unexpected(FalhaRegex::limiteExcedido);
    return rc > 0;
}

std::expected<std::optional<CasamentoRegex>, FalhaRegex> buscarRegex(std::string_view texto,
                                                                      std::string_view padrao) {
    const RegexPtr regex = obterRegex(padrao);
    if (!regex) return std::unexpected(FalhaRegex::padraoInvalido);
    const std::u16string sujeito = paraUtf16(texto);
    Executor& ex = executor();
    const int rc = ex.casar(*regex, sujeito, 0);
    if (rc < 0) return std::unexpected(FalhaRegex::limiteExcedido);
    if (rc == 0) return std::optional<CasamentoRegex>();
    const Grupos grupos{ex.ovector(), regex->grupos()};
    CasamentoRegex casamento;
    // Goes up to and including the group count, so the result has one entry per group after entry
    // 0, even for groups that took no part.
    for (int n = 0; n <= regex->grupos(); ++n) {
        const auto g = grupos.grupo(sujeito, n);
        casamento.grupos.push_back(g ? std::optional<std::string>(deUtf16(*g)) : std::nullopt);
    }
    return std::optional<CasamentoRegex>(std::move(casamento));
}

std::expected<std::string, FalhaRegex> substituirRegex(std::string_view texto, std::string_view padrao,
                                                       std::string_view substituto) {
    const RegexPtr regex = obterRegex(padrao);
    if (!regex) return std::unexpected(FalhaRegex::padraoInvalido);
    const std::u16string sujeito = paraUtf16(texto);
    const std::u16string modelo = paraUtf16(substituto);
    Executor& ex = executor();
    std::u16string saida;
    std::size_t posicao = 0;
    std::size_t copiadoAte = 0;
    // The bound includes the end of the text, where an empty match is still possible. With "a*"
    // and "-", "aba" matches "a", empty at 1, "a" and empty at 3, giving "--b--".
    while (posicao <= sujeito.size()) {
        const int rc = ex.casar(*regex, sujeito, posicao);
        if (rc < 0) return std::unexpected(FalhaRegex::limiteExcedido);
        if (rc == 0) break;
        const PCRE2_SIZE* ov = ex.ovector();
        const std::size_t inicio = ov[0];
        const std::size_t fim = ov[1];
        saida.append(sujeito, copiadoAte, inicio - copiadoAte);
        const Grupos grupos{ov, regex->grupos()};
        expandirSubstituicao(saida, modelo, sujeito, inicio, fim, &grupos, &regex->nomes());
        // Checked after each match, so a growing output is stopped early instead of after the last
        // replacement.
        conferirSaida(saida.size(), sujeito.size());
        copiadoAte = fim;
        // Searching again from the same place after an empty match would loop forever. The unit
        // stepped over is not lost: copiadoAte stays behind and the next append copies it.
        posicao = fim == inicio ? fim + 1 : fim;
    }
    // Returns the original bytes without a round trip through UTF-16. It also covers a lone empty
    // match at the start with an empty replacement, which changes nothing.
    if (copiadoAte == 0 && saida.empty()) return std::string(texto);
    saida.append(sujeito, copiadoAte);
    return deUtf16(saida);
}

std::string substituirIgnorandoCaso(std::string_view texto, std::string_view de, std::string_view para) {
    if (de.empty()) return std::string(texto);
    const auto& canonica = tabelaCanonica();
    const std::u16string sujeito = paraUtf16(texto);
    std::u16string alvo = paraUtf16(de);
    // Folding works unit by unit, so the target keeps its length and the indexes of the subject
    // remain valid.
    for (char16_t& c : alvo) c = canonica[c];
    const std::u16string modelo = paraUtf16(para);
    std::u16string saida;
    std::size_t copiadoAte = 0;
    bool trocou = false;
    for (std::size_t i = 0; i + alvo.size() <= sujeito.size();) {
        std::size_t k = 0;
        while (k < alvo.size() && canonica[sujeito[i + k]] == alvo[k]) ++k;
        if (k < alvo.size()) {
            ++i;
            continue;
        }
        saida.append(sujeito, copiadoAte, i - copiadoAte);
        // With no groups, "$1" and "$<" come out literally, while "$&" inserts the text as written
        // in the subject, not its uppercase form.
        expandirSubstituicao(saida, modelo, sujeito, i, i + alvo.size(), nullptr, nullptr);
        conferirSaida(saida.size(), sujeito.size());
        // Continues after the match, so occurrences never overlap: "aa" in "aaa" is replaced once.
        i += alvo.size();
        copiadoAte = i;
        trocou = true;
    }
    if (!trocou) return std::string(texto);
    saida.append(sujeito, copiadoAte);
    return deUtf16(saida);
}

std::string substituirLiteral(std::string_view texto, std::string_view de, std::string_view para) {
    if (de.empty()) {
        // split("") separa em unidades UTF-16; o join põe `para` entre elas.
        const std::u16string u = paraUtf16(texto);
        const std::u16string p = paraUtf16(para);
        // The final size is known beforehand: "abc" joined with "-" gives 3 + 2 * 1 = 5 units.
        // With zero or one unit there is no gap to fill, and the guard also keeps size() - 1 from
        // wrapping around.
        if (u.size() > 1) conferirSaida(u.size() + (u.size() - 1) * p.size(), u.size());
        std::u16string saida;
        for (std::size_t i = 0; i < u.size(); ++i) {
            if (i > 0) saida += p;
            saida.push_back(u[i]);
        }
        return deUtf16(saida);
    }
    std::string saida;
    std::size_t copiadoAte = 0;
    // Works directly on bytes with no conversion, and the search resumes after each occurrence, so
    // text inserted from `para` is never searched.
    for (std::size_t i = texto.find(de); i != std::string_view::npos; i = texto.find(de, i)) {
        saida.append(texto, copiadoAte, i - copiadoAte);
        saida += para;
        conferirSaida(saida.size(), texto.size());
        i += de.size();
        copiadoAte = i;
    }
    saida.append(texto, copiadoAte);
    return saida;
}
