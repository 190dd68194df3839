/*
 * Arranges catalogue destinations for display, counts them, and reads from a server reply which
 * ones are unavailable. Grouping first collects pointers by module, then sorts the modules, then
 * sorts inside each module with one collator shared by the whole call. The groups hold pointers to
 * the caller's destinations and never copy them, so those must outlive the result. Nothing is kept
 * between calls.
 */
#include "catalogo/consulta.hpp"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

// The index in ordemModulos is the sort key. 999 lies beyond its 30 entries, so unlisted modules
// tie at the end and the stable sort keeps them in order of appearance.
std::size_t posicaoModulo(std::string_view grupo) {
    const auto it = std::ranges::find(ordemModulos, grupo);
    return it == ordemModulos.end() ? 999 : static_cast<std::size_t>(it - ordemModulos.begin());
}

// Colador do ICU para pt-BR, um por chamada (um Collator não deve ser usado
// por duas threads ao mesmo tempo). Nulo quando os dados do ICU faltam.
std::unique_ptr<icu::Collator> coladorPtBr() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> colador(
        icu::Collator::createInstance(icu::Locale("pt", "BR"), status));
    if (U_FAILURE(status)) colador.reset();
    return colador;
}

// "completo" antes dos demais; entre iguais, pelo nome com o colador. Sem
// colador, cai na ordem dos bytes, que ainda é total e estável.
void ordenarPorNome(std::vector<const Destino*>& destinos, const icu::Collator* colador) {
    auto chaveOrdem = [](const Destino* d) { return d->nivel == NivelDestino::completo ? 0 : 1; };
    if (!colador) {
        std::ranges::stable_sort(destinos, [&](const Destino* a, const Destino* b) {
            if (chaveOrdem(a) != chaveOrdem(b)) return chaveOrdem(a) < chaveOrdem(b);
            return a->nome < b->nome;
        });
        return;
    }
    std::ranges::stable_sort(destinos, [&](const Destino* a, const Destino* b) {
        if (chaveOrdem(a) != chaveOrdem(b)) return chaveOrdem(a) < chaveOrdem(b);
        UErrorCode s = U_ZERO_ERROR;
        const auto r = colador->compare(icu::UnicodeString::fromUTF8(a->nome),
                                        icu::UnicodeString::fromUTF8(b->nome), s);
        // A failed comparison counts as "not less", which leaves the pair tied.
        return U_SUCCESS(s) && r == UCOL_LESS;
    });
}

}  // namespace

std::vector<GrupoDestinos> agruparDestinos(const std::vector<const Destino*>& destinos) {
    std::vector<GrupoDestinos> grupos;
    for (const Destino* d : destinos) {
        auto it = std::ranges::find(grupos, d->grupo, &GrupoDestinos::grupo);
        if (it == grupos.end()) {
            grupos.push_back({d->grupo, {}});
            // push_back may reallocate and invalidate the iterator, so it is taken again before
            // use.
            it = grupos.end() - 1;
        }
        it->destinos.push_back(d);
    }
    std::ranges::stable_sort(grupos, {}, [](const GrupoDestinos& g) { return posicaoModulo(g.grupo); });
    const auto colador = coladorPtBr();
    for (auto& g : grupos) ordenarPorNome(g.destinos, colador.get());
    return grupos;
}

// The temporary vector of pointers may die on return: the groups copy the pointers, which lead to
// the elements of destinos.
std::vector<GrupoDestinos> agruparDestinos(const std::vector<Destino>& destinos) {
    std::vector<const Destino*> ponteiros;
    ponteiros.reserve(destinos.size());
    for (const auto& d : destinos) ponteiros.push_back(&d);
    return agruparDestinos(ponteiros);
}

EstatisticasCatalogo estatisticasCatalogo(const Catalogo& catalogo) {
    EstatisticasCatalogo e;
    // The views point at the grupo strings of the catalogue, which outlives this set.
    std::set<std::string_view> modulos;
    for (const auto& d : catalogo.destinos) {
        ++e.destinos;
        if (d.nivel == NivelDestino::completo) ++e.completos;
        else ++e.basicos;
        modulos.insert(d.grupo);
        e.campos += d.campos.size();
    }
    e.modulos = modulos.size();
    return e;
}

std::set<std::string, std::less<>> destinosIndisponiveis(const Json& dadosServidor) {
    std::set<std::string, std::less<>> indisponiveis;
    if (!dadosServidor.is_object()) return indisponiveis;
    const auto lista = dadosServidor.find("destinos");
    if (lista == dadosServidor.end() || !lista->is_array()) return indisponiveis;
    for (const auto& entrada : *lista) {
        // Malformed entries are skipped one by one, so the rest of the list still counts.
        if (!entrada.is_object()) continue;
        const auto chave = entrada.find("chave");
        if (chave == entrada.end() || !chave->is_string()) continue;
        const auto disponivel = entrada.find("disponivel");
        // A value of another type, such as 0 or the text "false", leaves the destination
        // available.
        const bool indisponivel = disponivel == entrada.end() || disponivel->is_null() ||
                                  (disponivel->is_boolean() && !disponivel->get<bool>());
        if (indisponivel) indisponiveis.insert(chave->get<std::string>());
    }
    return indisponiveis;
}
