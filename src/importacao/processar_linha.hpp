#pragma once
// Preparação de uma linha da origem: filtros, origens dos valores (com
// dePara), cadeia de tratativas, forma normal do tipo, vínculo com registros,
// valores padrão, validação com correções automáticas, payload e chave de
// de-duplicação, nessa ordem. É o que a simulação e a preparação do job rodam
// para cada linha.
//
// Desenho: PreparadorLinhas compila o contexto uma vez (fórmulas, cadeias de
// tratativas, posições dos campos) e depois processa muitas linhas;
// processarLinha é o atalho de uma linha só.
// Vazios: um valor em branco na origem continua em branco para todo tipo (só
// "padrao_se_vazio" na cadeia ou o `padrao` do campo o preenchem) e fica fora do
// payload; com a regra naoSobrescreverComVazio false o campo mapeado que veio em
// branco vai no payload como null, para a atualização apagar o valor guardado (o
// executor tira os null das criações).
// Erros: nada lança; o que há de errado numa linha vira Problema. Uma fórmula
// que falha afeta só o seu campo (problema "expressao") e a linha segue.
// Threads: um PreparadorLinhas é imutável depois de montado e pode processar
// linhas em várias threads ao mesmo tempo. Ele guarda referências ao contexto,
// que precisa viver mais que ele.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"
#include "importacao/configuracao.hpp"
#include "importacao/resultado_linha.hpp"
#include "vinculos/vinculos.hpp"

// O aviso da linha de exemplo da planilha-modelo (catalogo/planilha_modelo.hpp)
// deixada como veio: a linha é ignorada, com este problema de severidade aviso.
inline constexpr std::string_view kMsgLinhaDeExemplo = "Linha de exemplo do modelo ignorada";

struct ContextoProcessamento {
    const Destino* destino = nullptr;
    std::vector<std::string> cabecalhos;
    ConfiguracaoImportacao config;   // mapeamentos e filtros
    Lookups lookups;                 // campo -> tabela de vínculos
    Json escopo = Json::object();    // valores fixos do payload (o campo da turma); vencem qualquer entrada
    bool aplicarCorrecoes = false;   // das regras
    // Campos que um vínculo de conciliação preenche antes do envio, com o id
    // gerado por outra carga: o valor da origem é só o que casa com a
    // referência. Vão ao payload como texto aparado, sem forma normal do tipo,
    // sem validação e sem cobrança de obrigatório (vazio fica de fora).
    std::vector<std::string> preenchidosPorVinculo;
};

// Numa carga de conciliação, os campos que esperam o id de outra carga: o
// campo da turma do destino quando nenhuma turma foi escolhida (o escopo não
// o preenche) — uma turma nova e seus formandos no mesmo espaço. Vazio para
// destinos sem turma ou com a turma escolhida.
std::vector<std::string> camposPreenchidosPorVinculo(const Destino& destino, const Json& escopo);

// O escopo de um destino: {campoTurma: id da turma} quando o destino tem
// campoTurma e uma turma foi escolhida; senão vazio.
Json montarEscopo(const Destino& destino, const std::optional<Json>& turmaId);

class PreparadorLinhas {
public:
    explicit PreparadorLinhas(const ContextoProcessamento& contexto);
    ~PreparadorLinhas();
    PreparadorLinhas(PreparadorLinhas&&) noexcept;

    // `indice` é a posição 0-based entre as linhas de dados; numeroLinha = indice + 2.
    // `marcas`: a escrita de número de cada célula (BlocoGrade::separadores, origem/grade.hpp);
    // vazio numa origem sem marcas. O valor que é o texto de uma célula marcada passa
    // pelas tratativas de número e pela forma normal do tipo lido pela sua escrita.
    // `comPayload` false deixa o payload vazio (todo o resto igual): quem só conta e
    // agrupa as linhas, como a simulação, não paga o payload das que não guarda.
    ResultadoLinha processar(const std::vector<std::string>& celulas, std::int64_t indice,
                             std::span<const SeparadorDecimal> marcas = {}, bool comPayload = true) const;
    // O mesmo, posto em `saida` (o que havia lá sai), reaproveitando os seus vetores:
    // para quem processa muitas linhas e não guarda cada resultado. `saida` é nova ou
    // veio de uma chamada anterior deste mesmo preparador.
    void processar(const std::vector<std::string>& celulas, std::int64_t indice,
                   std::span<const SeparadorDecimal> marcas, bool comPayload, ResultadoLinha& saida) const;

    const ContextoProcessamento& contexto() const;

    struct Dados;

private:
    std::unique_ptr<Dados> dados_;
};

ResultadoLinha processarLinha(const std::vector<std::string>& celulas, std::int64_t indice,
                              const ContextoProcessamento& contexto);
