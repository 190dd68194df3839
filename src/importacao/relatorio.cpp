/*
 * Builds the XLSX bytes of the error reports, for a run from the database and for a simulation
 * from data in memory. Both paths fill AbaPlanilha values, header row first, and hand them to
 * gerarPlanilha. The full run report and its errors-only variant share relatorioDoJob and differ
 * by one flag. The Corrigir tab of a run uses the headers kept in the job, the same ones
 * aplicarPlanilhaCorrigida reads the edited sheet with.
 */
#include "importacao/relatorio.hpp"

#include "armazenamento/celulas_origem.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/planilha_corrigir.hpp"
#include "importacao/reenvio_corrigido.hpp"
#include "origem/planilha_escrita.hpp"

namespace {

ValorCelula celula(const std::optional<std::string>& v) {
    if (!v) return std::monostate{};
    return *v;
}

// Strings go out as they are, without JSON quotes; other values, such as numbers or lists, go as
// the text textoJson gives, and null leaves the cell empty.
ValorCelula texto(const Json& v) {
    if (v.is_null()) return std::monostate{};
    if (v.is_string()) return v.get<std::string>();
    return textoJson(v);
}

}  // namespace

std::string nomeRelatorioExecucao(std::int64_t jobId) {
    return "relatorio-importacao-" + std::to_string(jobId) + ".xlsx";
}

namespace {

Resultado<std::vector<unsigned char>> relatorioDoJob(Banco& banco, std::int64_t jobId, bool comDuplicados) {
    // Capped at kLinhasRelatorio rows; Corrigir is built from this same list, so it has the same
    // cap.
    auto erros = linhasPorStatus(banco, jobId, StatusLinha::erro, kLinhasRelatorio);
    if (!erros) return std::unexpected(erros.error());
    auto duplicados = linhasPorStatus(banco, jobId, StatusLinha::duplicado, kLinhasRelatorio);
    if (!duplicados) return std::unexpected(duplicados.error());
    auto campos = camposDosPayloads(banco, jobId);
    if (!campos) return std::unexpected(campos.error());

    // Three widths for the three fixed columns; the loop below adds a width with each payload
    // field, keeping widths and headers the same length.
    AbaPlanilha abaErros{"Erros", {}, std::vector<double>{10, 16, 110}};
    std::vector<ValorCelula> cabecalho{std::string("Linha"), std::string("Etapa"), std::string("Erro")};
    for (const auto& c : *campos) {
        cabecalho.emplace_back(c);
        abaErros.larguras->push_back(24);
    }
    abaErros.linhas.push_back(std::move(cabecalho));
    for (const auto& l : *erros) {
        std::vector<ValorCelula> linha{static_cast<double>(l.linha), celula(l.estagio), celula(l.erro)};
        Json payload;
        // A broken payload does not throw and does not parse to an object, so the row keeps its
        // line, stage and error and its field cells stay blank.
        if (l.payloadJson) payload = Json::parse(*l.payloadJson, nullptr, false);
        // Each field gets a cell, present or not: with fields A, B and C and a payload lacking B,
        // the row gets A, an empty cell and C, and the values stay under their headers.
        for (const auto& c : *campos) {
            if (payload.is_object())
                if (auto it = payload.find(c); it != payload.end()) {
                    linha.push_back(texto(*it));
                    continue;
                }
            linha.emplace_back(std::monostate{});
        }
        abaErros.linhas.push_back(std::move(linha));
    }

    AbaPlanilha abaDuplicados{"Duplicados", {{std::string("Linha"), std::string("Chave")}}, std::vector<double>{10, 70}};
    for (const auto& l : *duplicados)
        abaDuplicados.linhas.push_back(
            {static_cast<double>(l.linha), celula(l.chaveDedupe)});
    std::vector<AbaPlanilha> abas{std::move(abaErros)};
    if (comDuplicados) abas.push_back(std::move(abaDuplicados));

    // A aba de correção: as linhas com erro cujas células de origem o job guardou.
    auto job = lerJob(banco, jobId);
    if (!job) return std::unexpected(job.error());
    // Without the saved headers the whole tab is skipped, since its cells would have no columns to
    // go under.
    if (const auto cabecalhos = cabecalhosDoJob(*job)) {
        std::vector<std::int64_t> numeros;
        for (const auto& l : *erros) numeros.push_back(l.linha);
        auto celulas = lerCelulasOrigem(banco, jobId, numeros);
        if (!celulas) return std::unexpected(celulas.error());
        // As que falharam no envio não têm células guardadas: relidas do arquivo, se ele ainda está lá.
        std::vector<std::int64_t> semCelulas;
        for (auto n : numeros)
            if (!celulas->contains(n)) semCelulas.push_back(n);
        celulas->merge(celulasDoArquivoOriginal(*job, semCelulas));
        std::vector<LinhaParaCorrigir> corrigir;
        for (const auto& l : *erros) {
            const auto n = l.linha;
            const auto c = celulas->find(n);
            // A row whose cells were found neither in the database nor in the file is left out of
            // Corrigir but still appears in Erros.
            if (c == celulas->end()) continue;
            corrigir.push_back({n, c->second.celulas, l.erro.value_or(std::string())});
        }
        abas.push_back(abaCorrigir(*cabecalhos, corrigir));
    }
    return gerarPlanilha(abas);
}

}  // namespace

Resultado<std::vector<unsigned char>> gerarRelatorioExecucao(Banco& banco, std::int64_t jobId) {
    return relatorioDoJob(banco, jobId, true);
}

Resultado<std::vector<unsigned char>> gerarErrosExecucao(Banco& banco, std::int64_t jobId) {
    return relatorioDoJob(banco, jobId, false);
}

std::string nomeErrosExecucao(std::int64_t jobId) { return "erros-importacao-" + std::to_string(jobId) + ".xlsx"; }

std::string nomeRelatorioSimulacao(std::string_view chaveDestino) {
    return "erros-" + std::string(chaveDestino.empty() ? "importacao" : chaveDestino) + ".xlsx";
}

Resultado<std::vector<unsigned char>> gerarRelatorioSimulacao(const Simulacao& simulacao) {
    AbaPlanilha abaErros{"Erros", {{std::string("Linha"), std::string("Erros")}}, std::vector<double>{10, 120}};
    for (const auto& l : simulacao.linhasComErro) {
        std::string erros;
        for (const auto& e : l.erros) {
            if (!erros.empty()) erros += " | ";
            erros += e;
        }
        abaErros.linhas.push_back({static_cast<double>(l.linha), std::move(erros)});
    }
    AbaPlanilha abaResumo{"Resumo",
                          {{std::string("Tipo"), std::string("Campo"), std::string("Ocorrências"),
                            std::string("Mensagem")}},
                          std::vector<double>{12, 30, 14, 80}};
    for (const auto& g : simulacao.grupos)
        abaResumo.linhas.push_back({std::string(chaveSeveridade(g.severidade)), g.rotulo,
                                    static_cast<double>(g.ocorrencias), g.mensagem});
    std::vector<LinhaParaCorrigir> corrigir;
    // The messages are joined a second time because the first loop moved its string into the Erros
    // row.
    for (const auto& l : simulacao.linhasComErro) {
        std::string problemas;
        for (const auto& e : l.erros) problemas += (problemas.empty() ? "" : " | ") + e;
        corrigir.push_back({l.linha, l.celulas, std::move(problemas)});
    }
    return gerarPlanilha({abaErros, abaResumo, abaCorrigir(simulacao.cabecalhos, corrigir)});
}
