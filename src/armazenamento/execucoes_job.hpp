#pragma once
// Uma execução por job: quem está enviando um job agora, guardado em
// job_execucoes (dono, processo, máquina e a última renovação). Vale entre
// telas, janelas e processos que abrem o mesmo banco local.
//
// Desenho: tomar a execução é um INSERT que só entra quando não há linha, ou
// a troca da linha de um dono que não vale mais, condicionada ao dono antigo
// (duas tentativas ao mesmo tempo: uma só ganha). Um dono vale enquanto renova
// dentro de kValidadeExecucaoMs e, quando é desta máquina, enquanto seu
// processo existe: um processo morto (kill -9, queda) solta o job na hora, e
// um que travou ou um número de processo reaproveitado, no fim da validade.
//
// Erros: Resultado com o texto do banco. Threads: como o Banco. Nada fica em memória.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "armazenamento/banco.hpp"

// Um dono sem renovação há mais do que isto não segura mais o job.
inline constexpr std::int64_t kValidadeExecucaoMs = 60'000;

struct DonoExecucao {
    std::string dono;  // único por execução (dois na mesma janela, ou duas janelas, se distinguem)
    std::int64_t pid = 0;
    std::string maquina;
};

// Um dono novo para este processo (pid, nome da máquina e um sorteio).
DonoExecucao novoDonoExecucao();

// Se o processo `pid` desta máquina existe; trocável nos testes.
using ProcessoVivo = std::function<bool(std::int64_t pid)>;
bool processoExiste(std::int64_t pid);

struct RegraDonoVivo {
    ProcessoVivo processoVivo = processoExiste;
    std::string maquina;  // vazio: a desta máquina
    std::int64_t validadeMs = kValidadeExecucaoMs;
};

// Toma a execução do job para `dono`. true: tomada (inclusive de um dono que
// não vale mais); false: outro dono vivo a tem, e nada muda.
Resultado<bool> tomarExecucao(Banco& banco, std::int64_t jobId, const DonoExecucao& dono,
                              const RegraDonoVivo& regra = {});

// Renova a execução; false quando `dono` não a tem mais (outro a tomou).
Resultado<bool> renovarExecucao(Banco& banco, std::int64_t jobId, const std::string& dono);

// Solta a execução quando `dono` a tem; de outro dono, nada.
Resultado<void> soltarExecucao(Banco& banco, std::int64_t jobId, const std::string& dono);

// Os jobs que têm agora uma execução viva.
Resultado<std::unordered_set<std::int64_t>> jobsEmExecucao(Banco& banco, const RegraDonoVivo& regra = {});
