#pragma once
// O que a configuração decide sobre as linhas e o que o editor de regras
// permite: filtros de linha, disponibilidade das regras pelo destino (chaves
// naturais, rota de atualização, rota de lote), o ajuste das regras ao trocar
// de destino e os alertas de configuração mostrados pela simulação.
// Funções puras; nada lança.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"
#include "importacao/configuracao.hpp"

// true quando a linha deve ser importada: nenhum "descartar" vale e, havendo
// filtros "manter", ao menos um vale. Célula ausente conta como vazia.
bool linhaPassaFiltros(const std::vector<std::string>& linha, const std::vector<FiltroLinha>& filtros);

// O que o editor de regras deixa mudar neste destino com estas regras.
struct DisponibilidadeRegras {
    bool temChavesNaturais = false;
    bool temAtualizacao = false;
    bool temLote = false;
    bool modosDeAtualizacao = false;   // "upsert" e "atualizar" podem ser escolhidos
    bool aoDuplicarEditavel = false;   // só com chaves naturais e modo "criar"
    bool aoDuplicarAtualizar = false;  // a opção "atualizar" de aoDuplicar
    bool verificarEditavel = false;
    bool usarLoteEditavel = false;     // só com rota de lote e modo "criar"
};

DisponibilidadeRegras disponibilidadeRegras(const Destino& destino, const RegrasImportacao& regras);

inline constexpr const char* kAjudaSoCriacao =
    "Este destino só permite criação: não há chave de identificação para localizar o registro existente.";
inline constexpr const char* kAjudaSempreAtualiza = "No modo escolhido o registro existente é sempre atualizado";

// Traz as regras para dentro do que o destino permite (troca de destino):
// camposAtualizaveis volta a null e camposNaoAtualizaveis a vazio (os campos
// eram de outro destino); modo de
// atualização sem chave ou sem rota volta a "criar"; aoDuplicar, usarLote e
// verificarExistentes que o destino não deixa mudar voltam ao padrão;
// aoDuplicar "atualizar" sem rota de atualização volta a "ignorar".
void ajustarRegrasAoDestino(RegrasImportacao& regras, const Destino& destino);

// Coluna "Grava" da simulação: se uma atualização grava o campo (nem
// desmarcado, nem fora da lista antiga de permitidos).
bool gravaNaAtualizacao(const RegrasImportacao& regras, std::string_view campo);
// Desmarcar põe o campo entre os que a atualização não grava; marcar o tira
// de lá. Os outros campos continuam gravados, seja qual for a amostra
// comparada. Uma lista antiga de permitidos (camposAtualizaveis) vira, no
// primeiro clique, a lista dos campos do destino que ela deixava de fora.
void alternarGrava(RegrasImportacao& regras, const Destino& destino, const std::string& campo);
// O que a atualização grava, para o resumo: "todos os campos preenchidos
// sobrescrevem", seguido de ", menos {rótulos}" com os desmarcados; com uma
// lista antiga de permitidos, "{n} campo(s) autorizados a sobrescrever:
// {rótulos}". Rótulos na ordem do catálogo, campos auxiliares fora.
std::string textoCamposGravados(const RegrasImportacao& regras, const Destino& destino);

// "Registros são identificados por: CPF ou Nome + Data nascimento"; nullopt
// sem chaves naturais.
std::optional<std::string> textoIdentificacao(const Destino& destino);

struct AlertaSimulacao {
    std::string tipo;
    std::string mensagem;
    std::optional<std::string> detalhe;
};

// Colunas lidas por entradas ativas de origem coluna, concat ou fatia
// (fórmulas e condicionais não contam).
std::set<std::int64_t> colunasLidas(const std::vector<Mapeamento>& mapeamentos);

// Campos obrigatórios sem padrão que nenhuma entrada ativa alimenta (origem
// "vazio" também conta como sem coluna), na ordem do catálogo; um campo que o
// `escopo` preenche (a turma escolhida) não falta.
std::vector<const CampoDestino*> obrigatoriosSemColuna(const Destino& destino,
                                                       const std::vector<Mapeamento>& mapeamentos,
                                                       const Json& escopo = Json::object());

// Os alertas na ordem fixa: obrigatorio_sem_coluna, coluna_ignorada,
// confianca_baixa, duplicado_arquivo, sem_chave_dedupe. Um campo que o
// escopo preenche (a turma escolhida) não conta como obrigatório sem coluna.
std::vector<AlertaSimulacao> gerarAlertas(const Destino& destino, const std::vector<std::string>& cabecalhos,
                                          const ConfiguracaoImportacao& config,
                                          const std::set<std::int64_t>& colunasUsadas,
                                          std::int64_t repetidosNoArquivo, const Json& escopo = Json::object());
