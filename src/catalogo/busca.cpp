/*
 * Finds the catalogue destinations whose name, group, description or fields contain a search term.
 * The term is folded and trimmed once, then tested against each destination in catalogue order.
 */
#include <algorithm>

#include "catalogo/consulta.hpp"
#include "comum/texto.hpp"

namespace {

bool contem(std::string_view texto, std::string_view termo) {
    return texto.find(termo) != std::string_view::npos;
}

bool casa(const Destino& d, std::string_view termo) {
    if (contem(dobrar(d.nome), termo) || contem(dobrar(d.grupo), termo) ||
        contem(dobrar(d.descricao), termo)) {
        return true;
    }
    return std::ranges::any_of(d.campos, [&](const CampoDestino& c) {
        return contem(dobrar(c.rotulo), termo) || contem(c.campo, termo);
    });
}

}  // namespace

std::vector<const Destino*> buscarDestinos(const Catalogo& catalogo, std::string_view termo) {
    const std::string dobrado = dobrar(termo);
    const std::string_view t = aparar(dobrado);
    std::vector<const Destino*> encontrados;
    for (const auto& d : catalogo.destinos) {
        // A blank term selects every destination. The pointers refer into `catalogo`, so they hold
        // only while it lives and its list is not changed.
        if (t.empty() || casa(d, t)) encontrados.push_back(&d);
    }
    return encontrados;
}
