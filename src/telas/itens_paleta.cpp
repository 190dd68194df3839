/*
 * Builds the command palette's result list for a query. Fixed action and section entries come
 * first, then the destinations from buscarDestinos, and a single substring filter runs over them
 * in that order. Entries of one group therefore stay together, which the palette needs to show
 * each heading once.
 */
#include "telas/itens_paleta.hpp"

#include "catalogo/consulta.hpp"
#include "comum/texto.hpp"

std::vector<ItemPaleta> itensPaleta(const Catalogo& catalogo, std::string_view consulta) {
    std::vector<ItemPaleta> todos;
    todos.push_back({"nova", "Ações", "Nova importação", "Começa do zero", TipoItemPaleta::novaImportacao, ""});
    todos.push_back({"secao:inicio", "Ir para", "Início", "", TipoItemPaleta::secao, "inicio"});
    todos.push_back({"secao:importar", "Ir para", "Importar dados", "", TipoItemPaleta::secao, "importar"});
    todos.push_back({"secao:historico", "Ir para", "Histórico", "", TipoItemPaleta::secao, "historico"});
    auto destinos = buscarDestinos(catalogo, consulta);
    for (std::size_t i = 0; i < destinos.size() && i < maxDestinosPaleta; ++i) {
        const Destino& d = *destinos[i];
        todos.push_back({"destino:" + d.chave, "Importar para", d.nome, d.grupo, TipoItemPaleta::destino, d.chave});
    }
    std::string termo = dobrar(aparar(consulta));
    std::vector<ItemPaleta> r;
    for (auto& item : todos) {
        if (r.size() >= maxItensPaleta) break;
        // An empty term keeps every entry: 4 fixed ones plus at most 30 destinations make 34,
        // still under the cap of 40.
        if (termo.empty() || dobrar(item.rotulo).find(termo) != std::string::npos ||
            dobrar(item.grupo).find(termo) != std::string::npos ||
            dobrar(item.descricao).find(termo) != std::string::npos)
            r.push_back(std::move(item));
    }
    return r;
}
