#include "importacao/ciclo_job.hpp"

#include <fmt/format.h>

#include "api/entrada.hpp"
#include "armazenamento/preparacao_completa.hpp"

namespace {

std::string textoColuna(const Registro& r, const char* coluna) {
    auto it = r.find(coluna);
    if (it == r.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

RegrasImportacao regrasDoJob(const Registro& job) { return lerConfigJob(textoColuna(job, "config_json")).regras; }

bool consultarExistentesAntes(ModoImportacao modo, const RegrasImportacao& regras, const Destino& destino) {
    if (!destino.endpoints.buscar) return false;
    return modo != ModoImportacao::criar || regras.verificarExistentes;
}

std::string mensagemReabertura(const ReaberturaErros& r) {
    std::string texto = r.reabertas > 0 ? fmt::format("{} linha(s) com erro reaberta(s).", r.reabertas)
                                        : std::string("Nenhuma linha com erro de envio para reabrir.");
    if (r.paraCorrigir > 0)
        texto += fmt::format(" {} linha(s) com erro de preparação (mapeamento, validação ou vínculo) continuam com "
                             "erro: corrija o arquivo e importe de novo.",
                             r.paraCorrigir);
    return texto;
}

Resultado<Registro> lerJob(Banco& banco, std::int64_t jobId) {
    auto r = banco.consultarUm("SELECT * FROM jobs WHERE id = ?", {jobId});
    if (!r) return std::unexpected(r.error());
    if (!*r) return falha(fmt::format("Job {} não encontrado.", jobId));
    return std::move(**r);
}

Resultado<ConfigExecutor> configDoJob(Banco& banco, const Registro& job, const Catalogo& catalogo,
                                      const OpcoesConfigJob& opcoes) {
    const std::string chave = textoColuna(job, "destino");
    const Destino* destino = acharDestino(catalogo, chave);
    if (!destino)
        return falha("O destino \"" + chave + "\" não existe mais no catálogo desta versão do aplicativo.");
    const std::int64_t jobId = job.at("id").get<std::int64_t>();
    if (textoColuna(job, "status") == "validando")
        return falha("Este job não chegou a ser preparado por inteiro (a preparação foi interrompida) e não pode "
                     "ser enviado. Importe o arquivo de novo.");
    if (auto completa = exigirPreparacaoCompleta(banco, jobId); !completa) return std::unexpected(completa.error());
    if (!opcoes.permitirCargaConciliacao) {
        auto carga = banco.consultarUm("SELECT conciliacao_id FROM conciliacao_cargas WHERE job_id = ?", {jobId});
        if (!carga) return std::unexpected(carga.error());
        if (*carga)
            return falha("Este job é uma carga de conciliação: importe-o pela própria conciliação, que respeita a "
                         "ordem das dependências.");
    }
    const RegrasImportacao regras = regrasDoJob(job);
    ConfigExecutor cfg;
    cfg.destino = *destino;
    cfg.jobId = jobId;
    cfg.modo = modoDeChave(textoColuna(job, "modo")).value_or(ModoImportacao::criar);
    cfg.paralelismo = regras.paralelismo;
    cfg.tamanhoLote = regras.tamanhoLoteEfetivo();
    cfg.politicaErro = regras.politicaErro;
    cfg.limiteErros = regras.limiteErros;
    cfg.hashArquivo = textoColuna(job, "arquivo_hash");
    if (cfg.hashArquivo.empty())
        cfg.hashArquivo = opcoes.hashSemArquivo.empty() ? std::to_string(jobId) : opcoes.hashSemArquivo;
    cfg.aoDuplicar = regras.aoDuplicar;
    cfg.camposAtualizaveis = regras.camposAtualizaveis;
    cfg.naoSobrescreverComVazio = regras.naoSobrescreverComVazio;
    return cfg;
}

Resultado<ResultadoRollback> desfazerImportacao(Banco& banco, const ClienteApi& cliente, std::int64_t jobId,
                                                const Destino& destino, const OpcoesRollback& opcoes) {
    if (!destino.endpoints.excluir)
        return falha("O destino \"" + destino.nome +
                     "\" não permite exclusão pela API, então esta importação não pode ser desfeita "
                     "automaticamente.");
    auto linhas = linhasComRegistro(banco, jobId);
    if (!linhas) return std::unexpected(linhas.error());
    ResultadoRollback resultado;
    std::vector<const Registro*> alvo;
    for (const auto& l : *linhas) {
        if (textoColuna(l, "status") != "ok") continue;
        // Uma linha que só atualizou um registro que já existia não o apaga.
        if (textoColuna(l, "estagio") == "atualizacao") {
            ++resultado.atualizadosMantidos;
            continue;
        }
        alvo.push_back(&l);
    }
    const auto total = static_cast<std::int64_t>(alvo.size());
    if (auto r = registrarLog(banco, jobId, "aviso", fmt::format("Rollback iniciado: {} registro(s)", total)); !r)
        return std::unexpected(r.error());
    std::int64_t feitos = 0;
    for (auto it = alvo.rbegin(); it != alvo.rend(); ++it) {
        if (opcoes.cancelar.stop_requested()) break;
        const Registro& l = **it;
        const auto linha = l.at("linha").get<std::int64_t>();
        const std::string id = textoColuna(l, "registro_id");
        RespostaApi r;
        if (id.empty()) {
            r.status = 400;
            r.erro = "Id vazio: o registro não pode ser localizado.";
        } else {
            OpcoesRequisicao op;
            op.method = "DELETE";
            r = cliente.chamar(rotaComId(*destino.endpoints.excluir, codificarSegmentoUrl(id)), op);
        }
        if (r.ok || r.status == 404) {
            auto gravado = atualizarLinhaJob(banco, jobId, linha,
                                             AtualizacaoLinha{"ignorado", std::nullopt, "Removido pelo rollback",
                                                              "rollback", false});
            if (!gravado) return std::unexpected(gravado.error());
            ++resultado.removidos;
        } else {
            resultado.falhas.push_back(
                {linha, r.erro && !r.erro->empty() ? *r.erro : fmt::format("Erro {}", r.status)});
        }
        ++feitos;
        if (opcoes.onProgresso) opcoes.onProgresso(feitos, total);
    }
    const std::string fim = fmt::format("Rollback concluído: {} removido(s), {} falha(s)", resultado.removidos,
                                        resultado.falhas.size());
    if (auto r = registrarLog(banco, jobId, resultado.falhas.empty() ? "info" : "erro", fim); !r)
        return std::unexpected(r.error());
    return resultado;
}
