#pragma once
// O que a simulação sabe do servidor: quantos registros do arquivo já existem
// e, quando o modo pode atualizar, o que muda nos registros existentes da
// amostra. Serve à tela da simulação e ao `simular` da CLI.
//
// Erros: uma consulta que falha depois das retentativas (rede, 5xx, 429 que
// não passa) volta como Erro com a mensagem: quem mostra diz que não foi
// possível comparar, nunca que nada existe. Um destino sem rota de consulta
// ou sem chave natural não é erro: `conferido` fica false com o `aviso`.
// Threads: como o cliente (seguro entre threads). Custos: uma requisição por
// 500 chaves, mais uma por 500 registros comparados.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "api/cliente_api.hpp"
#include "catalogo/modelo.hpp"
#include "comum/erro.hpp"
#include "importacao/comparacao.hpp"
#include "importacao/configuracao_regras.hpp"
#include "importacao/simulacao.hpp"

struct ConferenciaServidor {
    bool conferido = false;
    std::optional<std::string> aviso;        // por que não foi conferido
    std::int64_t existentes = 0;             // chaves do arquivo que o servidor já tem
    std::optional<std::int64_t> comparados;  // registros da amostra comparados (nullopt: o modo não compara)
    std::int64_t mudariam = 0;               // dos comparados, os que têm ao menos um campo diferente
    // Por campo, os mais alterados primeiro: todos os que a atualização
    // poderia gravar, seja qual for a marca de "Grava" de cada um.
    std::vector<ResumoMudanca> mudancas;
};

Resultado<ConferenciaServidor> conferirSimulacaoNoServidor(const ClienteApi& cliente, const Destino& destino,
                                                          const RegrasImportacao& regras, const Simulacao& simulacao,
                                                          std::stop_token cancelar = {});

// Se o destino tem rota de consulta e chave natural (sem elas não há o que conferir).
bool permiteConferirExistentes(const Destino& destino);
inline constexpr std::string_view kSemConsultaExistentes = "Este destino não permite consultar registros existentes.";

// "Não foi possível comparar com o sistema: {mensagem}"
std::string mensagemFalhaComparacao(const std::string& mensagem);
