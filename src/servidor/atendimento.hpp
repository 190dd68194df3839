#pragma once
// Atendimento de uma requisição HTTP já lida, sem socket: limite do corpo e
// do caminho, rotas do servidor local e corpos de erro em JSON. O
// ServidorDesenvolvimento o põe por baixo do httplib; o alvo de fuzzing o
// chama direto. `atender` é seguro entre threads e nunca lança.
#include <httplib.h>

#include <cstddef>
#include <memory>

#include "servidor/servidor.hpp"

struct EstadoServidor;

// Caminho mais longo aceito (as rotas casam por expressão regular): 414 acima.
inline constexpr std::size_t maxCaminhoBytes = 2048;

class AtendimentoServidor {
public:
    // Abre o banco em config.dados (pasta vazia: um banco só em memória).
    // Lança std::runtime_error quando não consegue.
    explicit AtendimentoServidor(ConfigServidor config);
    ~AtendimentoServidor();

    // Responde `req` (com o corpo já lido) em `res`; preenche req.matches.
    void atender(httplib::Request& req, httplib::Response& res);

    // Dá um corpo JSON a uma resposta de erro que ficou sem corpo (as que o
    // próprio httplib gera: requisição malformada, corpo grande demais).
    void completarErro(const httplib::Request& req, httplib::Response& res) const;

    EstadoServidor& estado();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
