#pragma once
// Falhas que os testes pedem às gravações por destino (criar, lote,
// atualizar, excluir) do servidor local: um roteiro de passos consumidos em
// ordem, um por gravação, e frações sorteadas de "grava e cai" e "grava e
// responde 500" — o caso para o qual as chaves de idempotência existem.
//
// Roteiro: passos separados por vírgula, cada um
//   N         responde o status N sem gravar (N de 200 a 299: atende normal);
//   N:S       idem, com Retry-After: S (por exemplo 429:2);
//   cair      grava e derruba a conexão sem resposta;
//   500depois grava e responde 500;
//   travar:MS espera MS milissegundos sem responder, depois atende normal
//             (no console, "Gravação presa por MS ms: MÉTODO CAMINHO" quando a
//             gravação chega);
//   expirar   revoga o token da requisição (como a saída) e responde 401 sem
//             gravar: toda requisição seguinte com ele também recebe 401;
//   ok        atende normal.
// Esgotado o roteiro, as gravações são atendidas normalmente (com as frações).
// Um roteiro inválido lança std::invalid_argument na construção.
//
// Seguro entre as threads do servidor: o cursor do roteiro é protegido por mutex.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct PassoFalha {
    enum class Tipo { normal, status, cair, erroDepois, travar, expirar };
    Tipo tipo = Tipo::normal;
    int status = 0;
    int retryAfterS = 0;  // 0: sem cabeçalho
    int travarMs = 0;
};

class FalhasGravacao {
public:
    FalhasGravacao(const std::string& roteiro, double fracaoQueda, double fracaoErro);

    // O que fazer com a próxima gravação.
    PassoFalha proximo();

private:
    const double fracaoQueda_;
    const double fracaoErro_;
    std::vector<PassoFalha> passos_;  // constante depois da construção
    std::mutex mutex_;
    std::size_t cursor_ = 0;          // protegido por mutex_
};
