// Aplicação de cadeias de tratativas e o registro que liga cada chave à regra.
#include "valores/tratativas.hpp"

#include <unordered_map>

#include "valores/tratativas_regras.hpp"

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
    for (const Tratativa& t : cadeia) {
        if (t.ativo == false) continue;
        if (!acharTratativa(t.tipo)) continue;
        if (const RegraTratativa regra = regraDaTratativa(t.tipo)) passos_.push_back({regra, t.params});
    }
}

std::string CadeiaTratativas::aplicar(std::string_view texto) const {
    if (passos_.empty()) return std::string(texto);
    // O primeiro passo lê o texto de entrada direto, sem cópia prévia.
    std::string valor;
    try {
        valor = passos_.front().regra(texto, passos_.front().params);
    } catch (...) {
        valor = std::string(texto);  // uma regra que falha deixa o valor de antes do passo
    }
    for (std::size_t i = 1; i < passos_.size(); ++i) {
        try {
            valor = passos_[i].regra(valor, passos_[i].params);
        } catch (...) {
        }
    }
    return valor;
}

std::string aplicarTratativas(std::string_view texto, const std::vector<Tratativa>& cadeia) {
    std::string valor(texto);
    for (const Tratativa& t : cadeia) {
        if (t.ativo == false || !acharTratativa(t.tipo)) continue;
        const RegraTratativa regra = regraDaTratativa(t.tipo);
        if (!regra) continue;
        try {
            valor = regra(valor, t.params);
        } catch (...) {
        }
    }
    return valor;
}

std::optional<std::string> aplicarRegra(std::string_view tipo, std::string_view valor, const Json& params) {
    const RegraTratativa regra = acharTratativa(tipo) ? regraDaTratativa(tipo) : nullptr;
    if (!regra) return std::nullopt;
    try {
        return regra(valor, params);
    } catch (...) {
        return std::string(valor);
    }
}
