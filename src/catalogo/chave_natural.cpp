/*
 * Builds natural keys, texts that identify a record by the values of certain fields. Each field
 * list of the destination gives one key if all its values are present; callers take either the
 * first complete key or all of them. The values come through a callback, and the overloads for a
 * JSON record supply one that reads its members.
 */
#include "catalogo/chave_natural.hpp"

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

std::string textoParaChave(const Json& v) {
    std::string t;
    if (v.is_string()) t = v.get_ref<const std::string&>();
    else if (v.is_number()) t = textoDeNumero(v.get<double>());
    else if (v.is_boolean()) t = v.get<bool>() ? "true" : "false";
    else if (!v.is_null()) t = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Trimming and lowercasing make " ABC " and "abc" the same key; null or blank text ends up
    // empty, which montar treats as missing.
    return minusculas(aparar(t));
}

namespace {

// A chave de uma lista de campos, ou nullopt quando algum valor falta.
std::optional<std::string> montar(const std::vector<std::string>& campos, const TextoCampoChave& texto) {
    if (campos.empty()) return std::nullopt;
    std::string nomes, valores;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        std::string valor = texto(campos[i]);
        // One missing value drops the whole key, since a partial one could match unrelated
        // records.
        if (valor.empty()) return std::nullopt;
        if (i) {
            nomes += '+';
            valores += '|';
        }
        nomes += campos[i];
        valores += valor;
    }
    // Fields "nome" and "uf" with values "ana" and "sp" give "nome+uf:ana|sp". The names keep
    // equal values of different field lists apart.
    return nomes + ":" + valores;
}

TextoCampoChave membros(const Json& registro) {
    // The callback holds a reference, so `registro` must outlive it.
    return [&registro](const std::string& campo) {
        if (!registro.is_object()) return std::string();
        auto it = registro.find(campo);
        return it == registro.end() ? std::string() : textoParaChave(*it);
    };
}

}  // namespace

std::optional<std::string> primeiraChaveNatural(const Destino& destino, const TextoCampoChave& texto) {
    // The order of chavesNaturais is the priority: later lists count only when the earlier ones
    // are incomplete.
    for (const auto& campos : destino.chavesNaturais)
        if (auto chave = montar(campos, texto)) return chave;
    return std::nullopt;
}

std::vector<std::string> chavesNaturaisCompletas(const Destino& destino, const TextoCampoChave& texto) {
    std::vector<std::string> chaves;
    for (const auto& campos : destino.chavesNaturais)
        if (auto chave = montar(campos, texto)) chaves.push_back(std::move(*chave));
    return chaves;
}

std::optional<std::string> primeiraChaveNatural(const Destino& destino, const Json& registro) {
    return primeiraChaveNatural(destino, membros(registro));
}

std::vector<std::string> chavesNaturaisCompletas(const Destino& destino, const Json& registro) {
    return chavesNaturaisCompletas(destino, membros(registro));
}
