#pragma once
// Os textos do passo Execução, sem Qt: o título e o subtítulo, a linha das
// regras do resumo, o título e a porcentagem do progresso, e os avisos do fim
// (sem erros, rollback). Funções puras, seguras entre threads; números na
// notação brasileira.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "armazenamento/jobs.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/configuracao.hpp"

// As fases de uma execução na janela (desfazendo: o rollback em curso).
enum class FaseExecucao { pronto, preparando, executando, pausado, cancelado, concluido, desfazendo, adicionada };
std::string_view chaveFase(FaseExecucao f);  // "pronto", "preparando", ...

// "criar registros novos", "criar e atualizar", "só atualizar".
std::string_view textoModo(ModoImportacao m);
// "ignorar", "atualizar", "criar mesmo assim".
std::string_view textoAoDuplicar(AoDuplicar a);

// "Modo: {modo} · Duplicados: {duplicados} · {p} requisição(ões) simultânea(s)",
// " · lotes de {n}" com lote, e fora do modo criar " · {n} campo(s) autorizados
// a sobrescrever" (ou "todos os campos preenchidos sobrescrevem") e " · vazio
// preserva" / " · vazio apaga".
// Com o destino, os campos desmarcados em "Grava" saem pelo nome ("…, menos E-mail").
std::string linhaRegrasExecucao(const RegrasImportacao& r, const Destino* destino = nullptr);

// "Importação concluída" (concluido), "Carga temporária adicionada"
// (adicionada), senão "Preparar carga para conciliação" numa área e
// "Executar importação" fora dela.
std::string tituloExecucao(FaseExecucao f, bool naConciliacao);
// "{destino}", " · {turma}" quando há, e " · Produção".
std::string subtituloExecucao(std::string_view destino, const std::optional<std::string>& turma);

// "Enviando…", "Pausado", "Cancelado", "Concluído" (as outras fases: "Enviando…").
std::string_view tituloProgresso(FaseExecucao f);
// (ok + duplicado + erro + ignorado) ÷ total, arredondado; 0 sem total.
int percentualFeito(const ResumoJob& r);
// "{feitas} de {total} linhas".
std::string textoLinhasPreparadas(std::int64_t feitas, std::int64_t total);
// "{r} linhas/s", uma casa decimal.
std::string textoTaxa(double linhasPorSegundo);
// "Restam {formatarDuracao(ms)}".
std::string textoRestam(std::int64_t ms);
// "{n} registro(s) importado(s) sem nenhum erro."
std::string textoSemErros(std::int64_t ok);
// "{n} registro(s) removido(s)" e ", {f} falha(s)" quando houve.
std::string textoRemovidos(const ResultadoRollback& r);
// "Erros ({n} mais recentes)".
std::string tituloErrosRecentes(std::size_t n);
