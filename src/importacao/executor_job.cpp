/*
 * Rebuilds an executor from a stored job and talks to the server about existing keys and about the
 * run's own record. criarExecutorDoJob turns the job into a configuration, fills its map of
 * existing records through consultarExistentesExecucao or a caller's replacement, and hands the
 * result to ExecutorImportacao. The other two functions frame a run: the id returned by
 * abrirJobServidor is what fecharJobServidor needs later. A failed existence query stops the
 * creation, while a failed record call yields no error.
 */
#include "importacao/executor_job.hpp"

#include "api/entrada.hpp"
#include "comum/formatacao.hpp"
#include <fmt/format.h>

#include <cmath>
#include <thread>

namespace {

// A missing or null column gives an empty string; a value that is not a string is given as its
// JSON text, so the number 7 becomes "7".
std::string texto(const Registro& r, const char* coluna) {
    auto it = r.find(coluna);
    if (it == r.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

Resultado<std::unique_ptr<ExecutorImportacao>> criarExecutorDoJob(Banco& banco, const ClienteApi& cliente,
                                                                  const Registro& job, const Catalogo& catalogo,
                                                                  OpcoesExecutorJob opcoes) {
    auto cfg = configDoJob(banco, job, catalogo, opcoes.config);
    if (!cfg) return std::unexpected(cfg.error());
    const RegrasImportacao regras = regrasDoJob(job);
    // The query runs only when the job's rules ask for it, the destination has a search route and
    // there are pending keys; otherwise cfg->existentes stays as configDoJob left it.
    if (regras.verificarExistentes && cfg->destino.endpoints.buscar && !opcoes.chavesPendentes.empty()) {
        ConsultaExistentes consultar = opcoes.consultarExistentes;
        if (!consultar)
            consultar = [&cliente](const Destino& d, const std::vector<std::string>& chaves, std::stop_token parar) {
                return consultarExistentesExecucao(cliente, d, chaves, parar);
            };
        if (auto existentes = consultar(cfg->destino, opcoes.chavesPendentes, opcoes.cancelar))
            cfg->existentes.swap(*existentes);
        else
            return std::unexpected(existentes.error());
    }
    return std::make_unique<ExecutorImportacao>(banco, cliente, std::move(*cfg), std::move(opcoes.callbacks));
}

Resultado<std::unordered_map<std::string, std::string>> consultarExistentesExecucao(
    const ClienteApi& cliente, const Destino& destino, const std::vector<std::string>& chaves,
    std::stop_token cancelar) {
    std::unordered_map<std::string, std::string> r;
    if (!destino.endpoints.buscar) return r;
    // With 1200 keys the blocks start at 0, 500 and 1000, and std::min cuts the last one to 200
    // keys.
    for (std::size_t i = 0; i < chaves.size(); i += 500) {
        if (cancelar.stop_requested()) return falha("Consulta de registros existentes cancelada.");
        OpcoesRequisicao op;
        op.method = "POST";
        op.body = Json{{"chaves", std::vector<std::string>(chaves.begin() + static_cast<std::ptrdiff_t>(i),
                                                           chaves.begin() + static_cast<std::ptrdiff_t>(
                                                                                std::min(chaves.size(), i + 500)))}};
        op.signal = cancelar;
        RespostaApi resposta;
        for (int tentativa = 1; tentativa <= kTentativasRequisicao; ++tentativa) {
            resposta = cliente.chamar(*destino.endpoints.buscar, op);
            // Success ends the attempts, and so does a definite refusal such as 400 or 404. Status
            // 0, 429 and 5xx go on to the wait.
            if (resposta.ok || (resposta.status != 0 && resposta.status != 429 && resposta.status < 500)) break;
            // A 429 waits the seconds given in the response, turned into milliseconds (1.5 becomes
            // 1500), or the default; other failures wait the base after the first attempt and
            // twice the base after the second.
            const auto espera = resposta.status == 429
                                    ? (resposta.aguardar ? std::llround(*resposta.aguardar * 1000) : kEspera429PadraoMs)
                                    : kEsperaBaseMs << (tentativa - 1);
            // The last attempt is not followed by a wait, since no request comes after it.
            if (tentativa < kTentativasRequisicao) std::this_thread::sleep_for(std::chrono::milliseconds(espera));
        }
        if (!resposta.ok)
            return falha(fmt::format("Não foi possível consultar os registros existentes no servidor ({}). Nada foi "
                                     "enviado; tente de novo.",
                                     resposta.erro.value_or(fmt::format("Erro {}", resposta.status))));
        if (!resposta.dados.is_object()) continue;
        auto existentes = resposta.dados.find("existentes");
        if (existentes == resposta.dados.end() || !existentes->is_object()) continue;
        // Keys with a null id are left out of the map; ids that are not strings are kept as their
        // JSON text.
        for (const auto& [chave, id] : existentes->items())
            if (!id.is_null()) r[chave] = id.is_string() ? id.get<std::string>() : id.dump();
    }
    return r;
}

std::optional<std::string> abrirJobServidor(const ClienteApi& cliente, const Registro& job) {
    OpcoesRequisicao op;
    op.method = "POST";
    std::int64_t total = 0;
    // The total stays 0 when the column is missing or is not an integer.
    if (auto it = job.find("total_linhas"); it != job.end() && it->is_number_integer()) total = it->get<std::int64_t>();
    op.body = Json{{"jobLocalId", texto(job, "id")},  {"destino", texto(job, "destino")},
                   {"modo", texto(job, "modo")},      {"arquivoNome", texto(job, "arquivo_nome")},
                   {"totalLinhas", total},            {"iniciadoEm", agora()}};
    auto r = cliente.chamar("/api/admin/rozidurevo/jobs", op);
    if (!r.ok || !r.dados.is_object()) return std::nullopt;
    // The record may come wrapped in "dados" or be the body itself; both forms are accepted.
    return ExecutorImportacao::extrairId(r.dados.contains("dados") ? r.dados["dados"] : r.dados);
}

void fecharJobServidor(const ClienteApi& cliente, const std::string& idServidor, const ResumoJob& resumo) {
    if (idServidor.empty()) return;
    OpcoesRequisicao op;
    op.method = "PATCH";
    op.body = Json{{"importados", resumo.ok},
                   {"duplicados", resumo.duplicado},
                   {"erros", resumo.erro},
                   {"totalLinhas", resumo.total},
                   {"finalizadoEm", agora()}};
    (void)cliente.chamar("/api/admin/rozidurevo/jobs/" + codificarSegmentoUrl(idServidor), op);
}
