// Aplicação de cadeias de tratativas e o registro que liga cada chave à regra.
#include "valores/tratativas.hpp"

#include <optional>
#include <unordered_map>

#include "comum/texto.hpp"

#include "valores/limites.hpp"
#include "valores/tratativas_regras.hpp"

// Resolves treatment keys to rule functions and runs chains of them over a text value. The lookup
// table is built once, on first use, from three rule lists; if a key repeats, the first entry
// stays, and an unknown key gives nullptr. CadeiaTratativas resolves its steps in the constructor,
// and its public calls all go through aplicarPassos, which feeds each step the output of the last
// one that succeeded. Rules run inside passo, which turns exceptions into an empty result, so a
// failing step leaves the value as it was.
RegraTratativa regraDaTratativa(std::string_view tipo) {
    static const auto indice = [] {
        std::unordered_map<std::string_view, RegraTratativa> m;
        for (auto lista : {regrasDeTexto(), regrasDeNumeroEData(), regrasDeDocumento()})
            for (const RegraNomeada& r : lista) m.emplace(r.tipo, r.regra);
        return m;
    }();
    const auto it = indice.find(tipo);
    return it == indice.end() ? nullptr : it->second;
}

CadeiaTratativas::CadeiaTratativas(const std::vector<Tratativa>& cadeia) {
    passos_.reserve(cadeia.size());
    std::optional<std::size_t> padraoSeVazio;
    for (const Tratativa& t : cadeia) {
        // Only an explicit false skips the step; an unset ativo counts as active.
        if (t.ativo == false) continue;
        if (!acharTratativa(t.tipo)) continue;
        const RegraTratativa regra = regraDaTratativa(t.tipo);
        if (!regra) continue;
        // Taken before the push, so it is this step's own position among the steps kept. In a
        // chain of "trim", an inactive step and "padrao_se_vazio", it is 1, not 2.
        if (t.tipo == "padrao_se_vazio" && !padraoSeVazio) padraoSeVazio = passos_.size();
        passos_.push_back({regra, t.params, regraNumericaDaTratativa(t.tipo), tratativaMantemEscrita(t.tipo)});
    }
    // Without such a step the start lies past the end, so a blank value runs no step.
    inicioNoVazio_ = padraoSeVazio.value_or(passos_.size());
}

namespace {

// Um passo: a saída da regra, ou nullopt quando ela falha. Passar do teto de um
// valor produzido conta à parte (`longo`): como falha em aplicar(), como o
// problema da linha em aplicarComLimite().
template <class Chamada>
std::optional<std::string> passo(Chamada&& chamada, std::size_t tamanhoEntrada, bool& longo) {
    try {
        std::string saida = chamada();
        conferirSaida(saida.size(), tamanhoEntrada);
        return saida;
    } catch (const ValorLongoDemais&) {
        // The flag is set here and never cleared, so one overlong step marks the whole chain even
        // if later steps succeed.
        longo = true;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<std::string> passo(CadeiaTratativas::Regra regra, std::string_view valor, const Json& params,
                                 bool& longo) {
    return passo([&] { return regra(valor, params); }, valor.size(), longo);
}

}  // namespace

Resultado<std::string> CadeiaTratativas::aplicarComLimite(std::string_view texto) const {
    SeparadorDecimal escrita = SeparadorDecimal::Adivinhar;
    return aplicarComLimite(texto, escrita);
}

std::string CadeiaTratativas::aplicar(std::string_view texto) const {
    SeparadorDecimal escrita = SeparadorDecimal::Adivinhar;
    return aplicar(texto, escrita);
}

// The chain runs to its end even after an overlong step; the result is then dropped in favour of
// the error. By that time escrita may already have been changed.
Resultado<std::string> CadeiaTratativas::aplicarComLimite(std::string_view texto, SeparadorDecimal& escrita) const {
    bool longo = false;
    std::string valor = aplicarPassos(texto, escrita, longo);
    if (longo) return falha(std::string(kMsgValorLongo));
    return valor;
}

std::string CadeiaTratativas::aplicar(std::string_view texto, SeparadorDecimal& escrita) const {
    bool longo = false;
    return aplicarPassos(texto, escrita, longo);
}

// escrita is both input and output, and follows the value from step to step. If "1.234,50" enters
// as Virgula and a number step gives "1234.5", the mark becomes Ponto, so the next number step
// reads the dot as a decimal. A step that returns its input unchanged leaves the mark alone.
std::string CadeiaTratativas::aplicarPassos(std::string_view texto, SeparadorDecimal& escrita, bool& longo) const {
    // Até o primeiro passo que dá saída, o valor é o próprio `texto` (sem cópia).
    std::string valor;
    bool mudou = false;
    // Blankness is judged once, on the incoming text. A value that a step empties later does not
    // jump ahead; it simply goes on to the next step.
    const std::size_t inicio = aparar(texto).empty() ? inicioNoVazio_ : 0;
    for (std::size_t i = inicio; i < passos_.size(); ++i) {
        const Passo& p = passos_[i];
        const std::string_view atual = mudou ? std::string_view(valor) : texto;
        // A step with a numeric form uses that form, because the plain rule has no way to receive
        // the separator.
        std::optional<std::string> saida =
            p.numerica ? passo([&] { return p.numerica(atual, p.params, escrita); }, atual.size(), longo)
                       : passo(p.regra, atual, p.params, longo);
        // Uma regra que falha deixa o valor de antes do passo.
        if (!saida) continue;
        // A escrita só muda quando o passo mudou o valor.
        if ((p.numerica || (escrita != SeparadorDecimal::Adivinhar && !p.mantemEscrita)) && *saida != atual)
            escrita = p.numerica ? SeparadorDecimal::Ponto : SeparadorDecimal::Adivinhar;
        // Must come after the comparison above, because atual may be a view into valor and this
        // assignment replaces what it points at.
        valor = std::move(*saida);
        mudou = true;
    }
    // If no step produced output, the original text is returned whole, including any surrounding
    // whitespace.
    return mudou ? valor : std::string(texto);
}

std::string aplicarTratativas(std::string_view texto, const std::vector<Tratativa>& cadeia) {
    std::string valor(texto);
    for (const Tratativa& t : cadeia) {
        if (t.ativo == false || !acharTratativa(t.tipo)) continue;
        const RegraTratativa regra = regraDaTratativa(t.tipo);
        if (!regra) continue;
        bool longo = false;
        if (auto saida = passo(regra, valor, t.params, longo)) valor = std::move(*saida);
    }
    return valor;
}

// An empty result means only that the key has no rule. A rule that fails returns the input value,
// so a caller cannot tell failure from a rule that changed nothing.
std::optional<std::string> aplicarRegra(std::string_view tipo, std::string_view valor, const Json& params) {
    const RegraTratativa regra = acharTratativa(tipo) ? regraDaTratativa(tipo) : nullptr;
    if (!regra) return std::nullopt;
    bool longo = false;
    auto saida = passo(regra, valor, params, longo);
    return saida ? std::move(*saida) : std::string(valor);
}
