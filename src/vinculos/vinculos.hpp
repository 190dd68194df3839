#pragma once
// Vínculo de valores a registros do sistema: campos de lookup (o catálogo diz
// a fonte), os valores distintos da amostra, a tabela de vínculos de cada
// campo (chave normalizada do valor -> id do registro), o relacionamento
// automático e a troca do valor pelo id na preparação das linhas.
//
// Vincular automaticamente um valor ao registro errado é pior do que deixá-lo
// sem vínculo: o relacionamento automático só liga textos iguais depois de
// normalizados ou, acima de 0,88 de semelhança, textos com os mesmos dígitos
// que não diferem só por uma palavra de um caractere nem por uma palavra que
// distingue turmas (turno, algarismo romano, número) sem ser erro de digitação
// dela («Turma A» / «Turma B», «Medicina 2025» / «Medicina 2026», «Direito
// Noturno» / «Direito Diurno», «Direito» / «Direito Noturno» ficam sem vínculo,
// com o melhor registro oferecido como sugestão). Funções puras sobre dados em memória; nada lança.
// A busca no servidor fica em busca_registros.hpp.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"
#include "comum/numero_texto.hpp"
#include "mapeamento/mapeamento.hpp"

// Um registro oferecido pelo servidor; `id` é o texto do id (número ou texto).
struct RegistroSistema {
    std::string id;
    std::string rotulo;
};

// Os registros do corpo {"itens": [{id, rotulo}, ...]}; corpo sem `itens`,
// itens sem id ou sem rótulo de texto ficam de fora.
std::vector<RegistroSistema> registrosDeResposta(const Json& corpo);

struct ValorAmostra {
    std::string valor;
    std::size_t ocorrencias = 0;
};

// Tabela de vínculos de um campo: chave (normalizarValorLookup) -> id.
using TabelaVinculos = std::map<std::string, std::string>;
// As tabelas do assistente: campo -> tabela.
using Lookups = std::map<std::string, TabelaVinculos>;

// NFD, sem marcas, caixa baixa, espaços seguidos viram um, pontas aparadas;
// a pontuação fica.
std::string normalizarValorLookup(std::string_view valor);

// Campos do destino (ordem do catálogo) com `lookup` e uma entrada ativa.
std::vector<const CampoDestino*> camposLookup(const Destino& destino, const std::vector<Mapeamento>& mapeamentos);

// Valores distintos do campo na amostra, como a preparação os vê antes do
// vínculo: origem, dePara, tratativas, normalização pelo tipo, aparado.
// Linhas cuja origem falha ficam de fora. Ordem: mais ocorrências primeiro,
// empates na ordem em que apareceram. `marcas`: a escrita de número das células
// da amostra (BlocoGrade::separadores), uma entrada por linha; pode faltar.
std::vector<ValorAmostra> valoresAmostraLookup(const CampoDestino& campo, const Mapeamento& entrada,
                                               const std::vector<std::vector<std::string>>& amostra,
                                               const std::vector<std::string>& cabecalhos,
                                               const std::vector<std::vector<SeparadorDecimal>>* marcas = nullptr);

// Limite de semelhança do relacionamento automático.
inline constexpr double kSimilaridadeVinculo = 0.88;

// Registro mais parecido que não foi ligado sozinho.
struct SugestaoVinculo {
    std::string valor;
    std::string id;
    std::string rotulo;
    double similaridade = 0;
};

struct ResultadoRelacionamento {
    TabelaVinculos tabela;
    std::vector<SugestaoVinculo> sugestoes;  // valores deixados sem vínculo com candidato >= 0,88
};

// O par (valor, rótulo) pode ser ligado sem o usuário: iguais normalizados, ou
// semelhança >= 0,88 com os mesmos dígitos, sem diferir só por uma palavra
// de um caractere e sem uma palavra distintiva (noturno, diurno, matutino,
// vespertino, integral, I, II, III…, números) de um lado só.
bool vinculoAutomaticoSeguro(std::string_view valor, std::string_view rotulo, double similaridade);

// Parte da tabela atual; cada valor ligado com segurança substitui a entrada
// da sua chave; os demais ficam como estavam.
ResultadoRelacionamento relacionarAutomaticamente(const TabelaVinculos& atual, const std::vector<ValorAmostra>& valores,
                                                  const std::vector<RegistroSistema>& registros);

// Vínculo manual: id vazio remove a entrada do valor.
void definirVinculo(TabelaVinculos& tabela, std::string_view valor, std::string_view id);

// O id ligado ao valor, ou nullopt (sem vínculo).
std::optional<std::string> resolverVinculo(const TabelaVinculos& tabela, std::string_view valor);

// "Não foi encontrado registro para "{valor}" em {rotulo}".
std::string mensagemLookupNaoEncontrado(std::string_view valor, std::string_view rotuloCampo);
