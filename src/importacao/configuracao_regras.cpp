/*
 * Decides which spreadsheet rows pass the filters, which import rules a destination allows, and
 * which texts and warnings describe a configuration. disponibilidadeRegras derives flags from the
 * destination and the current mode, and ajustarRegrasAoDestino uses them to pull the rules back
 * into what is allowed. gravaNaAtualizacao is the shared test of whether an update writes a field:
 * alternarGrava edits the lists it reads, and textoCamposGravados puts its answers into words.
 * gerarAlertas receives the used columns as a set of zero-based positions, the same form
 * colunasLidas returns. No state is kept between calls.
 */
#include "importacao/configuracao_regras.hpp"

#include <algorithm>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "valores/condicao.hpp"

namespace {

// An index outside the row gives an empty view instead of failing: with 3 cells, both -1 and 3
// count as empty. Rows shorter than the header can therefore still be filtered.
std::string_view celulaAparada(const std::vector<std::string>& linha, std::int64_t indice) {
    if (indice < 0 || static_cast<std::uint64_t>(indice) >= linha.size()) return {};
    return aparar(linha[static_cast<std::size_t>(indice)]);
}

bool vale(const FiltroLinha& f, const std::vector<std::string>& linha) {
    return avaliarCondicao(celulaAparada(linha, f.indice), f.operador, f.valor);
}

// Parts beyond maximo are dropped without any mark, so a caller that sets a limit has to give the
// full count elsewhere.
std::string juntar(const std::vector<std::string>& partes, std::string_view sep, std::size_t maximo = SIZE_MAX) {
    std::string r;
    for (std::size_t i = 0; i < partes.size() && i < maximo; ++i) {
        if (i) r += sep;
        r += partes[i];
    }
    return r;
}

}  // namespace

// A discard filter wins wherever it stands in the list, while keep filters are alternatives to one
// another. With no filters at all the row passes.
bool linhaPassaFiltros(const std::vector<std::string>& linha, const std::vector<FiltroLinha>& filtros) {
    bool temManter = false, algumManter = false;
    for (const auto& f : filtros) {
        if (f.acao == AcaoFiltro::descartar) {
            if (vale(f, linha)) return false;
        } else {
            temManter = true;
            // Once one keep filter holds, the others need no evaluation, but the loop goes on
            // because a later discard filter can still reject the row.
            if (!algumManter && vale(f, linha)) algumManter = true;
        }
    }
    return !temManter || algumManter;
}

DisponibilidadeRegras disponibilidadeRegras(const Destino& destino, const RegrasImportacao& regras) {
    DisponibilidadeRegras d;
    d.temChavesNaturais = !destino.chavesNaturais.empty();
    d.temAtualizacao = destino.endpoints.atualizar.has_value();
    d.temLote = destino.endpoints.lote.has_value();
    // Updating needs both a key to find the record and a route to send the change, so either one
    // missing rules out these modes.
    d.modosDeAtualizacao = d.temChavesNaturais && d.temAtualizacao;
    d.aoDuplicarEditavel = d.temChavesNaturais && regras.modo == ModoImportacao::criar;
    d.aoDuplicarAtualizar = d.temAtualizacao;
    d.verificarEditavel = d.temChavesNaturais;
    d.usarLoteEditavel = d.temLote && regras.modo == ModoImportacao::criar;
    return d;
}

// The order matters: the mode is settled first, then aoDuplicar is reset and only afterwards
// checked against the update route, so that a default value goes through that check too.
void ajustarRegrasAoDestino(RegrasImportacao& regras, const Destino& destino) {
    const RegrasImportacao padrao;
    regras.camposAtualizaveis.reset();
    regras.camposNaoAtualizaveis.clear();
    auto d = disponibilidadeRegras(destino, regras);
    if (regras.modo != ModoImportacao::criar && !d.modosDeAtualizacao) {
        regras.modo = ModoImportacao::criar;
        // Two flags depend on the mode, so they are rebuilt to match the new one; those read below
        // depend on the destination alone.
        d = disponibilidadeRegras(destino, regras);
    }
    if (!d.temChavesNaturais) regras.aoDuplicar = padrao.aoDuplicar;
    if (regras.aoDuplicar == AoDuplicar::atualizar && !d.aoDuplicarAtualizar) regras.aoDuplicar = AoDuplicar::ignorar;
    if (!d.verificarEditavel) regras.verificarExistentes = padrao.verificarExistentes;
    if (!d.temLote) regras.usarLote = padrao.usarLote;
}

