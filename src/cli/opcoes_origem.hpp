#pragma once
// Opções de leitura de origem comuns a `inspecionar` e `ler`: sobrepõem-se ao
// que a detecção escolheu. Ordem: opções iniciais do arquivo, detecção,
// --config (JSON ou arquivo com JSON), e por fim cada opção explícita.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "origem/config_origem.hpp"

struct OpcoesOrigemCli {
    std::string arquivo;
    std::optional<std::string> formato, encoding, delimitador, caminhoArray, aba, intervalo, config;
    std::optional<std::int64_t> cabecalho, pularApos, pularFim;
    bool manterVazias = false;
    std::size_t linhas = 10;
};

void adicionarOpcoesOrigem(CLI::App& comando, OpcoesOrigemCli& o);

// Monta a ConfigOrigem final; lança FalhaOperacao com a mensagem para o usuário.
// `tamanho`: o do arquivo, quando quem chama já tem os fatos (evita contar as
// linhas do arquivo de novo só para saber o tamanho).
ConfigOrigem montarConfigOrigem(const OpcoesOrigemCli& o,
                                std::optional<std::uint64_t> tamanho = std::nullopt);
