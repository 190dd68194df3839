#pragma once
// Os avisos do diálogo de detalhes depois de cada ação sobre um job guardado:
// a continuação (pausada ou terminada), a reabertura dos erros e o rollback.
// Funções puras, sem Qt; seguras entre threads.
#include <cstdint>
#include <string>

#include "armazenamento/jobs.hpp"
#include "importacao/ciclo_job.hpp"

struct AvisoDesfecho {
    std::string texto;
    bool sucesso = false;  // senão, informativo
};

// Pausada: "Pausado com {n} linha(s) restante(s)" (informativo); senão
// "{ok} importado(s), {erro} erro(s)", informativo quando há erros.
AvisoDesfecho avisoContinuacao(bool pausada, const ResumoJob& resumo);

// "{n} linha(s) voltaram para a fila. Use "Continuar envio" para reenviá-las."
// (sucesso) ou "Nada a reprocessar" (informativo); as linhas que falharam na
// preparação e só se corrigem no arquivo são ditas depois.
AvisoDesfecho avisoReabertura(const ReaberturaErros& r);

// "{n} removido(s)", com ", {f} falha(s)" quando houve (informativo); as linhas
// que não deu para confirmar são ditas depois.
AvisoDesfecho avisoRollback(const ResultadoRollback& r);
