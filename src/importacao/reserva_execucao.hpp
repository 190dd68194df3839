#pragma once
// Uma execução por job: antes de enviar, quem vai rodar um job guardado
// (importar, retomar, reprocessar, a importação de uma conciliação, as telas)
// reserva o job no banco local (armazenamento/execucoes_job.hpp). Enquanto a
// reserva vive ela é renovada numa thread própria; ao ser destruída, é solta.
// Uma segunda tentativa, na mesma janela, em outra ou em outro processo, é
// recusada com kMensagemJobEmAndamento. Um processo morto não segura o job:
// a tentativa seguinte o toma.
//
// Threads: a reserva pode ser destruída em qualquer thread; o Banco precisa
// viver mais do que ela. Custos: uma instrução a cada kRenovacaoExecucaoMs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

#include "armazenamento/banco.hpp"
#include "armazenamento/execucoes_job.hpp"

inline constexpr std::string_view kMensagemJobEmAndamento = "Esta importação já está em andamento neste computador.";

// Bem abaixo da validade: várias renovações perdidas antes de o job ficar livre.
inline constexpr std::int64_t kRenovacaoExecucaoMs = kValidadeExecucaoMs / 4;

class ReservaExecucao {
public:
    // `renovacao`: intervalo entre renovações (os testes usam um curto).
    ReservaExecucao(Banco& banco, std::int64_t jobId, DonoExecucao dono,
                    std::chrono::milliseconds renovacao = std::chrono::milliseconds(kRenovacaoExecucaoMs));
    ~ReservaExecucao();
    ReservaExecucao(const ReservaExecucao&) = delete;
    ReservaExecucao& operator=(const ReservaExecucao&) = delete;

    std::int64_t jobId() const { return jobId_; }
    const DonoExecucao& dono() const { return dono_; }

private:
    // Constantes depois da construção.
    Banco& banco_;
    const std::int64_t jobId_;
    const DonoExecucao dono_;

    std::mutex mutex_;
    std::condition_variable_any acordar_;
    std::jthread renovacao_;  // por último: começa depois dos outros membros
};

// Reserva o job para quem chama; falha com kMensagemJobEmAndamento quando
// outra execução viva o tem, ou com a falha do banco.
Resultado<std::shared_ptr<ReservaExecucao>> reservarExecucao(
    Banco& banco, std::int64_t jobId,
    std::chrono::milliseconds renovacao = std::chrono::milliseconds(kRenovacaoExecucaoMs));
