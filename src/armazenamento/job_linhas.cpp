// Operações sobre job_linhas (inserção em lotes, estado de cada linha e consultas).
#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "armazenamento/interno.hpp"
#include "armazenamento/jobs.hpp"

namespace {

const std::vector<std::string> kColunasLinha{"job_id", "linha",   "chave_dedupe", "payload_json",
                                             "status", "erro",    "estagio",      "atualizado_em"};

// Máximo de payloads lidos por camposDosPayloads.
constexpr std::int64_t kPayloadsAmostrados = 200;

// Ordena pela colação do português do Brasil (ICU); empates pelos bytes.
void ordenarPtBr(std::vector<std::string>& textos) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, decltype(&ucol_close)> colador(ucol_open("pt_BR", &status), &ucol_close);
    if (U_FAILURE(status) || !colador) {
        std::sort(textos.begin(), textos.end());
        return;
    }
    std::sort(textos.begin(), textos.end(), [&](const std::string& a, const std::string& b) {
        UErrorCode st = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(colador.get(), a.data(), static_cast<int32_t>(a.size()),
                                                    b.data(), static_cast<int32_t>(b.size()), &st);
        if (U_FAILURE(st) || r == UCOL_EQUAL) return a < b;
        return r == UCOL_LESS;
    });
}

}  // namespace

Resultado<void> inserirLinhasJob(Banco& banco, std::int64_t jobId, const std::vector<LinhaPreparada>& linhas) {
    const std::string instante = banco.instante();
    static const std::string pendente = "pendente";
    // Os textos das linhas vivem em `linhas` durante toda a chamada: ligados sem cópia.
    auto texto = [](const std::optional<std::string>& t) {
        return t ? ValorSql::emprestado(*t) : ValorSql();
    };
    // Textos JSON de um grupo, reaproveitados de grupo em grupo (sem alocar de novo).
    std::vector<std::string> payloads;
    return banco.inserirEmLotes(
        "job_linhas", kColunasLinha, linhas.size(), 200, [&](std::size_t inicio, std::size_t fim, ValoresSql& v) {
            if (payloads.size() < fim - inicio) payloads.resize(fim - inicio);
            for (std::size_t i = inicio; i < fim; ++i) {
                const LinhaPreparada& l = linhas[i];
                std::string& payload = payloads[i - inicio];
                v.emplace_back(jobId);
                v.emplace_back(l.linha);
                v.push_back(texto(l.chaveDedupe));
                if (l.payloadTexto) {
                    v.push_back(ValorSql::emprestado(*l.payloadTexto));
                } else if (l.payload && !l.payload->is_null()) {
                    payload.clear();
                    acrescentarTextoJson(*l.payload, payload);
                    v.push_back(ValorSql::emprestado(payload));
                } else {
                    v.emplace_back();
                }
                v.push_back(ValorSql::emprestado(l.status.empty() ? pendente : l.status));
                v.push_back(texto(l.erro));
                v.push_back(texto(l.estagio));
                v.push_back(ValorSql::emprestado(instante));
            }
        });
}

Resultado<void> atualizarLinhaJob(Banco& banco, std::int64_t jobId, std::int64_t linha,
                                  const AtualizacaoLinha& a) {
    return semValor(banco.executarSql(
        "UPDATE job_linhas SET status = ?, registro_id = ?, erro = ?, estagio = ?, tentativas = tentativas + ?, "
        "atualizado_em = ? WHERE job_id = ? AND linha = ?",
        {a.status, a.registroId, a.erro, a.estagio, a.incrementaTentativa ? 1 : 0, banco.instante(), jobId, linha}));
}

Resultado<ResumoJob> resumoJob(Banco& banco, std::int64_t jobId) {
    auto grupos = banco.consultarSql(
        "SELECT status, COUNT(*) AS quantidade FROM job_linhas WHERE job_id = ? GROUP BY status", {jobId});
    if (!grupos) return std::unexpected(grupos.error());
    ResumoJob resumo;
    for (const auto& g : *grupos) {
        const std::string status = g["status"].get<std::string>();
        const std::int64_t n = g["quantidade"].get<std::int64_t>();
        if (status == "pendente") resumo.pendente += n;
        else if (status == "ok") resumo.ok += n;
        else if (status == "duplicado") resumo.duplicado += n;
        else if (status == "erro") resumo.erro += n;
        else if (status == "ignorado") resumo.ignorado += n;
        else resumo.outros[status] += n;
        resumo.total += n;
    }
    return resumo;
}

Resultado<Registros> proximasPendentes(Banco& banco, std::int64_t jobId, std::int64_t n,
                                       std::optional<std::int64_t> aposLinha) {
    if (aposLinha)
        return banco.consultarSql(
            "SELECT * FROM job_linhas WHERE job_id = ? AND linha > ? AND status = 'pendente' ORDER BY linha LIMIT ?",
            {jobId, *aposLinha, n});
    // Sem cursor, parte da menor linha pendente achada pelo índice de status:
    // num job quase todo enviado, varrer a chave primária desde o começo
    // passaria por 990.000 linhas "ok" antes da primeira pendente. O custo
    // fica proporcional às pendentes, e só se paga no começo de cada volta.
    auto primeira = banco.consultarSql(
        "SELECT MIN(linha) AS linha FROM job_linhas INDEXED BY ix_job_linhas_status "
        "WHERE job_id = ? AND status = 'pendente'",
        {jobId});
    if (!primeira) return std::unexpected(primeira.error());
    if (primeira->empty() || !primeira->front().at("linha").is_number_integer()) return Registros{};
    return banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND linha >= ? AND status = 'pendente' ORDER BY linha LIMIT ?",
        {jobId, primeira->front().at("linha").get<std::int64_t>(), n});
}

