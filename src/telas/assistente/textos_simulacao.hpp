#pragma once
// Textos do passo Simulação montados sem Qt: o botão, as métricas, os valores
// sem vínculo, os grupos de problemas, as correções, a comparação com os
// registros existentes e a prévia do que será enviado. Funções puras sobre
// dados do núcleo; seguras entre threads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogo/modelo.hpp"
#include "importacao/comparacao.hpp"
#include "importacao/configuracao.hpp"
#include "importacao/simulacao.hpp"

// "Iniciar simulação"; depois da primeira, "Simular de novo"; rodando, "Simulando… {p}%".
std::string textoBotaoSimular(bool jaSimulou, bool rodando, int percentual);

// Percentual inteiro das linhas processadas (0 sem total; nunca passa de 100).
int percentualSimulacao(std::int64_t processadas, std::int64_t aProcessar);

// "Linhas analisadas em {s}s", com os segundos em uma casa decimal à brasileira.
std::string rotuloLinhasAnalisadas(std::int64_t duracaoMs);

// "{rótulo}: a, b, c" com os 10 primeiros valores, mais " e mais {n}" quando há mais.
std::string linhaSemVinculo(const PendentesCampo& p, const Destino& destino);

// "Problemas encontrados ({n} tipos)".
std::string tituloProblemas(std::size_t grupos);
// "{n} linha" ou "{n} linhas".
std::string textoOcorrencias(std::int64_t n);
// "{n} corrigível(is) automaticamente".
std::string textoCorrigiveis(std::int64_t n);
// "Linhas: 2, 3, 5", mais "…" quando há mais ocorrências que linhas listadas.
std::string textoLinhasGrupo(const GrupoProblema& g);

// "Correções aplicadas automaticamente ({total} em {linhas} linha(s))".
std::string tituloCorrecoes(std::int64_t total, std::int64_t linhas);
// "{de} → {para}", com o `de` vazio como "(vazio)"; com `maximo` > 0, cada
// lado passa de `maximo` unidades UTF-16 cortado com "…" (a seta sempre aparece).
std::string chipMudanca(const std::optional<std::string>& de, const std::string& para, std::size_t maximo = 0);

// Se o painel "O que muda nos registros existentes" aparece: o destino tem as
// rotas de consulta e de valores e o modo não é "criar" ou repetidos atualizam.
bool mostraComparacao(const Destino& destino, const RegrasImportacao& regras);
// "Conferir agora"; depois, "Conferir de novo"; rodando, "Conferindo…".
std::string textoBotaoConferir(bool jaConferiu, bool rodando);
// Quando há mais registros existentes que comparados (nullopt senão).
std::optional<std::string> textoAmostraComparada(std::int64_t existentes, std::int64_t comparados);
// Sem campos que mudam: iguais quando algum existe, senão tudo seria criado.
std::string textoSemMudancas(std::int64_t existentes);

// "Linha {n}", mais " (com erro)" para a linha com erro.
std::string rotuloLinhaAmostra(const ResultadoLinha& r);
// O payload como JSON recuado em dois espaços.
std::string jsonDoPayload(const Json& payload);
