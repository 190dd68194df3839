#pragma once
// O resultado de uma linha da origem depois do caminho inteiro (filtros,
// origens, tratativas, forma normal, vínculo, padrão, validação, correções):
// os textos finais por campo, o payload tipado, a chave de de-duplicação e os
// problemas. Também as duas etapas finais, usadas fora da preparação: montar
// o payload dos textos e calcular a chave.
//
// Desenho: os textos ficam num vetor alinhado a destino.campos (texto vazio =
// campo sem valor), para que uma linha não pague um mapa por campo.
// Funções puras, seguras entre threads; nenhuma lança.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "armazenamento/registros_job.hpp"
#include "catalogo/modelo.hpp"
#include "comum/json.hpp"
#include "valores/validacao.hpp"

// Texto final de cada campo do destino, na ordem de destino.campos.
using TextosLinha = std::vector<std::string>;

// Etapa em que a linha teve seu primeiro erro.
enum class EstagioErro { mapeamento, lookup, validacao };
EstagioLinha estagioDaLinha(EstagioErro e);
std::string_view chaveEstagio(EstagioErro e);  // "mapeamento" | "lookup" | "validacao"

struct LookupPendente {
    std::string campo;
    std::string valor;
    bool operator==(const LookupPendente&) const = default;
};

struct ResultadoLinha {
    std::int64_t numeroLinha = 0;  // posição entre as linhas de dados + 2
    std::int64_t indice = 0;       // posição 0-based
    Json payload = Json::object(); // campo -> valor tipado (sem campos vazios)
    TextosLinha textos;
    std::vector<Problema> problemas;
    std::optional<std::string> chaveDedupe;
    bool ignorada = false;         // descartada por filtro: nada mais é preenchido
    std::vector<LookupPendente> lookupsPendentes;
    std::vector<CorrecaoAplicada> correcoes;
    std::optional<EstagioErro> estagioErro;

    bool temErro() const { return estagioErro.has_value() || temProblemaDeErro(); }
    bool temProblemaDeErro() const;
    // As mensagens dos problemas de severidade "erro", na ordem.
    std::vector<std::string> mensagensErro() const;
};

// As linhas de JSON Lines que não são JSON (InfoOrigem::linhasInvalidas), como
// linhas com erro da execução: estágio "mapeamento", um problema de erro
// "json_invalido" que diz a linha do arquivo, payload vazio. Não são linhas da
// grade, então levam números depois dos dela, a partir de `proximoNumero`.
std::vector<ResultadoLinha> resultadosLinhasInvalidas(const std::vector<std::int64_t>& linhasInvalidas,
                                                      std::int64_t proximoNumero);

// {numeroLinha, indice, payload, textos: {campo: texto}, problemas, chaveDedupe,
//  ignorada, lookupsPendentes, correcoes, estagioErro}
Json paraJson(const ResultadoLinha& r, const Destino& destino);

// Payload: cópia do escopo e, para cada campo não auxiliar com texto que o escopo
// não preenche, seu valor tipado (tipificarValor), a menos que não dê nada.
Json montarPayload(const TextosLinha& textos, const Destino& destino, const Json& escopo);

// Texto de um campo para a chave natural: o do valor tipado que vai no payload
// (o mesmo que o servidor vê: número na forma curta, texto cortado em
// tamanhoMax), aparado e em caixa baixa; vazio quando o campo não tem valor.
std::string textoChaveDoCampo(const CampoDestino& campo, std::string_view texto);

// Posição de um campo (pelo nome) em destino.campos, ou -1.
using PosicaoCampo = std::function<int(const std::string& campo)>;

// A primeira chave natural completa do destino com os textos da linha; um
// valor que falta é buscado no escopo (o campo da turma). nullopt sem chave.
// `posicao` poupa a busca linear pelo nome (quem processa muitas linhas).
std::optional<std::string> calcularChaveDedupe(const TextosLinha& textos, const Destino& destino,
                                               const Json& escopo, const PosicaoCampo& posicao = {});