// Both lists apply together. With allowed {A, B} and excluded {B}, only A is written; with no
// allowed list, whatever is not excluded is written. An allowed list that is present but empty
// blocks every field.
bool gravaNaAtualizacao(const RegrasImportacao& regras, std::string_view campo) {
    if (regras.camposAtualizaveis && std::ranges::find(*regras.camposAtualizaveis, campo) == regras.camposAtualizaveis->end())
        return false;
    return std::ranges::find(regras.camposNaoAtualizaveis, campo) == regras.camposNaoAtualizaveis.end();
}

void alternarGrava(RegrasImportacao& regras, const Destino& destino, const std::string& campo) {
    if (regras.camposAtualizaveis) {
        // Converts the allowed list before toggling, so the click acts on an equivalent state.
        // With fields A, B, C and allowed {A}, the excluded list becomes {B, C}; clicking B then
        // leaves {C}. The second test avoids duplicates, since the erase below removes just one
        // occurrence.
        for (const auto& c : destino.campos)
            if (!gravaNaAtualizacao(regras, c.campo) && std::ranges::find(regras.camposNaoAtualizaveis, c.campo) ==
                                                            regras.camposNaoAtualizaveis.end())
                regras.camposNaoAtualizaveis.push_back(c.campo);
        regras.camposAtualizaveis.reset();
    }
    auto& fora = regras.camposNaoAtualizaveis;
    if (auto it = std::ranges::find(fora, campo); it != fora.end()) fora.erase(it);
    else fora.push_back(campo);
}

std::string textoCamposGravados(const RegrasImportacao& regras, const Destino& destino) {
    std::vector<std::string> gravados, fora;
    for (const auto& c : destino.campos) {
        if (c.auxiliar) continue;
        (gravaNaAtualizacao(regras, c.campo) ? gravados : fora).push_back(c.rotulo.empty() ? c.campo : c.rotulo);
    }
    // An allowed list is worded by what it lets through, the other case by what is left out; an
    // empty allowed list gives "0 campo(s)" with no colon or names.
    if (regras.camposAtualizaveis)
        return std::to_string(gravados.size()) + " campo(s) autorizados a sobrescrever" +
               (gravados.empty() ? std::string() : ": " + juntar(gravados, ", "));
    std::string t = "todos os campos preenchidos sobrescrevem";
    if (!fora.empty()) t += ", menos " + juntar(fora, ", ");
    return t;
}

std::optional<std::string> textoIdentificacao(const Destino& destino) {
    if (destino.chavesNaturais.empty()) return std::nullopt;
    std::vector<std::string> chaves;
    // Fields inside one key are joined with " + " because they identify together, while the keys
    // are alternatives joined with " ou ". A field not found in the destination appears under its
    // raw name.
    for (const auto& chave : destino.chavesNaturais) {
        std::vector<std::string> rotulos;
        for (const auto& campo : chave) {
            const auto* c = acharCampo(destino, campo);
            rotulos.push_back(c ? c->rotulo : campo);
        }
        chaves.push_back(juntar(rotulos, " + "));
    }
    return "Registros são identificados por: " + juntar(chaves, " ou ");
}

std::set<std::int64_t> colunasLidas(const std::vector<Mapeamento>& mapeamentos) {
    std::set<std::int64_t> colunas;
    for (const auto& m : mapeamentos) {
        if (!m.estaAtivo()) continue;
        switch (m.origem.tipo) {
            case TipoOrigem::coluna:
            // A slice reads a single column, so it shares the handling of a plain column; the set
            // absorbs columns used by several mappings.
            case TipoOrigem::fatia: colunas.insert(m.origem.indice); break;
            case TipoOrigem::concat: colunas.insert(m.origem.indices.begin(), m.origem.indices.end()); break;
            default: break;
        }
    }
    return colunas;
}

