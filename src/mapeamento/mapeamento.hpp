#pragma once
// Entrada de mapeamento: de onde um campo do destino tira seu valor em cada
// linha (uma coluna, um valor fixo, colunas juntadas, um pedaço de coluna, uma
// fórmula ou uma cadeia de condições), com a cadeia de tratativas e a tabela
// de tradução de valores (dePara).
//
// Desenho: registros simples, copiáveis, sem lógica de avaliação (essa fica em
// avaliacao.hpp). O JSON é o mesmo guardado em jobs e templates; a leitura é
// tolerante: membros desconhecidos, nulos ou de tipo errado são ignorados e o
// que falta toma o padrão do editor. Uma origem de tipo desconhecido é lida
// como tal (avalia vazio) e escrita de volta com o mesmo `tipo`.
// Threads: registros sem estado compartilhado; ler de várias threads é seguro.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comum/json.hpp"
#include "valores/tratativas.hpp"

enum class TipoOrigem {
    coluna,       // "coluna": a célula em `indice`
    constante,    // "constante": `valor` como está
    concat,       // "concat": células de `indices` juntadas com `separador`
    fatia,        // "fatia": pedaço `parte` da célula `indice` dividida por `separador`
    expressao,    // "expressao": fórmula
    condicional,  // "condicional": primeira regra que vale dá seu `entao`; senão `senao`
    vazio,        // "vazio": não importar
    desconhecido, // qualquer outro `tipo` guardado: avalia vazio
};

// "coluna", "constante", ...; desconhecido devolve "".
std::string_view chaveTipoOrigem(TipoOrigem tipo);
// Chave exata -> tipo; chave desconhecida dá TipoOrigem::desconhecido.
TipoOrigem tipoOrigemDeChave(std::string_view chave);
// Rótulo do seletor do editor ("Uma coluna do arquivo"...); desconhecido dá "".
std::string_view rotuloTipoOrigem(TipoOrigem tipo);

// Uma regra da origem condicional: se a célula `indice` passa no teste
// (`operador`, `valor`) de avaliarCondicao, o resultado é `entao`.
struct RegraCondicional {
    std::int64_t indice = 0;
    std::string operador = "igual";
    std::string valor;
    std::string entao;
};

// A origem de um valor. Só os membros do `tipo` contam; os demais ficam com
// os padrões do editor e não são gravados no JSON.
struct OrigemValor {
    TipoOrigem tipo = TipoOrigem::vazio;
    std::int64_t indice = 0;              // coluna, fatia (posição 0-based; fora da linha = vazio)
    std::string valor;                    // constante
    std::vector<std::int64_t> indices{0}; // concat
    std::string separador = " ";          // concat, fatia
    std::int64_t parte = 0;               // fatia; negativo conta do fim
    std::string expressao;                // expressao
    std::vector<RegraCondicional> regras; // condicional
    std::optional<std::string> senao;     // condicional; ausente = vazio
    std::string tipoDesconhecido;         // desconhecido: o `tipo` lido, para gravar de volta

    static OrigemValor coluna(std::int64_t indice);
    static OrigemValor constante(std::string valor);
    static OrigemValor concatenar(std::vector<std::int64_t> indices, std::string separador = " ");
    static OrigemValor fatiar(std::int64_t indice, std::string separador, std::int64_t parte);
    static OrigemValor deExpressao(std::string expressao);
    static OrigemValor condicional(std::vector<RegraCondicional> regras, std::optional<std::string> senao = {});
    static OrigemValor naoImportar() { return {}; }

    // O valor padrão do editor quando o tipo é escolhido.
    static OrigemValor padraoDoEditor(TipoOrigem tipo);
};

// Tabela de tradução de valores, na ordem em que foi escrita (a primeira
// chave que casa vence).
using TabelaDePara = std::vector<std::pair<std::string, std::string>>;

struct Mapeamento {
    std::string campo;
    OrigemValor origem;
    std::vector<Tratativa> transformacoes;
    std::optional<double> confianca;      // só em sugestões automáticas (0..1)
    std::optional<bool> ativo;            // false desliga a entrada; ausente = true
    std::optional<TabelaDePara> dePara;
    // Só numa configuração salva (template): cabeçalhos das colunas lidas,
    // para religar a entrada num arquivo com colunas em outra ordem.
    std::optional<std::string> nomeColuna;                 // origem "coluna"
    std::optional<std::vector<std::string>> nomesColunas;  // origem "concat"

    bool estaAtivo() const { return ativo.value_or(true); }
    // Ativa e com origem diferente de "vazio".
    bool estaMapeado() const { return estaAtivo() && origem.tipo != TipoOrigem::vazio; }
};

Json paraJson(const RegraCondicional& r);
Json paraJson(const OrigemValor& o);
// Grava nomeColuna/nomesColunas só quando presentes (ver mapeamentoParaTemplate).
Json paraJson(const Mapeamento& m);
Json paraJson(const std::vector<Mapeamento>& lista);

RegraCondicional regraCondicionalDeJson(const Json& j);
OrigemValor origemValorDeJson(const Json& j);
Mapeamento mapeamentoDeJson(const Json& j);
// Lista de entradas; um valor que não é lista dá lista vazia, itens que não
// são objetos são ignorados.
std::vector<Mapeamento> mapeamentosDeJson(const Json& j);

// A entrada como vai num template: com `nomeColuna` (origem "coluna": o
// cabeçalho em `indice`, ou null sem cabeçalho; null nas outras) e
// `nomesColunas` (origem "concat": o cabeçalho de cada índice, "" quando falta;
// null nas outras) sempre presentes.
Mapeamento mapeamentoParaTemplate(const Mapeamento& m, const std::vector<std::string>& cabecalhos);
// JSON da entrada salva: como paraJson, com nomeColuna e nomesColunas sempre
// presentes (null quando ausentes).
Json paraJsonSalvo(const Mapeamento& m);

// Entrada do campo, ou nullptr.
const Mapeamento* acharMapeamento(const std::vector<Mapeamento>& lista, std::string_view campo);
Mapeamento* acharMapeamento(std::vector<Mapeamento>& lista, std::string_view campo);
