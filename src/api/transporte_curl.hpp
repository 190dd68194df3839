#pragma once
// Transporte HTTP sobre libcurl. Conexões ficam abertas entre requisições
// (um canal por requisição em voo, reaproveitado depois). Só http e https,
// nunca segue redirecionamentos, sempre verifica certificados TLS. Nenhum
// proxy do ambiente (http_proxy, all_proxy...) vale; só o da requisição, e só
// como túnel CONNECT para https. Conexão
// em até 20 s; uma transferência que passa 60 s sem mover um byte é abortada;
// não há limite de tempo total. Seguro entre threads.
#include <memory>
#include <mutex>
#include <vector>

#include "api/transporte_http.hpp"

class TransporteCurl : public TransporteHttp {
public:
    struct Opcoes {
        long segundosConexao = 20;
        long segundosSemProgresso = 60;
    };

    TransporteCurl();
    explicit TransporteCurl(Opcoes opcoes);
    ~TransporteCurl() override;
    TransporteCurl(const TransporteCurl&) = delete;
    TransporteCurl& operator=(const TransporteCurl&) = delete;

    RespostaHttp enviar(const RequisicaoHttp& requisicao, std::stop_token parar) override;

private:
    struct Canal;
    std::unique_ptr<Canal> pegarCanal();
    void devolverCanal(std::unique_ptr<Canal> canal);

    const Opcoes opcoes_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Canal>> livres_;  // protegido por mutex_
};