// The returned pointers refer to elements of destino.campos, so they hold only while the
// destination lives and that list is not changed.
std::vector<const CampoDestino*> obrigatoriosSemColuna(const Destino& destino,
                                                       const std::vector<Mapeamento>& mapeamentos,
                                                       const Json& escopo) {
    std::vector<const CampoDestino*> faltam;
    for (const auto& c : destino.campos) {
        if (!c.obrigatorio || c.padrao) continue;
        // A null in the scope does not count as filled, so the field still needs a column.
        if (escopo.is_object() && escopo.contains(c.campo) && !escopo[c.campo].is_null()) continue;
        const auto* m = acharMapeamento(mapeamentos, c.campo);
        if (!m || !m->estaMapeado()) faltam.push_back(&c);
    }
    return faltam;
}

std::vector<AlertaSimulacao> gerarAlertas(const Destino& destino, const std::vector<std::string>& cabecalhos,
                                          const ConfiguracaoImportacao& config,
                                          const std::set<std::int64_t>& colunasUsadas,
                                          std::int64_t repetidosNoArquivo, const Json& escopo) {
    std::vector<AlertaSimulacao> alertas;

    std::vector<std::string> semColuna;
    for (const auto& c : destino.campos) {
        if (!c.obrigatorio || c.padrao) continue;
        if (auto e = escopo.find(c.campo); e != escopo.end() && !e->is_null()) continue;
        // One active entry for the field is enough, even if other entries for it are inactive.
        const bool alimentado = std::any_of(config.mapeamentos.begin(), config.mapeamentos.end(),
                                            [&](const Mapeamento& m) { return m.campo == c.campo && m.estaAtivo(); });
        if (!alimentado) semColuna.push_back(c.rotulo);
    }
    if (!semColuna.empty())
        alertas.push_back({"obrigatorio_sem_coluna",
                           formatarInteiroBr(static_cast<std::int64_t>(semColuna.size())) + " campo(s) obrigatório(s) sem coluna definida",
                           juntar(semColuna, ", ")});

    std::vector<std::string> ignoradas;
    // Columns are compared by position, not by header text, so two columns with the same header
    // are judged separately.
    for (std::size_t i = 0; i < cabecalhos.size(); ++i)
        if (!colunasUsadas.contains(static_cast<std::int64_t>(i))) ignoradas.push_back(cabecalhos[i]);
    // The message has the full count and the detail at most 12 names: 20 ignored columns are
    // reported as 20, with the first 12 listed.
    if (!ignoradas.empty())
        alertas.push_back({"coluna_ignorada",
                           formatarInteiroBr(static_cast<std::int64_t>(ignoradas.size())) + " coluna(s) do arquivo não serão importadas",
                           juntar(ignoradas, ", ", 12)});

    std::vector<std::string> baixa;
    for (const auto& m : config.mapeamentos)
        if (m.confianca && *m.confianca < 0.9) baixa.push_back(m.campo);
    if (!baixa.empty())
        alertas.push_back({"confianca_baixa",
                           formatarInteiroBr(static_cast<std::int64_t>(baixa.size())) + " mapeamento(s) sugeridos automaticamente com baixa confiança",
                           juntar(baixa, ", ", 12)});

    if (repetidosNoArquivo > 0)
        alertas.push_back({"duplicado_arquivo",
                           formatarInteiroBr(repetidosNoArquivo) + " linha(s) repetida(s) dentro da própria planilha",
                           std::nullopt});

    if (destino.chavesNaturais.empty())
        alertas.push_back({"sem_chave_dedupe",
                           "Este destino não tem chave de deduplicação: reimportar o mesmo arquivo cria registros "
                           "repetidos",
                           std::nullopt});
    return alertas;
}
