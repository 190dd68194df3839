#pragma once
// Consultas ao servidor sobre registros já gravados: quais chaves de
// de-duplicação existem (buscarExistentes) e os valores guardados de registros
// por id (buscarValoresAtuais), em blocos de 500, um bloco depois do outro.
//
// Dois modos. Na prévia (simulação) uma falha é silenciosa: o bloco não
// contribui e as linhas contam como inexistentes. Numa execução isso criaria
// repetidos ou falsos "não existe", então cada bloco é tentado como as
// gravações (até 3 vezes: 429 espera o Retry-After, ou 5 s; falta de conexão e
// 5xx esperam 800 ms e 1600 ms) e um bloco que ainda falha encerra a consulta
// com uma mensagem: quem chama não envia nada.
//
// Threads: cada chamada é independente (o cliente é seguro entre threads).
// Custos: uma requisição por bloco de 500, mais as esperas das retentativas.
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/cliente_api.hpp"
#include "catalogo/modelo.hpp"
#include "comum/erro.hpp"
#include "comum/json.hpp"

enum class ModoConsulta {
    previa,    // simulação: bloco que falha não contribui
    execucao,  // antes de gravar: retenta; bloco que ainda falha dá erro
};

struct OpcoesConsulta {
    ModoConsulta modo = ModoConsulta::previa;
    std::stop_token cancelar;  // checado entre blocos e durante as esperas
    // Espera entre tentativas; padrão: dorme, acordando no cancelamento.
    std::function<void(std::chrono::milliseconds)> esperar;
};

inline constexpr std::size_t kBlocoConsulta = 500;

// Chave de dedupe -> id do registro guardado (como texto).
using ExistentesPorChave = std::unordered_map<std::string, std::string>;

// Sem rota `buscar` ou sem chaves: vazio. Na execução, um cancelamento também
// é erro (não há como saber o que existe nas chaves que faltaram).
Resultado<ExistentesPorChave> buscarExistentes(const ClienteApi& cliente, const Destino& destino,
                                               const std::vector<std::string>& chaves,
                                               const OpcoesConsulta& opcoes = {});

// A próxima página de até kBlocoConsulta chaves; vazia quando acabaram.
using PaginaDeChaves = std::function<Resultado<std::vector<std::string>>()>;

// O mesmo, com as chaves lidas em páginas (uma requisição por página) em vez
// de todas na memória; `totalChaves` dá a conta dos blocos nas mensagens.
Resultado<ExistentesPorChave> buscarExistentesEmPaginas(const ClienteApi& cliente, const Destino& destino,
                                                        std::int64_t totalChaves, const PaginaDeChaves& proxima,
                                                        const OpcoesConsulta& opcoes = {});

// Id (texto) -> objeto com os valores guardados dos `campos`. Sem rota
// `valores` ou sem ids: objeto vazio.
Resultado<Json> buscarValoresAtuais(const ClienteApi& cliente, const Destino& destino,
                                    const std::vector<std::string>& ids, const std::vector<std::string>& campos,
                                    const OpcoesConsulta& opcoes = {});
