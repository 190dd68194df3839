#pragma once
// Peças comuns aos comandos que enviam um job (importar, retomar,
// reprocessar): a barra de progresso em stderr, Ctrl-C (o primeiro pede
// pausa depois do bloco atual, o segundo cancela), o resumo final e o código
// de saída (0 concluído sem linhas com erro, 3 com linhas com erro, 4 pausado
// ou cancelado).
#include <cstdint>
#include <string>

#include "importacao/executor.hpp"

inline constexpr int kSaidaComErros = 3;
inline constexpr int kSaidaPausado = 4;

// Roda o executor até o fim com Ctrl-C e progresso; imprime o resumo (texto
// ou JSON) e devolve o código de saída.
int rodarExecutorCli(ExecutorImportacao& executor, std::int64_t jobId, bool json,
                     const std::string& idServidor = {});

// retomar (reabrir = false) ou reprocessar (reabrir = true) um job guardado.
int executarJobGuardado(std::int64_t jobId, const std::string& email, bool reabrir, bool json);

// Uma linha de andamento em stderr (só num terminal, no máximo 5 vezes por segundo).
void mostrarAndamento(std::int64_t feitos, std::int64_t total, const std::string& sufixo);
void terminarAndamento();

// Callback de progresso que desenha a barra do executor.
CallbacksExecutor callbacksDeTerminal();
