/*
 * Takes a stored job through what can happen after it was created: rebuilding its executor
 * configuration, undoing it on the server, or deleting its local record. Each path reads the job
 * row as loose columns and runs its refusals before it changes anything. The rollback is the
 * longest path: it reserves the job, gathers targets from confirmed rows and from uncertain ones
 * looked up on the server, then deletes them one by one and marks each local row. Database errors
 * end an operation, while a refused delete is only collected in the result.
 */
#include "importacao/ciclo_job.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "api/entrada.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/execucoes_job.hpp"
#include "armazenamento/preparacao_completa.hpp"
#include "importacao/consulta_existentes.hpp"
#include "importacao/reserva_execucao.hpp"

namespace {

// Missing and null columns both become empty text. Numbers go through dump, so 42 gives "42";
// strings must not, because dump would wrap them in quotes.
std::string textoColuna(const Registro& r, const char* coluna) {
    auto it = r.find(coluna);
    if (it == r.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// linha orders the deletions and finds the local row to mark; registroId goes into the DELETE
// route.
struct AlvoRollback {
    std::int64_t linha = 0;
    std::string registroId;
};

// Uncertain rows that a completed search did not find appear in neither member, since there is
// nothing to delete or to warn about.
struct AcertoIncertas {
    std::vector<AlvoRollback> criadasPeloJob;
    std::int64_t naoConfirmadas = 0;
};

// Acerta as linhas cuja criação pode ter ficado no servidor sem que o job
// soubesse (linhasIncertas): cada uma é procurada pela chave de dedupe na rota
// `buscar`. Achada, o registro é deste job quando o job conferiu os
// existentes antes de mandar: a chave não existia quando ele a mandou criar,
// então quem a criou foi este envio. Sem essa conferência (ou sem `buscar`,
// sem chave, ou com a busca falhando) não há como saber se o registro já
// existia: a linha conta como não confirmada e nada é apagado por ela. Não
// achada, nada ficou no servidor por ela.
Resultado<AcertoIncertas> acertarIncertas(Banco& banco, const ClienteApi& cliente, const Registro& job,
                                          const Destino& destino, std::stop_token cancelar) {
    const std::int64_t jobId = job.at("id").get<std::int64_t>();
    auto incertas = linhasIncertas(banco, jobId);
    if (!incertas) return std::unexpected(incertas.error());
    AcertoIncertas acerto;
    if (incertas->empty()) return acerto;
    std::vector<std::string> chaves;
    for (const auto& l : *incertas)
        if (l.chaveDedupe && !l.chaveDedupe->empty()) chaves.push_back(*l.chaveDedupe);
    ExistentesPorChave achadas;
    // Separates "searched and not found" from "could not search". Without it, the empty map left
    // by a failed search would read as proof that nothing stayed on the server.
    bool buscou = false;
    if (destino.endpoints.buscar && !chaves.empty()) {
        auto r = buscarExistentes(cliente, destino, chaves, {ModoConsulta::execucao, cancelar, {}});
        if (r) {
            achadas = std::move(*r);
            buscou = true;
        } else {
            (void)registrarLog(banco, jobId, "erro",
                               fmt::format("Rollback: a busca das linhas incertas falhou ({})", r.error().mensagem));
        }
    }
    const bool conferiuAntes = regrasDoJob(job).verificarExistentes;
    // Take three rows with key A found, key B not found and one without a key. If the job checked
    // beforehand, A becomes a target and naoConfirmadas is 1. If it did not, there is no target
    // and naoConfirmadas is 2. B adds nothing either way.
    for (const auto& l : *incertas) {
        const std::string chave = l.chaveDedupe.value_or("");
        if (!buscou || chave.empty()) {
            ++acerto.naoConfirmadas;
            continue;
        }
        auto it = achadas.find(chave);
        if (it == achadas.end()) continue;  // nada ficou no servidor por esta linha
        if (!conferiuAntes) {
            ++acerto.naoConfirmadas;
            continue;
        }
        acerto.criadasPeloJob.push_back({l.linha, it->second});
    }
    return acerto;
}

}  // namespace

std::string mensagemNaoConfirmadas(std::int64_t n) {
    return fmt::format("{} linha(s) não puderam ser confirmadas: podem ter ficado no sistema", n);
}

RegrasImportacao regrasDoJob(const Registro& job) { return lerConfigJob(textoColuna(job, "config_json")).regras; }

// The route is tested first because no mode or rule can make the query possible without it.
bool consultarExistentesAntes(ModoImportacao modo, const RegrasImportacao& regras, const Destino& destino) {
    if (!destino.endpoints.buscar) return false;
    return modo != ModoImportacao::criar || regras.verificarExistentes;
}

// The two parts are independent: 0 reopened and 2 to correct gives the "Nenhuma linha" sentence
// followed by the one about preparation errors.
std::string mensagemReabertura(const ReaberturaErros& r) {
    std::string texto = r.reabertas > 0 ? fmt::format("{} linha(s) com erro reaberta(s).", r.reabertas)
                                        : std::string("Nenhuma linha com erro de envio para reabrir.");
    if (r.paraCorrigir > 0) texto += " " + mensagemParaCorrigir(r.paraCorrigir);
    return texto;
}

std::string mensagemParaCorrigir(std::int64_t n) {
    return fmt::format("{} linha(s) com erro de preparação (mapeamento, validação ou vínculo) continuam com erro: "
                       "corrija o arquivo e importe de novo.",
                       n);
}

// Two failures are kept apart: a database error passes through with its own message, and a query
// that worked but found no row gets the "não encontrado" text.
Resultado<Registro> lerJob(Banco& banco, std::int64_t jobId) {
    auto r = obterJob(banco, jobId);
    if (!r) return std::unexpected(r.error());
    if (!*r) return falha(fmt::format("Job {} não encontrado.", jobId));
    return paraRegistro(**r);
}

Resultado<void> exigirJobDoTenant(const Registro& job, const ClienteApi& cliente, std::string_view acao) {
    auto sessao = cliente.sessao();
    if (!sessao) return {};
    auto tenant = job.find("tenant_id");
    // A job with no tenant_id column does not match, so it is refused as well whenever there is a
    // session.
    if (tenant != job.end() && *tenant == Json(sessao->tenantId)) return {};
    return falha(fmt::format("A importação {} é de outro tenant: entre com uma conta dele para {}.",
                             textoColuna(job, "id"), acao));
}

// All refusals come before cfg is filled, so a caller gets either a full configuration or an
// error. The job must already have been read, since id is taken with at, which throws if it is
// absent.
Resultado<ConfigExecutor> configDoJob(Banco& banco, const Registro& job, const Catalogo& catalogo,
                                      const OpcoesConfigJob& opcoes) {
    const std::string chave = textoColuna(job, "destino");
    const Destino* destino = acharDestino(catalogo, chave);
    if (!destino)
        return falha("O destino \"" + chave + "\" não existe mais no catálogo desta versão do aplicativo.");
    const std::int64_t jobId = job.at("id").get<std::int64_t>();
    // A job still in this status stopped during preparation. The next check covers the other jobs
    // whose preparation is not complete.
    if (textoColuna(job, "status") == "validando")
        return falha("Este job não chegou a ser preparado por inteiro (a preparação foi interrompida) e não pode "
                     "ser enviado. Importe o arquivo de novo.");
    if (auto completa = exigirPreparacaoCompleta(banco, jobId); !completa) return std::unexpected(completa.error());
    if (!opcoes.permitirCargaConciliacao) {
        auto carga = conciliacaoDaCarga(banco, jobId);
        if (!carga) return std::unexpected(carga.error());
        if (*carga)
            return falha("Este job é uma carga de conciliação: importe-o pela própria conciliação, que respeita a "
                         "ordem das dependências.");
    }
    const RegrasImportacao regras = regrasDoJob(job);
    ConfigExecutor cfg;
    cfg.destino = *destino;
    cfg.jobId = jobId;
    // A missing or unknown mode falls back to criar instead of failing.
    cfg.modo = modoDeChave(textoColuna(job, "modo")).value_or(ModoImportacao::criar);
    cfg.paralelismo = regras.paralelismo;
    cfg.tamanhoLote = regras.tamanhoLoteEfetivo();
    cfg.politicaErro = regras.politicaErro;
    cfg.limiteErros = regras.limiteErros;
    cfg.hashArquivo = textoColuna(job, "arquivo_hash");
    // The hash is chosen in order: arquivo_hash, then hashSemArquivo, then the job id, so job 42
    // with neither uses "42". The choice must come out the same on each resume, because the
    // idempotency keys depend on it.
    if (cfg.hashArquivo.empty())
        cfg.hashArquivo = opcoes.hashSemArquivo.empty() ? std::to_string(jobId) : opcoes.hashSemArquivo;
    cfg.aoDuplicar = regras.aoDuplicar;
    cfg.camposAtualizaveis = regras.camposAtualizaveis;
    cfg.camposNaoAtualizaveis = regras.camposNaoAtualizaveis;
    cfg.naoSobrescreverComVazio = regras.naoSobrescreverComVazio;
    return cfg;
}

// Refusals that send nothing come first: no delete route, unknown job, another tenant, job in use.
// An error returned later does not restore records already deleted.
Resultado<ResultadoRollback> desfazerImportacao(Banco& banco, const ClienteApi& cliente, std::int64_t jobId,
                                                const Destino& destino, const OpcoesRollback& opcoes) {
    if (!destino.endpoints.excluir)
        return falha("O destino \"" + destino.nome +
                     "\" não permite exclusão pela API, então esta importação não pode ser desfeita "
                     "automaticamente.");
    auto job = lerJob(banco, jobId);
    if (!job) return std::unexpected(job.error());
    if (auto doTenant = exigirJobDoTenant(*job, cliente, "desfazê-la"); !doTenant)
        return std::unexpected(doTenant.error());
    // Desfazer enquanto o job envia apagaria registros que chegam depois.
    auto reserva = reservarExecucao(banco, jobId);
    if (!reserva) return std::unexpected(reserva.error());
    // Rows are read only after the reservation; before it, a run in progress could still create
    // records that this list would miss.
    auto linhas = linhasComRegistro(banco, jobId);
    if (!linhas) return std::unexpected(linhas.error());
    ResultadoRollback resultado;
    std::vector<AlvoRollback> alvo;
    std::unordered_set<std::string> idsNoAlvo;
    for (const auto& l : *linhas) {
        if (l.status != StatusLinha::ok) continue;
        // Uma linha que só atualizou um registro que já existia não o apaga.
        if (l.estagio == chaveEstagio(EstagioLinha::atualizacao)) {
            ++resultado.atualizadosMantidos;
            continue;
        }
        // An ok row without an id still becomes a target, so it shows up among the failures
        // instead of vanishing from the count.
        const std::string id = l.registroId.value_or("");
        idsNoAlvo.insert(id);
        alvo.push_back({l.linha, id});
    }
    auto acerto = acertarIncertas(banco, cliente, *job, destino, opcoes.cancelar);
    if (!acerto) return std::unexpected(acerto.error());
    resultado.naoConfirmadas = acerto->naoConfirmadas;
    // insert reports false for an id already listed, so a record reached from both a confirmed and
    // an uncertain row is deleted once. If row 3 holds id 9 and uncertain row 8 resolves to 9,
    // only row 3 stays a target.
    for (auto& a : acerto->criadasPeloJob)
        if (idsNoAlvo.insert(a.registroId).second) alvo.push_back(std::move(a));
    // The uncertain rows were appended at the end, so the list must be sorted before it is walked
    // backwards. Confirmed rows 2 and 7 plus uncertain row 5 are deleted as 7, 5, 2.
    std::sort(alvo.begin(), alvo.end(), [](const AlvoRollback& a, const AlvoRollback& b) { return a.linha < b.linha; });

    const auto total = static_cast<std::int64_t>(alvo.size());
    // Written before the first DELETE: if the log can't be stored, the rollback ends with nothing
    // removed.
    if (auto r = registrarLog(banco, jobId, "aviso", fmt::format("Rollback iniciado: {} registro(s)", total)); !r)
        return std::unexpected(r.error());
    std::int64_t feitos = 0;
    for (auto it = alvo.rbegin(); it != alvo.rend(); ++it) {
        // Cancelling takes effect between records and is not an error. The closing log and the
        // result are still produced, with removed plus failed adding up to less than total.
        if (opcoes.cancelar.stop_requested()) break;
        const auto linha = it->linha;
        const std::string& id = it->registroId;
        RespostaApi r;
        // With no id there is no record to address, so no request is sent; a local 400 answer
        // takes the failure branch below.
        if (id.empty()) {
            r.status = 400;
            r.erro = "Id vazio: o registro não pode ser localizado.";
        } else {
            OpcoesRequisicao op;
            op.method = "DELETE";
            r = cliente.chamar(rotaComId(*destino.endpoints.excluir, codificarSegmentoUrl(id)), op);
        }
        // 404 means the record is already gone, which is the state the rollback wants. This lets a
        // second rollback pass over records that an earlier one deleted without managing to mark
        // the row.
        if (r.ok || r.status == 404) {
            auto gravado = atualizarLinhaJob(banco, jobId, linha,
                                             AtualizacaoLinha{StatusLinha::ignorado, std::nullopt, "Removido pelo rollback",
                                                              EstagioLinha::rollback, false});
            // A failed local write stops everything at once. Rows marked so far are no longer ok,
            // so a later rollback skips them.
            if (!gravado) return std::unexpected(gravado.error());
            ++resultado.removidos;
        } else {
            // The server's text is preferred; when it is missing or empty, the status stands in,
            // as in "Erro 500". The row keeps its status, so it can be tried again.
            resultado.falhas.push_back(
                {linha, r.erro && !r.erro->empty() ? *r.erro : fmt::format("Erro {}", r.status)});
        }
        // Failures count as done too, so the progress reaches total unless the run is cancelled.
        ++feitos;
        if (opcoes.onProgresso) opcoes.onProgresso(feitos, total);
    }
    // A failure to write this entry is ignored, since the count also goes back in resultado.
    if (resultado.naoConfirmadas > 0)
        (void)registrarLog(banco, jobId, "erro", mensagemNaoConfirmadas(resultado.naoConfirmadas));
    const std::string fim = fmt::format("Rollback concluído: {} removido(s), {} falha(s)", resultado.removidos,
                                        resultado.falhas.size());
    // A single failed deletion is enough to log the closing line as an error.
    if (auto r = registrarLog(banco, jobId, resultado.falhas.empty() ? "info" : "erro", fim); !r)
        return std::unexpected(r.error());
    return resultado;
}

Resultado<void> exigirSemExecucaoViva(Banco& banco, std::int64_t jobId) {
    auto vivos = jobsEmExecucao(banco);
    // If the running jobs can't be listed, the answer is also a refusal, so nothing is removed
    // without knowing.
    if (!vivos) return std::unexpected(vivos.error());
    if (vivos->contains(jobId))
        return falha(fmt::format("A importação {} está em andamento neste computador: pause-a antes de remover o "
                                 "registro.",
                                 jobId));
    return {};
}

Resultado<void> removerRegistroDoJob(Banco& banco, std::int64_t jobId) {
    // Checked here even when the caller has already asked, because a run may have started while
    // the user was answering.
    if (auto parado = exigirSemExecucaoViva(banco, jobId); !parado) return parado;
    return excluirJob(banco, jobId);
}
