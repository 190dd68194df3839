#pragma once
// Peças comuns às rotas do servidor local: estado compartilhado, respostas
// JSON, leitura do corpo, autenticação pelo token, idempotência por
// X-Import-Key e o envoltório de cada rota (latência, limite de
// requisições, falhas simuladas). Seguro entre as threads do servidor.
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"
#include "servidor/banco.hpp"
#include "servidor/falhas.hpp"
#include "servidor/registros.hpp"
#include "servidor/roteador.hpp"
#include "servidor/servidor.hpp"

struct Autenticado {
    std::int64_t usuarioId = 0;
    std::int64_t tenantId = 0;
};

class LimiteRequisicoes {
public:
    explicit LimiteRequisicoes(double porSegundo) : porSegundo_(porSegundo) {}
    // nullopt quando a requisição passa; senão os segundos até a próxima janela.
    std::optional<int> consumir();

private:
    const double porSegundo_;
    std::mutex mutex_;
    long long janela_ = 0;  // protegido por mutex_
    double usadas_ = 0;     // protegido por mutex_
};

struct EstadoServidor {
    EstadoServidor(ConfigServidor c, const Catalogo& cat)
        : config(std::move(c)), catalogo(cat), banco(config.dados), limite(config.limiteReqPorSegundo),
          falhas(config.roteiro, config.fracaoQuedaAposGravar, config.fracaoErroAposGravar),
          falhasLookups(config.roteiroLookups, 0, 0) {}

    const ConfigServidor config;
    const Catalogo& catalogo;
    BancoServidor banco;
    LimiteRequisicoes limite;
    FalhasGravacao falhas;
    FalhasGravacao falhasLookups;  // um passo por pedido de lista de vínculo
    std::mutex mutexConsole;

    void escreverConsole(const std::string& linha);
};

void responder(httplib::Response& res, const RespostaJson& r);
void responder(httplib::Response& res, int status, const Json& corpo);

// Aninhamento máximo de um corpo JSON (a escrita do Json é recursiva).
inline constexpr int maxAninhamentoCorpo = 256;

// Corpo JSON da requisição; nullopt quando ele não é JSON válido ou passa de
// maxAninhamentoCorpo níveis (vazio é {}).
std::optional<Json> lerCorpo(const httplib::Request& req);
RespostaJson corpoInvalido();

// O token de "Authorization: Bearer ..."; vazio sem ele.
std::string tokenPortador(const httplib::Request& req);

// Token do cabeçalho Authorization; sem token válido (desconhecido, revogado
// ou vencido) responde 401, com
// X-Tenant-Id de outro tenant responde 403. Quem chama segura a trava do banco.
std::optional<Autenticado> autenticar(SQLite::Database& db, const httplib::Request& req, RespostaJson& erro);

using Rota = std::function<void(const httplib::Request&, httplib::Response&)>;

enum class TipoRota { publica, dados };

// Envolve a rota: latência, limite de requisições e, nas rotas de dados,
// falhas simuladas; exceção inesperada vira 500 com mensagem.
httplib::Server::Handler envolver(EstadoServidor& estado, TipoRota tipo, Rota rota);

// Executa `operacao` numa transação, sob a trava do banco, depois de
// autenticar; com X-Import-Key segue as regras de servidor/idempotencia.hpp
// (repete o sucesso guardado, 422 para a chave reusada com outra requisição).
void executarAutenticado(EstadoServidor& estado, const httplib::Request& req, httplib::Response& res,
                         const std::function<RespostaJson(SQLite::Database&, const Autenticado&)>& operacao);

// Módulos (grupos do catálogo) que não estão instalados na base do tenant.
std::set<std::string> modulosAusentes(SQLite::Database& db, std::int64_t tenantId);

void registrarRotasEntrada(Roteador& s, EstadoServidor& estado);
void registrarRotasAdmin(Roteador& s, EstadoServidor& estado);
void registrarRotasDestinos(Roteador& s, EstadoServidor& estado);
