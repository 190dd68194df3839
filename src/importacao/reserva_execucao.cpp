/*
 * Holds a job's reservation in the database for as long as a shared object lives, renewing it from
 * its own thread and releasing it on destruction.
 */
#include "importacao/reserva_execucao.hpp"

ReservaExecucao::ReservaExecucao(Banco& banco, std::int64_t jobId, DonoExecucao dono,
                                 std::chrono::milliseconds renovacao)
    : banco_(banco), jobId_(jobId), dono_(std::move(dono)), renovacao_([this, renovacao](std::stop_token parar) {
          std::unique_lock trava(mutex_);
          // The predicate is constantly false, so a timeout leads to a renewal, and a stop request
          // also enters the body, where the check below is the exit.
          while (!acordar_.wait_for(trava, parar, renovacao, [] { return false; })) {
              if (parar.stop_requested()) return;
              // Uma renovação que falha (banco ocupado) tenta de novo na próxima volta.
              (void)renovarExecucao(banco_, jobId_, dono_.dono);
          }
      }) {}

ReservaExecucao::~ReservaExecucao() {
    // Stopped and joined before the release, so no renewal can run after it.
    renovacao_.request_stop();
    renovacao_.join();
    (void)soltarExecucao(banco_, jobId_, dono_.dono);
}

Resultado<std::shared_ptr<ReservaExecucao>> reservarExecucao(Banco& banco, std::int64_t jobId,
                                                             std::chrono::milliseconds renovacao) {
    DonoExecucao dono = novoDonoExecucao();
    auto tomada = tomarExecucao(banco, jobId, dono);
    if (!tomada) return std::unexpected(tomada.error());
    if (!*tomada) return falha(std::string(kMensagemJobEmAndamento));
    return std::make_shared<ReservaExecucao>(banco, jobId, std::move(dono), renovacao);
}