Resultado<void> marcarEnvio(Banco& banco, std::int64_t jobId,
                            const std::vector<std::pair<std::int64_t, std::string>>& marcas) {
    if (marcas.empty()) return {};
    return banco.emTransacao([&]() -> Resultado<void> {
        for (const auto& [linha, marca] : marcas)
            if (auto r = banco.executarSql("UPDATE job_linhas SET estagio = ?, envios = envios + 1 WHERE job_id = ? "
                                           "AND linha = ? AND status = 'pendente'",
                                           {marca, jobId, linha});
                !r)
                return std::unexpected(r.error());
        return {};
    });
}

Resultado<Registros> pendentesComMarcaEnvio(Banco& banco, std::int64_t jobId) {
    return banco.consultarSql(
        "SELECT * FROM job_linhas INDEXED BY ix_job_linhas_status WHERE job_id = ? AND status = 'pendente' AND "
        "(estagio = 'envio' OR estagio LIKE 'envio:lote:%') ORDER BY linha",
        {jobId});
}

Resultado<Registros> linhasPorStatus(Banco& banco, std::int64_t jobId, const std::string& status,
                                     std::int64_t limite, std::int64_t deslocamento) {
    return banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND status = ? ORDER BY linha LIMIT ? OFFSET ?",
        {jobId, status, limite, deslocamento});
}

Resultado<std::vector<std::string>> listarChavesPendentes(Banco& banco, std::int64_t jobId) {
    auto linhas = banco.consultarSql(
        "SELECT DISTINCT chave_dedupe FROM job_linhas "
        "WHERE job_id = ? AND status = 'pendente' AND chave_dedupe IS NOT NULL",
        {jobId});
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<std::string> chaves;
    chaves.reserve(linhas->size());
    for (auto& l : *linhas) {
        const Json& c = l["chave_dedupe"];
        chaves.push_back(c.is_string() ? c.get<std::string>() : c.dump());
    }
    return chaves;
}

Resultado<Registros> linhasComRegistro(Banco& banco, std::int64_t jobId) {
    return banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND registro_id IS NOT NULL ORDER BY linha", {jobId});
}

Resultado<ReaberturaErros> reabrirErros(Banco& banco, std::int64_t jobId) {
    ReaberturaErros contagem;
    auto feito = banco.emTransacao([&]() -> Resultado<void> {
        auto r = banco.executarSql(
            "UPDATE job_linhas SET status = 'pendente', erro = NULL, "
            "estagio = CASE WHEN envios > 0 THEN 'envio' END "
            "WHERE job_id = ? AND status = 'erro' AND estagio = 'gravacao'",
            {jobId});
        if (!r) return std::unexpected(r.error());
        contagem.reabertas = r->rowsAffected;
        auto restantes =
            banco.consultarUm("SELECT COUNT(*) AS n FROM job_linhas WHERE job_id = ? AND status = 'erro'", {jobId});
        if (!restantes) return std::unexpected(restantes.error());
        if (*restantes) contagem.paraCorrigir = (**restantes)["n"].get<std::int64_t>();
        return {};
    });
    if (!feito) return std::unexpected(feito.error());
    return contagem;
}

Resultado<void> atualizarPayloadLinha(Banco& banco, std::int64_t jobId, std::int64_t linha, const Json& payload,
                                      bool reiniciar, std::optional<NovaChaveDedupe> novaChave) {
    std::string sql = "UPDATE job_linhas SET payload_json = ?";
    ValoresSql valores{textoJson(payload)};
    if (novaChave) {
        sql += ", chave_dedupe = ?";
        valores.emplace_back(novaChave->chave);
    }
    if (reiniciar) sql += ", status = 'pendente', erro = NULL, estagio = NULL";
    sql += ", atualizado_em = ? WHERE job_id = ? AND linha = ?";
    valores.emplace_back(banco.instante());
    valores.emplace_back(jobId);
    valores.emplace_back(linha);
    return semValor(banco.executarSql(sql, valores));
}

Resultado<Registros> listarLinhasJob(Banco& banco, std::int64_t jobId, std::int64_t limite,
                                     std::int64_t deslocamento) {
    return banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? "
        "ORDER BY CASE status WHEN 'erro' THEN 0 WHEN 'pendente' THEN 1 ELSE 2 END, linha LIMIT ? OFFSET ?",
        {jobId, limite, deslocamento});
}

Resultado<std::vector<std::string>> camposDosPayloads(Banco& banco, std::int64_t jobId) {
    auto linhas = banco.consultarSql(
        "SELECT payload_json FROM job_linhas WHERE job_id = ? AND payload_json IS NOT NULL LIMIT ?",
        {jobId, kPayloadsAmostrados});
    if (!linhas) return std::unexpected(linhas.error());
    std::set<std::string> chaves;
    for (const auto& l : *linhas) {
        const Json& texto = l["payload_json"];
        if (!texto.is_string()) continue;
        Json payload = Json::parse(texto.get_ref<const std::string&>(), nullptr, false);
        if (!payload.is_object()) continue;
        for (const auto& item : payload.items()) chaves.insert(item.key());
    }
    std::vector<std::string> campos(chaves.begin(), chaves.end());
    ordenarPtBr(campos);
    return campos;
}

Resultado<Registros> linhasIncertas(Banco& banco, std::int64_t jobId) {
    return banco.consultarSql(
        "SELECT * FROM job_linhas WHERE job_id = ? AND ("
        "(status = 'pendente' AND (estagio = 'envio' OR estagio LIKE 'envio:lote:%')) OR "
        "(status = 'erro' AND estagio = 'gravacao' AND envios > 0) OR "
        "(status = 'duplicado' AND estagio = 'gravacao' AND envios > 1)) ORDER BY linha",
        {jobId});
}
