#pragma once
// O histórico das importações do tenant: cada job com as contagens das suas
// linhas e, quando é carga de uma área de conciliação, o nome da área, numa
// só consulta por página (jobs mais novos primeiro). Os jobs de outro tenant
// não aparecem: o banco local é do computador, não da conta.
//
// Erros: a falha do banco, sem mudá-la. Threads: como o Banco. Nada fica em
// memória. Custo: uma consulta; as contagens leem o índice (job_id, status)
// só dos jobs da página.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "armazenamento/jobs.hpp"

struct JobHistorico {
    std::int64_t id = 0;
    std::int64_t tenantId = 0;
    std::string destino;
    std::optional<std::string> destinoNome;
    std::optional<std::string> arquivoNome;
    std::string modo;
    std::string status;
    std::string ambiente;
    std::int64_t totalLinhas = 0;
    std::string criadoEm;
    std::optional<std::string> iniciadoEm;
    std::optional<std::string> tenantNome;
    std::optional<std::string> turmaNome;
    ResumoJob linhas;  // as contagens por status das linhas guardadas
    // A área de conciliação de que o job é carga, se for.
    std::optional<std::int64_t> conciliacaoId;
    std::optional<std::string> conciliacaoNome;

    // destino_nome, ou a chave quando não há nome.
    const std::string& nomeDestino() const { return destinoNome && !destinoNome->empty() ? *destinoNome : destino; }
};

// As colunas de um job lido de jobs (SELECT *), com as contagens zeradas.
JobHistorico jobHistoricoDe(const Registro& r);

// Até `limite` jobs do tenant a partir do `deslocamento`, do mais novo
// criado_em para o mais antigo (empate: id maior primeiro).
Resultado<std::vector<JobHistorico>> listarHistorico(Banco& banco, std::int64_t tenantId, std::int64_t limite = 200,
                                                     std::int64_t deslocamento = 0);

// O job `id` como no histórico; nullopt quando ele não existe ou é de outro tenant.
Resultado<std::optional<JobHistorico>> jobDoHistorico(Banco& banco, std::int64_t tenantId, std::int64_t id);
