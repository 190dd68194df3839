#pragma once
// Tratativas: o catálogo fixo das 58 transformações de um valor de texto (em
// seis grupos, com rótulo, descrição, exemplo e parâmetros) e a aplicação de
// uma cadeia delas. O catálogo é imutável e pode ser lido de várias threads;
// aplicar uma cadeia nunca lança: um passo que falha deixa o valor como estava.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comum/erro.hpp"
#include "comum/json.hpp"
#include "comum/numero_texto.hpp"

// Um passo da cadeia de um mapeamento.
struct Tratativa {
    std::string tipo;                  // chave do catálogo
    Json params = Json::object();      // nome -> texto, número ou booleano
    std::optional<bool> ativo;         // false pula o passo
};

Tratativa tratativaDeJson(const Json& j);
Json paraJson(const Tratativa& t);

enum class TipoParametro { texto, numero, booleano, select };

struct OpcaoParametro {
    std::string valor;
    std::string rotulo;
};

struct ParametroTratativa {
    std::string nome;                    // chave dentro de `params`
    std::string rotulo;
    TipoParametro tipo = TipoParametro::texto;
    std::optional<Json> padrao;          // gravado no passo quando o usuário o acrescenta
    std::vector<OpcaoParametro> opcoes;  // só em "select"
    std::optional<std::string> ajuda;
};

struct DefinicaoTratativa {
    std::string tipo;
    std::string nome;
    std::string grupo;
    std::string descricao;
    std::pair<std::string, std::string> exemplo;  // antes -> depois
    std::vector<ParametroTratativa> params;
};

std::string_view chaveTipoParametro(TipoParametro tipo);  // "texto" | "numero" | "booleano" | "select"

// Os seis grupos na ordem de exibição.
const std::vector<std::string>& gruposTratativas();
// As 58 definições, grupo a grupo, na ordem de exibição.
const std::vector<DefinicaoTratativa>& catalogoTratativas();
// nullptr quando o catálogo não tem a chave.
const DefinicaoTratativa* acharTratativa(std::string_view tipo);
// Passo novo com cada parâmetro que tem `padrao` preenchido com ele.
Tratativa novaTratativa(const DefinicaoTratativa& definicao);

// Cadeia pronta para ser aplicada a muitos valores: as regras são resolvidas
// uma vez; passos inativos ou de chave desconhecida ficam de fora.
// Um valor vazio (ou só de espaço em branco) continua vazio: os passos antes do
// primeiro "padrao_se_vazio" não o transformam ("booleano" não faz de uma célula
// em branco um false); com "padrao_se_vazio" a cadeia segue dali com o padrão.
class CadeiaTratativas {
public:
    explicit CadeiaTratativas(const std::vector<Tratativa>& cadeia);
    // Um passo cuja saída passaria de 1 MB (valores/limites.hpp) é um passo
    // que falha: o valor fica como antes dele.
    std::string aplicar(std::string_view texto) const;
    // Como aplicar(), mas um passo que passaria de 1 MB faz a cadeia falhar com
    // "Valor longo demais (mais de 1 MB)", o problema da linha.
    Resultado<std::string> aplicarComLimite(std::string_view texto) const;
    // As mesmas, para um valor de escrita conhecida (SeparadorDecimal, a marca da
    // célula): as regras que leem número ("numero_br", "multiplicar"...) o leem
    // pela escrita. Na volta `escrita` diz como ficou o resultado: Ponto depois de
    // um passo de número que mudou o valor (texto de textoDeNumero), a mesma depois
    // de "trim", "remover_moeda" e "parenteses_negativo", Adivinhar depois de
    // qualquer outro passo que mudou o valor.
    std::string aplicar(std::string_view texto, SeparadorDecimal& escrita) const;
    Resultado<std::string> aplicarComLimite(std::string_view texto, SeparadorDecimal& escrita) const;
    bool vazia() const { return passos_.empty(); }

    using Regra = std::string (*)(std::string_view valor, const Json& params);
    using RegraNumerica = std::string (*)(std::string_view valor, const Json& params, SeparadorDecimal escrita);

private:
    std::string aplicarPassos(std::string_view texto, SeparadorDecimal& escrita, bool& longo) const;
    struct Passo {
        Regra regra;
        Json params;
        RegraNumerica numerica = nullptr;  // regras que leem número
        bool mantemEscrita = false;        // regras que só tiram símbolos e espaços
    };
    std::vector<Passo> passos_;
    std::size_t inicioNoVazio_ = 0;  // primeiro "padrao_se_vazio" (passos_.size() sem nenhum)
};

// Aplica os passos em ordem; equivale a CadeiaTratativas(cadeia).aplicar(texto).
std::string aplicarTratativas(std::string_view texto, const std::vector<Tratativa>& cadeia);

// Uma regra isolada, com os parâmetros dados (nullopt para chave desconhecida).
std::optional<std::string> aplicarRegra(std::string_view tipo, std::string_view valor,
                                        const Json& params = Json::object());
