#pragma once
// Regras do passo Tratativas do assistente ("De → Para"), sem Qt: quais campos
// pedem vínculo e com que valores da amostra, o que buscar no servidor para
// cada um, a série de buscas (uma depois da outra) com a proposta automática
// de cada campo, como a proposta entra nas tabelas do estado sem apagar o que
// o usuário mudou enquanto ela era calculada, e os textos do passo.
//
// A proposta automática é a de vinculos.hpp (relacionarAutomaticamente): os
// pares que diferem numa palavra que distingue turmas voltam como sugestão,
// nunca ligados. Uma busca que falhou não é "sem registros": nenhum campo com
// falha recebe proposta, e a tela oferece "Tentar de novo".
// Funções puras sobre o estado, menos buscarRegistrosDoPasso (rede, síncrona,
// segura entre threads como o cliente da API); nada lança.
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "api/cliente_api.hpp"
#include "importacao/assistente.hpp"
#include "vinculos/vinculos.hpp"

inline constexpr std::string_view kTituloTratativas = "De → Para";
inline constexpr std::string_view kSubtituloSemVinculos = "Relacionamento de valores da planilha com registros do sistema";
inline constexpr std::string_view kSubtituloComVinculos =
    "Relacione os valores da planilha com os registros já cadastrados no sistema";
inline constexpr std::string_view kSemCamposDeVinculo =
    "Este destino não tem campos que precisem de vínculo com registros existentes. Pode seguir para as regras.";
inline constexpr std::string_view kCarregandoRegistros = "Carregando os registros do sistema…";
inline constexpr std::string_view kOpcaoSemVinculo = " sem vínculo ";
inline constexpr std::string_view kRelacionarAutomaticamente = "Relacionar automaticamente";

// Um campo de lookup do passo com os seus valores distintos na amostra
// (valoresAmostraLookup) e a tabela atual (nullptr: ainda nenhuma).
struct CampoVinculo {
    const CampoDestino* campo = nullptr;
    const Mapeamento* entrada = nullptr;
    std::vector<ValorAmostra> valores;
    const TabelaVinculos* tabela = nullptr;
};
// Os campos de camposLookup, na ordem do catálogo. Vazio sem destino.
// Os ponteiros valem até a próxima mudança do estado.
std::vector<CampoVinculo> camposDoPassoTratativas(const EstadoAssistente& estado);

// Quantos valores não têm entrada na tabela (todos, sem tabela).
std::size_t valoresSemVinculo(const CampoVinculo& c);

// O que buscar para um campo: a fonte e a turma só quando o campo é de
// escopo "turma" e há turma escolhida (turmaDaBusca); e os valores da amostra,
// para a proposta automática.
struct PedidoVinculo {
    std::string campo;
    std::string rotulo;
    std::string fonte;
    std::optional<std::string> turmaId;
    std::vector<ValorAmostra> valores;
};
std::vector<PedidoVinculo> pedidosDoPasso(const EstadoAssistente& estado);

// A resposta de um campo: os registros (ou a mensagem da falha) e a proposta
// automática feita a partir de uma tabela vazia (sem registros ou com falha,
// nenhuma).
struct RespostaVinculo {
    std::string campo;
    Resultado<std::vector<RegistroSistema>> registros{std::vector<RegistroSistema>{}};
    std::optional<ResultadoRelacionamento> proposta;
};
// Busca um campo depois do outro; parada pedida: os campos que faltam não são
// buscados e o que voltou não deve ser publicado.
std::vector<RespostaVinculo> buscarRegistrosDoPasso(const ClienteApi& api, const std::vector<PedidoVinculo>& pedidos,
                                                    std::stop_token parar);

// Junta à tabela atual o que a proposta mudou em relação à tabela `base` de
// que ela partiu: as chaves que o usuário mudou depois ficam como ele deixou
// só quando a proposta não as tocou.
TabelaVinculos juntarProposta(const TabelaVinculos& atual, const TabelaVinculos& base, const TabelaVinculos& proposta);

// A sugestão do valor (pela chave normalizada), ou nullptr.
const SugestaoVinculo* sugestaoDoValor(const std::vector<SugestaoVinculo>& sugestoes, std::string_view valor);

// "3 valor(es) na amostra · 5 no sistema"
std::string linhaContagemVinculos(std::size_t valores, std::size_t registros);
// "2 sem vínculo"
std::string textoSemVinculo(std::size_t n);
// "Os valores foram extraídos das primeiras {n} linhas. Valores que só
// aparecerem mais adiante no arquivo serão apontados na simulação."
std::string informacaoAmostraVinculos(std::size_t linhasAmostra);
