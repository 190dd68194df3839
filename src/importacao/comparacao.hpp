#pragma once
// "O que muda nos registros existentes": compara o payload de uma linha com
// os valores guardados do registro que ela atualizaria, decide se dois valores
// são iguais apesar da forma (1,50 e 1.5; Sim e true; datas com 00:00), reduz
// um payload aos campos que uma atualização pode gravar.
// Funções puras sobre registros simples; seguras entre threads, nenhuma lança.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"

// Vazio: null, ausente (nullptr) ou texto em branco.
bool valorVazio(const Json* valor);

// Texto de um valor para exibir e comparar: texto como está, número na forma
// curta, booleano "true"/"false", null vazio, objeto/lista em JSON compacto.
std::string textoDoValor(const Json& valor);

// Dois vazios são iguais; um só vazio, diferentes; depois textos aparados
// idênticos, números (primeira "," vira "."), palavras booleanas
// (1/true/sim/s/yes, 0/false/nao/não/n/no) ou datas yyyy-mm-dd[ T]hh:mm
// (segundos ignorados, 00:00 vale a data só). nullptr conta como ausente.
bool valoresIguais(const Json* guardado, const Json* novo);

// Mantém um campo só quando `permitidos` é nullopt ou o lista, quando
// `naoAtualizaveis` não o lista e, salvo com naoSobrescreverComVazio false, só
// quando o valor não é vazio. É o payload que uma atualização envia.
Json filtrarCamposAtualizacao(const Json& payload, const std::optional<std::vector<std::string>>& permitidos,
                              bool naoSobrescreverComVazio = true,
                              const std::vector<std::string>& naoAtualizaveis = {});

struct MudancaCampo {
    std::string campo;
    std::string rotulo;
    std::optional<std::string> de;  // valor guardado como texto; nullopt quando vazio
    std::string para;

    bool operator==(const MudancaCampo&) const = default;
};

struct ComparacaoRegistro {
    std::int64_t linha = 0;
    std::string id;                 // id do registro guardado
    std::vector<MudancaCampo> mudancas;
    std::int64_t iguais = 0;        // campos comparados que já estavam iguais
};

struct OpcoesComparacao {
    std::optional<std::vector<std::string>> camposAtualizaveis;  // nullopt: todos
    bool naoSobrescreverComVazio = true;
    std::vector<std::string> camposNaoAtualizaveis;              // desmarcados em "Grava"
};

// Compara os campos do payload (já reduzido por filtrarCamposAtualizacao) com
// os guardados; um campo que o objeto guardado não tem é pulado.
ComparacaoRegistro compararRegistro(std::int64_t linha, const std::string& id, const Json& payload,
                                    const Json& guardados, const Destino& destino,
                                    const OpcoesComparacao& opcoes);

struct ExemploMudanca {
    std::optional<std::string> de;
    std::string para;
    bool operator==(const ExemploMudanca&) const = default;
};

struct ResumoMudanca {
    std::string campo;
    std::string rotulo;
    std::int64_t linhas = 0;               // registros em que o campo muda
    std::vector<ExemploMudanca> exemplos;  // até maxExemplos
};

// Por campo alterado, mais alterados primeiro (empates na ordem em que apareceram).
std::vector<ResumoMudanca> resumirMudancas(const std::vector<ComparacaoRegistro>& comparacoes,
                                           std::size_t maxExemplos = 3);

Json paraJson(const ComparacaoRegistro& c);
Json paraJson(const ResumoMudanca& r);
