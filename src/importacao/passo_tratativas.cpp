/*
 * Turns the assistant's state into the lookup fields that need links, and those into search
 * requests that run one after another against the API. Requests hold their own copies of what the
 * search needs, so the network step never touches the state. Each answer carries a proposal
 * computed from an empty table, which is then merged into the current table without undoing edits
 * the proposal did not touch. The rest finds suggestions and builds the step's texts.
 */
#include "importacao/passo_tratativas.hpp"

#include <algorithm>

#include "comum/numero_texto.hpp"
#include "vinculos/busca_registros.hpp"

std::vector<CampoVinculo> camposDoPassoTratativas(const EstadoAssistente& estado) {
    std::vector<CampoVinculo> campos;
    if (!estado.destino) return campos;
    const auto& cab = estado.cabecalhos();
    const auto* marcas = estado.marcasAmostra.empty() ? nullptr : &estado.marcasAmostra;
    for (const CampoDestino* c : camposLookup(*estado.destino, estado.mapeamentos)) {
        // Inactive mappings are passed over, and the first active one for the field supplies the
        // values.
        const auto it = std::find_if(estado.mapeamentos.begin(), estado.mapeamentos.end(),
                                     [&](const Mapeamento& m) { return m.campo == c->campo && m.estaAtivo(); });
        CampoVinculo v;
        v.campo = c;
        v.entrada = &*it;
        v.valores = valoresAmostraLookup(*c, *it, estado.amostra, cab, marcas);
        if (const auto t = estado.lookups.find(c->campo); t != estado.lookups.end()) v.tabela = &t->second;
        campos.push_back(std::move(v));
    }
    return campos;
}

std::size_t valoresSemVinculo(const CampoVinculo& c) {
    if (!c.tabela) return c.valores.size();
    return static_cast<std::size_t>(std::count_if(c.valores.begin(), c.valores.end(), [&](const ValorAmostra& v) {
        return !resolverVinculo(*c.tabela, v.valor);
    }));
}

std::vector<PedidoVinculo> pedidosDoPasso(const EstadoAssistente& estado) {
    std::vector<PedidoVinculo> pedidos;
    // The list is a temporary owned by this loop, so the sample values can be moved out instead of
    // copied.
    for (auto& c : camposDoPassoTratativas(estado))
        pedidos.push_back({c.campo->campo, c.campo->rotulo, c.campo->lookup->fonte,
                           turmaDaBusca(*c.campo->lookup, estado.turmaId), std::move(c.valores)});
    return pedidos;
}

std::vector<RespostaVinculo> buscarRegistrosDoPasso(const ClienteApi& api, const std::vector<PedidoVinculo>& pedidos,
                                                    std::stop_token parar) {
    std::vector<RespostaVinculo> respostas;
    for (const auto& p : pedidos) {
        // The stop is seen only between fields: a search already running finishes, and the result
        // is then shorter than the list of requests.
        if (parar.stop_requested()) break;
        RespostaVinculo r{p.campo, buscarRegistrosLookup(api, p.fonte, p.turmaId, p.rotulo), std::nullopt};
        if (r.registros && !r.registros->empty()) r.proposta = relacionarAutomaticamente({}, p.valores, *r.registros);
        respostas.push_back(std::move(r));
    }
    return respostas;
}

TabelaVinculos juntarProposta(const TabelaVinculos& atual, const TabelaVinculos& base, const TabelaVinculos& proposta) {
    TabelaVinculos r = atual;
    for (const auto& [chave, id] : proposta) {
        // Only entries that are new or differ from the base count as changes. With base {a:1},
        // current {a:9} and proposal {a:1, b:2}, the result is {a:9, b:2}; a proposal of {a:3}
        // would replace the 9. Keys absent from the proposal are never removed.
        const auto antes = base.find(chave);
        if (antes == base.end() || antes->second != id) r[chave] = id;
    }
    return r;
}

// Both sides are normalized before comparing and the first match wins. The pointer refers into the
// given vector and lasts only as long as its elements do.
const SugestaoVinculo* sugestaoDoValor(const std::vector<SugestaoVinculo>& sugestoes, std::string_view valor) {
    const std::string chave = normalizarValorLookup(valor);
    for (const auto& s : sugestoes)
        if (normalizarValorLookup(s.valor) == chave) return &s;
    return nullptr;
}

std::string linhaContagemVinculos(std::size_t valores, std::size_t registros) {
    return formatarInteiroBr(static_cast<std::int64_t>(valores)) + " valor(es) na amostra · " +
           formatarInteiroBr(static_cast<std::int64_t>(registros)) + " no sistema";
}

std::string textoSemVinculo(std::size_t n) { return formatarInteiroBr(static_cast<std::int64_t>(n)) + " sem vínculo"; }

std::string informacaoAmostraVinculos(std::size_t linhasAmostra) {
    return "Os valores foram extraídos das primeiras " + formatarInteiroBr(static_cast<std::int64_t>(linhasAmostra)) +
           " linhas. Valores que só aparecerem mais adiante no arquivo serão apontados na simulação.";
}
