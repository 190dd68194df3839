/*
 * Moves the outcome of opening a source into the wizard state and words the fields that lost their
 * column. Success and failure write the state in the same order, but only success goes on to touch
 * the mappings.
 */
#include "importacao/assistente_origem.hpp"

std::optional<ResultadoReligacao> publicarOrigem(EstadoAssistente& estado, ConfigOrigem config,
                                                 std::shared_ptr<GradeOrigem> grade, BlocoGrade amostra,
                                                 std::vector<std::string> cabecalhosAnteriores) {
    estado.setConfigOrigem(std::move(config));
    estado.previaOrigem.reset();
    estado.setOrigem(std::move(grade));
    estado.setAmostra(std::move(amostra));
    estado.setSimulacao(std::nullopt);
    // Pending mappings win: they return here, before any header comparison.
    if (estado.mapeamentosPendentes) return estado.consumirPendentes();
    if (estado.mapeamentos.empty() || cabecalhosAnteriores.empty() || cabecalhosAnteriores == estado.cabecalhos())
        return std::nullopt;
    std::vector<Mapeamento> comNomes;
    comNomes.reserve(estado.mapeamentos.size());
    // By now estado.cabecalhos() gives the new headers, so old positions can only be named through
    // cabecalhosAnteriores. A mapping on the first column of [Nome, CPF] follows Nome to the
    // second of [CPF, Nome].
    for (const auto& m : estado.mapeamentos) comNomes.push_back(mapeamentoParaTemplate(m, cabecalhosAnteriores));
    auto r = religarMapeamentos(comNomes, estado.cabecalhos());
    estado.setMapeamentos(r.mapeamentos);
    return r;
}

void publicarFalhaOrigem(EstadoAssistente& estado, ConfigOrigem config) {
    estado.setConfigOrigem(std::move(config));
    estado.previaOrigem.reset();
    estado.setOrigem(nullptr);
    estado.setAmostra(LinhasGrade{});
    estado.setSimulacao(std::nullopt);
}

std::string avisoReligacao(const ResultadoReligacao& r, const Destino* destino) {
    if (r.camposSemColuna.empty()) return {};
    std::string s = "Campos sem coluna no arquivo novo: ";
    for (std::size_t i = 0; i < r.camposSemColuna.size(); ++i) {
        // Without a destino, or for a key it lacks, the raw key is shown.
        const CampoDestino* c = destino ? acharCampo(*destino, r.camposSemColuna[i]) : nullptr;
        s += (i ? ", " : "") + (c ? c->rotulo : r.camposSemColuna[i]);
    }
    return s;
}
