/*
 * Records requests in the order they arrive and gives each one the oldest answer still waiting in
 * the queue.
 */
#pragma once
// Transporte de teste: guarda cada requisição e responde o que o teste mandou.
#include <deque>
#include <mutex>

#include "api/transporte_http.hpp"

class TransporteFalso : public TransporteHttp {
public:
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token) override {
        std::lock_guard trava(mutex_);
        enviadas.push_back(r);
        // With nothing queued the answer is 200 with an empty JSON object, so a test queues only
        // the answers it cares about.
        if (respostas.empty()) return RespostaHttp{200, {}, "{}", {}};
        auto resposta = respostas.front();
        respostas.pop_front();
        return resposta;
    }
    void responder(int status, std::string corpo, CabecalhosHttp cabecalhos = {}) {
        respostas.push_back(RespostaHttp{status, std::move(cabecalhos), std::move(corpo), {}});
    }

    std::vector<RequisicaoHttp> enviadas;
    std::deque<RespostaHttp> respostas;

private:
    std::mutex mutex_;
};
