#pragma once
// O httplib::Server com o laço de conexões deste servidor. Desenho: cada
// conexão aceita ganha uma thread própria, de modo que conexões ociosas ou
// que mandam a requisição aos pedaços nunca seguram a vez de outro cliente;
// o que elas podem ocupar é limitado por um teto de conexões por endereço de
// cliente e no total (acima dele a conexão recebe 503 e é fechada na hora),
// por um prazo para cada leitura ou escrita do socket, por um prazo para a
// requisição inteira chegar (cabeçalhos e corpo) e por um tempo máximo de
// ociosidade entre duas requisições da mesma conexão.
// Threads: uma por conexão, todas encerradas por stop() (que espera por
// elas, no máximo uma fatia de 100 ms de cada espera em curso).
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

struct LimitesConexao {
    std::chrono::milliseconds prazoLeitura{5000};      // cada leitura ou escrita do socket
    std::chrono::milliseconds prazoRequisicao{30000};  // a requisição inteira, do primeiro byte ao fim do corpo
    std::chrono::milliseconds ociosidade{5000};        // entre duas requisições da mesma conexão
    std::size_t porCliente = 64;                       // conexões simultâneas de um mesmo endereço
    std::size_t total = 512;                           // conexões simultâneas ao todo
    std::size_t requisicoesPorConexao = 1000;
};

class ServidorHttp : public httplib::Server {
public:
    explicit ServidorHttp(LimitesConexao limites);

    // Chamado por um tratador que deixou o corpo sem ler (corpo grande demais,
    // formato recusado): a conexão da requisição em curso fecha depois da
    // resposta, em vez de ler o resto do corpo como se fosse outra requisição.
    static void fecharDepoisDaResposta();

private:
    bool process_and_close_socket(socket_t sock) override;
    bool reservar(const std::string& cliente);
    void liberar(const std::string& cliente);

    const LimitesConexao limites_;
    std::mutex mutex_;
    std::map<std::string, std::size_t> porCliente_;  // protegido por mutex_
    std::size_t total_ = 0;                          // protegido por mutex_
};
